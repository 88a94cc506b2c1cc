// The watch cycle: every checked server queried in row order, its row and monitor updated, events journaled.
#include "watch/CycleSurveillance.h"

#include "watch/EtatConsole.h"
#include "watch/Surveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "watch/TexteDuree.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/FichierHistorique.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/ThreadRedemarrer.h"

bool CycleEnCours = false;

namespace {
// Result codes are shown as the signed 32-bit numbers they are: a peer's negative error code reads -5, as the
// restart result does, not 4294967291.
std::string TexteCode(uint32_t code)
{
    return std::to_string(static_cast<int32_t>(code));
}

std::string TexteErreurAffichee(uint32_t code)
{
    std::string texte = TexteErreurSysteme(code);
    if (texte.empty())
        texte = "Erreur " + TexteCode(code);
    return texte;
}
} // namespace

std::string HeureActuelle()
{
    return TexteDateHeure(Maintenant());
}

std::string LigneJournalCycle(const std::string &serveur, const std::string &dateHeure, const std::string &suite)
{
    return serveur + "    [" + dateHeure + suite;
}

void TSurveillance::TimerDogTimer()
{
    if (CycleEnCours)
        return;
    CycleEnCours = true;
    BilanCycle = {};
    AvisCycle = {};
    RedemarragesDifferes.clear();
    AvanceFrise();
    RelitMaintenance();
    // Lines a spreadsheet kept out of the outage history go in as soon as it lets go of the file.
    (void)EcritHistoriqueEnAttente();
    if (Simultanes > 1) {
        CycleSimultane();
    } else {
        const int n = NombreLignes();
        // Once a stop was asked, the waiting query has ended and nothing more is recorded.
        for (int ligne = 0; ligne < n && !FermetureDemandee; ++ligne)
            SurveilleLigne(ligne);
    }
    // A close or a session's end starts none of the restarts the cycle kept; a close sent while they are looked at
    // again stops them there.
    if (!FermetureDemandee)
        TermineCycleRedemarrages();
    if (!FermetureDemandee)
        Observateur.FinCycle({BilanCycle, Panne && Panne->Suspendu(), AvisCycle, DemarrageReussi,
                              DemarrageReussi ? SecondesDepuis(TickDebut) : 0});
    RedemarragesDifferes.clear();
    TermineCycleFrise();
    CycleEnCours = false;
    Journal.Vide();
}

bool TSurveillance::DebuteTour(int ligne, TTourLigne &tour)
{
    if (!Ligne(ligne).Coche) {
        DefinitImage(ligne, ImageNonCoche);
        InterromptFrise(ligne);
        return false;
    }
    TSurveilleUnServeur *const s = Surveillant(ligne);
    if (!s)
        return false;
    tour.Ligne = ligne;
    tour.Surveillant = s;
    tour.Nom = Texte(ligne, ColonneNom);
    if (Maintenance && SousMaintenance(tour)) {
        NoteFrise(tour, TEtatFrise::Maintenance);
        return false;
    }
    DefinitImage(ligne, ImageEnCours);
    if (s->ThreadRedemarrage && s->ThreadRedemarrage->Occupe()) {
        AjouteAuBilan(BilanCycle, TIssueTour::RedemarrageEnCours);
        NoteFrise(tour, TEtatFrise::Redemarrage, 0, false);
        return false;
    }
    return true;
}

void TSurveillance::CollecteThread(const TTourLigne &tour)
{
    TSurveilleUnServeur *const s = tour.Surveillant;
    if (!s->ThreadRedemarrage)
        return;
    // Read only after Occupe was seen false: the thread stores its result before it clears the flag.
    const int32_t resultat = s->ThreadRedemarrage->Resultat();
    s->ResultatDerniereTentative = resultat;
    s->ThreadRedemarrage->DemandeTerminaison();
    s->ThreadRedemarrage = nullptr;
    if (resultat == 0) {
        Journalise(LigneJournalCycle(tour.Nom, HeureActuelle(), TexteAnsi("] Service redémarré")),
                   TGenreEvenement::ServiceRedemarre);
        s->ErreurSignalee = false;
    } else {
        Journalise(LigneJournalCycle(tour.Nom, HeureActuelle(),
                                     TexteAnsi("] Erreur en redémarrant le service ") + std::to_string(resultat)),
                   TGenreEvenement::ErreurRedemarrage);
        s->ErreurSignalee = true;
    }
}

void TSurveillance::SurveilleLigne(int ligne)
{
    TTourLigne tour;
    if (!DebuteTour(ligne, tour))
        return;
    CollecteThread(tour);
    // The query may hold this thread for seconds (a name resolved in line, a log file held by another program):
    // what the row has journaled is in the pane and on disk before it.
    Journal.Vide();
    TSurveilleUnServeur *const s = tour.Surveillant;
    const uint32_t code = s->InfoServeur->DemandeInfo(tour.Nom, DelaiReponseMs, DelaiConnexionMs);
    if (FermetureDemandee)
        return;
    // The check box and the switch as they stand now: a click during the query counts for this very row.
    if (!DecocheeDepuis(tour))
        EnregistreResultat(tour, code, s->InfoServeur->DateService);
    Journal.Vide();
    // Shows the row's new state while the next server is queried. Only the list changed during the row's turn:
    // painting what it has invalidated is enough, and costs far less than repainting the whole window.
    Observateur.Affiche();
}

