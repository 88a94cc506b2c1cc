/*
 * Turns one cycle's counts into a state and two French texts, each function depending on its
 * arguments alone.
 */
#include "watch/EtatGlobal.h"

TEtatGlobal EtatGlobal(const TBilanCycle &bilan, bool redemarragesSuspendus) noexcept
{
    if (bilan.Surveilles == 0)
        return TEtatGlobal::RienSurveille;
    // Tested before the suspension, so held restarts show only when some server failed.
    if (bilan.EnErreur == 0)
        return TEtatGlobal::Ok;
    return redemarragesSuspendus ? TEtatGlobal::Suspendu : TEtatGlobal::Erreur;
}

std::string TexteServeursEnErreur(const TBilanCycle &bilan)
{
    return std::to_string(bilan.EnErreur) + " serveur(s) en erreur";
}

std::string TexteInfoBulleZone(const TBilanCycle &bilan)
{
    return "Surveille les services VESK : " + std::to_string(bilan.EnErreur) + " en erreur sur " +
           std::to_string(bilan.Surveilles);
}
