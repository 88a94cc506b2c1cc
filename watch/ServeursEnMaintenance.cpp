// Servers under maintenance in the watch: the file read at the start of each cycle, a row under maintenance left
// out of the cycle, and the changes asked for a row, written away from the watch's thread.
#include "watch/CycleSurveillance.h"
#include "watch/EcritureMaintenance.h"
#include "watch/Surveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "watch/TexteDuree.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "recovery/ThreadRedemarrer.h"

void TSurveillance::RelitMaintenance(bool aJour)
{
    if (!Maintenance)
        return;
    UtcCycle = TMaintenanceConsole::SourceUtc();
    const TMaintenanceConsole::TNouveautes n = aJour ? Maintenance->RelitAJour() : Maintenance->Relit();
    for (const TLigneMaintenanceIllisible &i : n.Illisibles)
        Journalise(TexteAnsi("Fichier de maintenance ") + Maintenance->Chemin() + TexteAnsi(" : ligne ") +
                   std::to_string(i.Numero) + TexteAnsi(" ignorée (") +
                   TexteAnsi(TexteDefautLigneMaintenance(i.Defaut).c_str()) + ")");
    for (const std::string &serveur : n.Doublons)
        Journalise(TexteAnsi("Fichier de maintenance ") + Maintenance->Chemin() + " : " + serveur +
                   TexteAnsi(" y figure plusieurs fois, sa dernière ligne compte"));
}

bool TSurveillance::SousMaintenance(const TTourLigne &tour)
{
    TSurveilleUnServeur *const s = tour.Surveillant;
    const std::optional<int64_t> fin = Maintenance->Fin(tour.Nom, UtcCycle);
    if (!fin) {
        if (s->FinMaintenance) {
            s->FinMaintenance.reset();
            Journalise(LigneJournalCycle(tour.Nom, HeureActuelle(), "] Fin de maintenance"),
                       TGenreEvenement::FinMaintenance);
        }
        return false;
    }
    // A restart started before the maintenance finishes (a stop without its start would leave the service down),
    // and its result is journaled as usual; none starts while the maintenance lasts.
    if (s->ThreadRedemarrage && !s->ThreadRedemarrage->Occupe())
        CollecteThread(tour);
    if (s->FinMaintenance != fin) {
        s->FinMaintenance = fin;
        const std::string jusquau = TexteAnsi("Maintenance jusqu'au ") + TexteDateLocaleUtc(*fin);
        Journalise(LigneJournalCycle(tour.Nom, HeureActuelle(), "] " + jusquau), TGenreEvenement::DebutMaintenance);
        DefinitTexte(tour.Ligne, ColonneDateService, jusquau);
        // The open episode ends here, with its real length; the next failure begins another.
        if (s->DebutErreur != 0) {
            s->TermineErreur();
            AjouteEpisodeTermine(tour);
            DefinitTexte(tour.Ligne, ColonneTypeErreur, std::string());
            DefinitTexte(tour.Ligne, ColonneDureeErreur, TexteDuree(s->DureeTotaleErreurs));
        }
    }
    // What came before the maintenance gets no "Service Ok", now or after.
    s->ErreurSignalee = false;
    DefinitImage(tour.Ligne, ImageMaintenance);
    return true;
}

void TSurveillance::PrendMaintenancesEcrites()
{
    MSG message;
    while (::PeekMessageA(&message, Handle(), MessageMaintenanceEcrite, MessageMaintenanceEcrite, PM_REMOVE))
        ::DispatchMessageA(&message);
}

void TSurveillance::DemandeMaintenance(int ligne, uint32_t minutes)
{
    if (!Maintenance || ligne < 0 || ligne >= NombreLignes())
        return;
    const std::string serveur = Texte(ligne, ColonneNom);
    if (const uint32_t code =
            LanceEcritureMaintenance(Maintenance->Chemin(), serveur, minutes, Handle(), MessageMaintenanceEcrite))
        MaintenanceEcrite({serveur, minutes, code});
}

void TSurveillance::MaintenanceEcrite(const TResultatMaintenance &resultat)
{
    const std::string quoi = resultat.Minutes != 0 ? TexteAnsi("Maintenance de ") + std::to_string(resultat.Minutes) +
                                                         " minute(s)"
                                                   : std::string("Fin de maintenance");
    if (resultat.Code == 0) {
        // Known now, before any read of the file: a restart kept for this cycle's end sees it.
        Maintenance->NoteEcriture(resultat.Serveur,
                                  resultat.Minutes != 0 ? std::optional<int64_t>(resultat.FinUtc) : std::nullopt);
        Journalise(LigneJournalCycle(resultat.Serveur, TexteDateHeure(DateHeureLocale()),
                                     "] " + quoi + TexteAnsi(" demandée dans ") + Maintenance->Chemin()));
        return;
    }
    const std::string texte = TexteErreurSysteme(resultat.Code);
    Journalise(LigneJournalCycle(resultat.Serveur, TexteDateHeure(DateHeureLocale()),
                                 "] " + quoi + TexteAnsi(" non écrite dans ") + Maintenance->Chemin() + " : " +
                                     (texte.empty() ? "Erreur " + std::to_string(resultat.Code) : texte)));
}
