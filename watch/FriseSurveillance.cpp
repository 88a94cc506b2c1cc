// The timeline strips' data (/frise): what each row's turn notes in its strip, the strips' pace, and the history's
// episodes at start-up.
#include "common/Horloge.h"
#include "common/Textes.h"
#include "env/FichierHistorique.h"
#include "watch/HorlogeFrise.h"
#include "watch/LectureFrise.h"
#include "watch/Surveillance.h"
#include "watch/SurveilleUnServeur.h"

#include <algorithm>
#include <unordered_map>

void TSurveillance::LanceHistoriqueFrise()
{
    if (!Frise || FichierHistorique.empty())
        return;
    const uint32_t heures = Frise->Heures();
    // The format the log and the history write dates in, learnt from the system itself.
    const std::optional<TFormatDateLocale> format = TFormatDateLocale::Deduit(
        TexteDateHeure(ComposeDateHeure(MomentApresMidiFormat)), TexteDateHeure(ComposeDateHeure(MomentMatinFormat)));
    if (!format)
        return;
    // The history speaks local dates.
    const int64_t maintenant = MillisecondesLocales(Maintenant());
    (void)LanceLectureFrise(FichierHistorique, *format, maintenant - static_cast<int64_t>(heures) * 3600000,
                            maintenant, Handle(), MessageHistoriqueFrise);
}

void TSurveillance::AppliqueHistoriqueFrise(const TLectureHistorique &lecture)
{
    if (!Frise || Lignes.empty())
        return;
    try {
        std::unordered_multimap<std::string, TSurveilleUnServeur *> lignes;
        const int n = NombreLignes();
        lignes.reserve(static_cast<size_t>(n));
        for (int ligne = 0; ligne < n; ++ligne)
            if (TSurveilleUnServeur *const s = Surveillant(ligne))
                lignes.emplace(Texte(ligne, ColonneNom), s);
        // Local dates brought onto the strips' clock.
        const int64_t maintenant = MaintenantFriseMs();
        const int64_t decalage = DecalageLocalFriseMs();
        for (const TEpisodeLu &e : lecture.Episodes) {
            const auto [debut, fin] = lignes.equal_range(e.Serveur);
            for (auto i = debut; i != fin; ++i)
                i->second->Frise.MarquePanne(*Frise, e.DebutMs - decalage, std::min(e.FinMs - decalage, maintenant),
                                             e.Code);
        }
    } catch (const std::exception &) {
        // Short of memory: the strips show what they have.
    }
    Observateur.FrisesModifiees();
}

void TSurveillance::NoteFrise(const TTourLigne &tour, TEtatFrise etat, int32_t code, bool compte)
{
    if (!Frise)
        return;
    try {
        if (tour.Surveillant->Frise.Note(*Frise, MaintenantFriseMs(), etat, code, compte, EcartCyclesMs))
            Observateur.LigneModifiee(tour.Ligne, ChangementLigne::Frise);
    } catch (const std::exception &) {
        // Short of memory for the row's ring: its strip stays grey; monitoring goes on.
    }
}

void TSurveillance::InterromptFrise(int ligne)
{
    if (!Frise)
        return;
    if (TSurveilleUnServeur *const s = Surveillant(ligne))
        s->Frise.Interrompt();
}

void TSurveillance::AvanceFrise()
{
    if (!Frise)
        return;
    const int64_t maintenant = MaintenantFriseMs();
    DebutCycleMs = maintenant;
    const int64_t derniere = Frise->Case(maintenant);
    if (derniere == CaseFriseAffichee)
        return;
    CaseFriseAffichee = derniere;
    Observateur.FrisesModifiees();
}

void TSurveillance::TermineCycleFrise()
{
    if (!Frise || DebutCycleMs == 0)
        return;
    // The pace a row that has measured none of its own is given: cycles follow each other every period, or as soon
    // as the last one ended when it took longer. Time the watch did not spend in a cycle (held, suspended) is not
    // part of it, so that it shows grey.
    EcartCyclesMs = std::max<int64_t>(PeriodeCycleMs, MaintenantFriseMs() - DebutCycleMs);
}
