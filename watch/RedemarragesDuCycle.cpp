// The restarts a cycle decides: started at once, or with /panne-generale kept for the cycle's end, where the general
// outage rule holds them or lets them start.
#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/Surveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"

#include <algorithm>
#include <exception>

void TSurveillance::DecideRedemarrage(const TTourLigne &tour)
{
    if (!Panne) {
        LanceRedemarrage(tour);
        return;
    }
    try {
        RedemarragesDifferes.push_back(tour);
    } catch (const std::exception &) {
        // Short of memory: not attempted in this cycle; the wait is unchanged, so the next failing cycle tries again.
    }
}

void TSurveillance::LanceRedemarrage(const TTourLigne &tour)
{
    if (!tour.Surveillant->LanceRedemarrage())
        return;
    NoteFrise(tour, TEtatFrise::Redemarrage);
    Journalise(LigneJournalCycle(tour.Nom, HeureActuelle(), TexteAnsi("] Tente le redémarrage du service")),
               TGenreEvenement::TentativeRedemarrage);
}

void TSurveillance::TermineCycleRedemarrages()
{
    if (!Panne)
        return;
    const TChangementPanne changement = Panne->Juge(BilanCycle);
    if (changement != TChangementPanne::Aucun) {
        const bool suspension = changement == TChangementPanne::Suspension;
        AvisCycle.Suspension = suspension;
        Journalise(TexteAnsi(suspension ? "Redémarrages suspendus : " : "Redémarrages repris : ") +
                       std::to_string(BilanCycle.EnErreur) + " serveur(s) en erreur sur " +
                       std::to_string(BilanCycle.Surveilles) + TexteAnsi(" surveillé(s) (") +
                       std::to_string(PourcentageEnErreur(BilanCycle)) + " %)",
                   suspension ? TGenreEvenement::SuspensionRedemarrages : TGenreEvenement::RepriseRedemarrages);
    }
    if (Panne->Suspendu()) {
        for (const TTourLigne &tour : RedemarragesDifferes)
            if (Surveillant(tour.Ligne) == tour.Surveillant)
                NoteFrise(tour, TEtatFrise::Redemarrage, 0, false);
        return;
    }
    // Unticked, or the switch turned off, since the result was recorded: nothing starts.
    const auto encoreVoulu = [this](const TTourLigne &tour) {
        return RedemarrageActif && Ligne(tour.Ligne).Coche && Surveillant(tour.Ligne) == tour.Surveillant;
    };
    if (Maintenance && std::any_of(RedemarragesDifferes.begin(), RedemarragesDifferes.end(), encoreVoulu)) {
        // Put under maintenance during the cycle (from a row's menu, or by a deploy script): the file as it stands
        // now, and the menu's changes already written even when a read has not seen them yet.
        PrendMaintenancesEcrites();
        if (FermetureDemandee)
            return;
        RelitMaintenance(true);
    }
    for (const TTourLigne &tour : RedemarragesDifferes) {
        if (!encoreVoulu(tour) || (Maintenance && Maintenance->Fin(tour.Nom, UtcCycle)))
            continue;
        LanceRedemarrage(tour);
    }
}
