// The watch cycle: every checked server queried in row order, its row and monitor updated, events journaled.
#include "app/CycleSurveillance.h"

#include "app/EtatConsole.h"
#include "app/FVavovirudEzedivu.h"
#include "app/SurveilleUnServeur.h"
#include "app/TexteDuree.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/ThreadRedemarrer.h"

bool CycleEnCours = false;

namespace {
constexpr uint32_t DelaiReponseMs = 15000;
constexpr uint32_t DelaiConnexionMs = 10000;

std::string TexteErreurAffichee(uint32_t code)
{
    std::string texte = TexteErreurSysteme(code);
    if (texte.empty())
        texte = "Erreur " + std::to_string(code);
    return texte;
}

// The monitors' clock (the local time unless a test replaced it): these lines are dated like the episodes.
std::string HeureActuelle()
{
    return TexteDateHeure(Maintenant());
}
} // namespace

std::string LigneJournalCycle(const std::string &serveur, const std::string &dateHeure, const std::string &suite)
{
    return serveur + "    [" + dateHeure + suite;
}

void TForm1::TimerDogTimer()
{
    if (CycleEnCours)
        return;
    CycleEnCours = true;
    const int n = ListViewServeurs.NombreLignes();
    // Once the window was asked to close, the waiting query has ended and nothing more is recorded.
    for (int ligne = 0; ligne < n && !FermetureDemandee; ++ligne)
        SurveilleLigne(ligne);
    if (DemarrageReussi && !FermetureDemandee)
        StatusBar1.DefinitTexte(2, TexteAnsi("Durée de la surveillance : ") +
                                       TexteDuree(EcartTicks(TickDebut, TicksActuels()) / 1000));
    CycleEnCours = false;
}

void TForm1::SurveilleLigne(int ligne)
{
    if (!ListViewServeurs.Coche(ligne)) {
        ListViewServeurs.DefinitImage(ligne, ImageNonCoche);
        return;
    }
    TSurveilleUnServeur *const s = Surveillant(ligne);
    if (!s)
        return;
    ListViewServeurs.DefinitImage(ligne, ImageEnCours);
    const std::string nom = ListViewServeurs.Texte(ligne, ColonneNom);

    if (s->ThreadRedemarrage) {
        if (s->ThreadRedemarrage->Occupe())
            return;
        // Read only after Occupe was seen false: the thread stores its result before it clears the flag.
        const int32_t resultat = s->ThreadRedemarrage->Resultat();
        if (resultat == 0) {
            Journalise(LigneJournalCycle(nom, HeureActuelle(), TexteAnsi("] Service redémarré")));
            s->ErreurSignalee = false;
        } else {
            Journalise(LigneJournalCycle(nom, HeureActuelle(),
                                         TexteAnsi("] Erreur en redémarrant le service ") + std::to_string(resultat)));
            s->ErreurSignalee = true;
        }
        s->ThreadRedemarrage->DemandeTerminaison();
        s->ThreadRedemarrage = nullptr;
    }

    const uint32_t code = s->InfoServeur->DemandeInfo(nom, DelaiReponseMs, DelaiConnexionMs);
    if (FermetureDemandee)
        return;

    if (code != 0) {
        ListViewServeurs.DefinitImage(ligne, ImageErreur);
        ListViewServeurs.DefinitTexte(ligne, ColonneDateService, "???");
        const std::string texteErreur = TexteErreurAffichee(code);
        if (ListViewServeurs.Texte(ligne, ColonneTypeErreur).empty()) {
            s->DebuteErreur();
            ListViewServeurs.DefinitTexte(ligne, ColonneTypeErreur, texteErreur);
            ListViewServeurs.DefinitTexte(ligne, ColonneNbErreurs, std::to_string(s->NbErreurs));
            ListViewServeurs.DefinitTexte(ligne, ColonneDateErreur, TexteDateHeure(s->DateDerniereErreur));
            Journalise(LigneJournalCycle(nom, ListViewServeurs.Texte(ligne, ColonneDateErreur),
                                         TexteAnsi("] Erreur n°") + std::to_string(code) + " : " + texteErreur));
            s->ErreurSignalee = true;
        } else if (s->TesteRedemarrage(code)) {
            Journalise(LigneJournalCycle(nom, HeureActuelle(), TexteAnsi("] Tente le redémarrage du service")));
        }
        ListViewServeurs.DefinitTexte(ligne, ColonneDureeErreur, TexteDuree(s->DureeTotaleErreurs + s->DureeErreur));
    } else {
        ListViewServeurs.DefinitImage(ligne, ImageOk);
        const std::string &date = s->InfoServeur->DateService;
        ListViewServeurs.DefinitTexte(ligne, ColonneDateService, date.empty() ? std::string("(ancien)") : date);
        ListViewServeurs.DefinitTexte(ligne, ColonneTypeErreur, std::string());
        s->TermineErreur();
        if (s->ErreurSignalee) {
            Journalise(LigneJournalCycle(nom, HeureActuelle(), "] Service Ok"));
            s->ErreurSignalee = false;
        }
    }
    // Shows the row's new state while the next server is queried. Only the list changed during the row's turn:
    // painting what it has invalidated is enough, and costs far less than repainting the whole window.
    ::UpdateWindow(ListViewServeurs.Handle());
}
