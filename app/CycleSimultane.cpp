// The watch cycle that asks several servers at the same time: up to Simultanes queries run together, each with its
// own connection and time-outs, and their results are recorded in row order, so that the rows, the journal and the
// restart decisions are those of the cycle that asks the servers one after the other.
#include "app/FVavovirudEzedivu.h"

#include "app/SurveilleUnServeur.h"
#include "common/CodesResultat.h"
#include "common/Ticks.h"
#include "protocol/AttendCondition.h"
#include "protocol/GetInfoServeur.h"

#include <algorithm>
#include <deque>

#include <windows.h>

namespace {
constexpr uint32_t DelaiReponseMs = 15000;
constexpr uint32_t DelaiConnexionMs = 10000;
// The list is repainted at most this often while results are recorded.
constexpr uint32_t PeriodeDessinMs = 100;

// A row whose query was started, until its result is recorded.
struct TEnCours
{
    TForm1::TTourLigne Tour;
    bool Fini = false;
    uint32_t Code = 0;
    std::string DateService;
};
} // namespace

void TForm1::CycleSimultane()
{
    const int n = ListViewServeurs.NombreLignes();
    // References to its elements stay valid while rows are added at the back and recorded at the front.
    std::deque<TEnCours> file;
    uint32_t enVol = 0;
    bool changement = false;
    int prochaine = 0;
    uint32_t dernierDessin = ::GetTickCount();
    for (;;) {
        // A row's check box, the buttons and the switch count for it when its query starts.
        while (prochaine < n && enVol < Simultanes && !FermetureDemandee) {
            TTourLigne tour;
            if (!DebuteTour(prochaine++, tour))
                continue;
            TEnCours &e = file.emplace_back();
            e.Tour = std::move(tour);
            ++enVol;
            TGetInfoServeur &info = *e.Tour.Surveillant->InfoServeur;
            // Taken when the query ends: a message arriving before the row's turn to be recorded changes nothing.
            info.LanceDemande(
                e.Tour.Nom, DelaiReponseMs, DelaiConnexionMs,
                [&e, &info, &enVol, &changement] {
                    e.Fini = true;
                    e.Code = info.ResultatDemande();
                    e.DateService = info.DateService;
                    --enVol;
                    changement = true;
                },
                // A name resolved later starts a connection wait: its time-out joins those the loop waits for.
                [&changement] { changement = true; });
        }

        bool enregistre = false;
        while (!file.empty() && file.front().Fini && !FermetureDemandee) {
            TEnCours &e = file.front();
            JournaliseFinThread(e.Tour);
            EnregistreResultat(e.Tour, e.Code, e.DateService, e.Tour.RedemarrageActif);
            file.pop_front();
            enregistre = true;
        }
        // Progress stays visible without a repaint for every one of hundreds of results that come together.
        if (enregistre && (file.empty() || EcartTicks(dernierDessin, ::GetTickCount()) >= PeriodeDessinMs)) {
            ::UpdateWindow(ListViewServeurs.Handle());
            dernierDessin = ::GetTickCount();
        }
        if (FermetureDemandee || (prochaine >= n && file.empty()))
            break;

        // Until a query ends or the nearest time-out; one that has run out ends here and is seen at once.
        changement = false;
        uint32_t attente = AttenteIllimitee;
        for (TEnCours &e : file)
            if (!e.Fini)
                attente = std::min(attente, e.Tour.Surveillant->InfoServeur->VerifieDelai());
        if (changement)
            continue;
        if (AttendCondition(attente, 0, [&changement] { return changement; }) == Code::Quitter)
            break;
    }
    // The window is closing: the queries still running end at once, and nothing more is recorded.
    for (TEnCours &e : file)
        if (!e.Fini)
            e.Tour.Surveillant->InfoServeur->AbandonneDemande();
}
