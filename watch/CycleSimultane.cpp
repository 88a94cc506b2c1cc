// The watch cycle that asks several servers at the same time: up to Simultanes queries run together, each with its
// own connection and deadline, and their results are recorded in row order with the row's check box and the
// restart switch as they stand then, so that the rows, the journal and the restart decisions are those of the
// cycle that asks the servers one after the other.
#include "watch/Surveillance.h"

#include "watch/CycleSurveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "common/CodesResultat.h"
#include "common/Ticks.h"
#include "protocol/AttendCondition.h"
#include "protocol/GetInfoServeur.h"

#include <algorithm>
#include <deque>

#include <windows.h>

namespace {
// The list is repainted at most this often while results are recorded.
constexpr uint32_t PeriodeDessinMs = 100;
// However many queries start or results end together, the window is served after at most this much work.
constexpr uint32_t PeriodeServiceMs = 50;
// A deadline moves while the cycle waits (the request sent starts the reply's time): the deadlines are looked at
// again at least this often.
constexpr uint32_t AttenteMaxMs = 100;
// While one peer floods the queue, each query in flight gets this many of its own messages handled, this often.
constexpr uint32_t MessagesParQueryInondee = 2;
constexpr uint32_t PeriodeEquiteMs = 100;

// A row whose query was started, until its result is recorded.
struct TEnCours
{
    TSurveillance::TTourLigne Tour;
    bool Fini = false;
    // What the query ended with, taken when it ended: the connection stays open after it, and a message the server
    // sends on it before the row's turn to be recorded would otherwise replace the reply's service date.
    uint32_t Code = 0;
    std::string DateService;
};
} // namespace

bool TSurveillance::ServiceFenetre()
{
    return !TraiteMessagesEnAttente().Quitter && !FermetureDemandee;
}

void TSurveillance::CycleSimultane()
{
    const int n = NombreLignes();
    // References to its elements stay valid while rows are added at the back and recorded at the front.
    std::deque<TEnCours> file;
    uint32_t enVol = 0;
    bool changement = false;
    int prochaine = 0;
    uint32_t dernierDessin = ::GetTickCount();
    uint32_t dernierTour = ::GetTickCount();
    bool arret = false;
    std::vector<TGetInfoServeur *> enAttente;
    while (!arret && !FermetureDemandee) {
        // Whatever ends from here on is seen by the wait below.
        changement = false;
        uint32_t debutTravail = ::GetTickCount();
        while (prochaine < n && enVol < Simultanes && !arret) {
            // Hundreds of queries started together: the window is served meanwhile.
            if (EcartTicks(debutTravail, ::GetTickCount()) >= PeriodeServiceMs) {
                arret = !ServiceFenetre();
                debutTravail = ::GetTickCount();
                continue;
            }
            TTourLigne tour;
            if (!DebuteTour(prochaine++, tour))
                continue;
            TEnCours &e = file.emplace_back();
            e.Tour = std::move(tour);
            ++enVol;
            TGetInfoServeur *const info = e.Tour.Surveillant->InfoServeur.get();
            info->LanceDemande(e.Tour.Nom, DelaiReponseMs, DelaiConnexionMs, [&e, &enVol, &changement, info] {
                e.Code = info->ResultatDemande();
                try {
                    e.DateService = info->DateService;
                } catch (const std::exception &) {
                    // Short of memory: the row shows "(ancien)", as for a reply without a date.
                }
                e.Fini = true;
                --enVol;
                changement = true;
            });
        }

        bool enregistre = false;
        debutTravail = ::GetTickCount();
        while (!arret && !file.empty() && file.front().Fini) {
            // However many results end together, the window is served meanwhile.
            if (EcartTicks(debutTravail, ::GetTickCount()) >= PeriodeServiceMs) {
                arret = !ServiceFenetre();
                debutTravail = ::GetTickCount();
                continue;
            }
            const TEnCours &fini = file.front();
            // A restart that ended before the row's turn is collected even when the row was unchecked since, as the
            // one-after-the-other cycle collects it before the row's query.
            CollecteThread(fini.Tour);
            // Unchecked since its query started: recorded as an unchecked row is.
            if (!DecocheeDepuis(fini.Tour))
                EnregistreResultat(fini.Tour, fini.Code, fini.DateService);
            file.pop_front();
            enregistre = true;
            Journal.VideSiDu();
        }
        // Progress stays visible without a repaint for every one of hundreds of results that come together.
        if (enregistre && (file.empty() || EcartTicks(dernierDessin, ::GetTickCount()) >= PeriodeDessinMs)) {
            Observateur.Affiche();
            dernierDessin = ::GetTickCount();
        }
        if (arret || FermetureDemandee || (prochaine >= n && file.empty()))
            break;

        // Until a query ends or the nearest deadline; then, once that deadline may have passed, what has arrived
        // meanwhile is handled before any deadline is judged, so that a pause of this thread never turns a reply
        // that came into a time-out.
        const uint32_t debutAttente = ::GetTickCount();
        uint32_t attente = AttenteMaxMs;
        for (const TEnCours &e : file)
            if (!e.Fini)
                attente = std::min(attente, e.Tour.Surveillant->InfoServeur->DelaiRestant(debutAttente));
        // A queue flooded by one peer must not hold the others' events back: once the queue has not been seen empty
        // for PeriodeEquiteMs, each query in flight gets a few of its own messages handled, at most that often (a
        // pass is also cut when thousands of answers come at once, and then looking at each query costs more than it
        // brings).
        const auto sesMessages = [&file, &dernierTour] {
            const uint32_t maintenant = ::GetTickCount();
            if (EcartTicks(InstantFileVide(), maintenant) < PeriodeEquiteMs ||
                EcartTicks(dernierTour, maintenant) < PeriodeEquiteMs)
                return true;
            for (TEnCours &e : file)
                if (!e.Fini && !e.Tour.Surveillant->InfoServeur->TraiteSesMessages(MessagesParQueryInondee))
                    return false;
            dernierTour = ::GetTickCount();
            return true;
        };
        if (!changement && AttendCondition(attente, 0, [&changement] { return changement; }, sesMessages) ==
                               Code::Quitter)
            break;
        if (EcartTicks(debutAttente, ::GetTickCount()) < attente)
            continue;
        enAttente.clear();
        for (TEnCours &e : file)
            if (!e.Fini)
                enAttente.push_back(e.Tour.Surveillant->InfoServeur.get());
        if (!EtapeDemandes(enAttente) || FermetureDemandee)
            break;
    }
    // The window is closing: the queries still running end at once, and nothing more is recorded.
    for (TEnCours &e : file)
        if (!e.Fini)
            e.Tour.Surveillant->InfoServeur->AbandonneDemande();
}