bool TSurveillance::DecocheeDepuis(const TTourLigne &tour)
{
    if (Ligne(tour.Ligne).Coche)
        return false;
    DefinitImage(tour.Ligne, ImageNonCoche);
    InterromptFrise(tour.Ligne);
    return true;
}

void TSurveillance::EnregistreResultat(const TTourLigne &tour, uint32_t code, const std::string &dateService)
{
    const int ligne = tour.Ligne;
    TSurveilleUnServeur *const s = tour.Surveillant;
    const std::string &nom = tour.Nom;
    AjouteAuBilan(BilanCycle, code != 0 ? TIssueTour::Echec : TIssueTour::Reussite);
    if (code != 0) {
        NoteFrise(tour, TEtatFrise::Echec, static_cast<int32_t>(code));
        DefinitImage(ligne, ImageErreur);
        DefinitTexte(ligne, ColonneDateService, "???");
        const std::string texteErreur = TexteErreurAffichee(code);
        if (Texte(ligne, ColonneTypeErreur).empty()) {
            s->DebuteErreur();
            NoteAvis(AvisCycle.EntresEnErreur, nom);
            DefinitTexte(ligne, ColonneTypeErreur, texteErreur);
            DefinitTexte(ligne, ColonneNbErreurs, std::to_string(s->NbErreurs));
            DefinitTexte(ligne, ColonneDateErreur, TexteDateHeure(s->DateDerniereErreur));
            Journalise(LigneJournalCycle(nom, Texte(ligne, ColonneDateErreur),
                                         TexteAnsi("] Erreur n°") + TexteCode(code) + " : " + texteErreur),
                       TGenreEvenement::PremiereErreur);
            s->ErreurSignalee = true;
            s->CodePremiereErreur = static_cast<int32_t>(code);
            s->TextePremiereErreur = texteErreur;
        } else {
            // Brings the time in error up to date whatever is decided.
            const bool du = s->RedemarrageDu(code);
            if (s->Limite.Abandonne()) {
                NoteAvis(AvisCycle.Abandons, nom);
                Journalise(LigneJournalCycle(nom, HeureActuelle(),
                                             TexteAnsi("] Redémarrage abandonné après ") +
                                                 std::to_string(s->Limite.Tentatives()) + " tentative(s)"),
                           TGenreEvenement::AbandonRedemarrage);
            } else if (du) {
                DecideRedemarrage(tour);
            }
        }
        DefinitTexte(ligne, ColonneDureeErreur, TexteDuree(s->DureeTotaleErreurs + s->DureeErreur));
        // Given up: restarting does not help this server, which the row says at a glance.
        if (s->Limite.Abandonnee()) {
            DefinitImage(ligne, ImageAvertissement);
            NoteFrise(tour, TEtatFrise::Redemarrage, 0, false);
        }
    } else {
        NoteFrise(tour, TEtatFrise::Reussite);
        DefinitImage(ligne, ImageOk);
        DefinitTexte(ligne, ColonneDateService,
                                      dateService.empty() ? std::string("(ancien)") : dateService);
        DefinitTexte(ligne, ColonneTypeErreur, std::string());
        const bool episodeOuvert = s->DebutErreur != 0;
        s->TermineErreur();
        if (episodeOuvert)
            AjouteEpisodeTermine(tour);
        if (s->ErreurSignalee) {
            Journalise(LigneJournalCycle(nom, HeureActuelle(), "] Service Ok"), TGenreEvenement::ServiceOk);
            s->ErreurSignalee = false;
        }
    }
}

void TSurveillance::AjouteEpisodeTermine(const TTourLigne &tour)
{
    const TSurveilleUnServeur &s = *tour.Surveillant;
    try {
        TEpisodePanne e;
        e.Serveur = tour.Nom;
        e.Debut = TexteDateHeure(s.DernierEpisode.Debut);
        e.Fin = TexteDateHeure(s.DernierEpisode.Fin);
        e.DureeSecondes = s.DernierEpisode.Duree;
        e.CodePremiereErreur = s.CodePremiereErreur;
        e.TexteErreur = s.TextePremiereErreur;
        e.Tentatives = s.TentativesEpisode;
        e.ResultatDerniereTentative = s.ResultatDerniereTentative;
        // Written with the journal's next hand-over, with every other episode ended meanwhile.
        AjouteEpisode(e);
        Journal.HistoriqueAEcrire(CycleEnCours);
    } catch (const std::exception &) {
        // The history goes without this episode; the cycle goes on.
    }
}
