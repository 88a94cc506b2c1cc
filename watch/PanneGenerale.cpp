/*
 * Counts how each row's turn ended, then compares the failing share with a threshold to say when
 * restarts become held or are released.
 */
#include "watch/PanneGenerale.h"

void AjouteAuBilan(TBilanCycle &bilan, TIssueTour issue) noexcept
{
    switch (issue) {
    case TIssueTour::Maintenance:
        // Leaves before the count below, so the row weighs on neither side of the percentage.
        return;
    case TIssueTour::Echec:
    case TIssueTour::RedemarrageEnCours:
        ++bilan.EnErreur;
        break;
    case TIssueTour::Reussite:
        break;
    }
    ++bilan.Surveilles;
}

// At a 50 % threshold, 3 failing of 6 gives 300 >= 300 and holds; 3 of 7 gives 300 against 350 and
// does not.
bool EstPanneGenerale(const TBilanCycle &bilan, uint32_t seuilPourcent) noexcept
{
    // In 64 bits: X * 100 cannot wrap whatever the list's size.
    return bilan.EnErreur >= PanneGeneraleMinServeurs &&
           static_cast<uint64_t>(bilan.EnErreur) * 100 >= static_cast<uint64_t>(seuilPourcent) * bilan.Surveilles;
}

uint32_t PourcentageEnErreur(const TBilanCycle &bilan) noexcept
{
    if (bilan.Surveilles == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(bilan.EnErreur) * 100 / bilan.Surveilles);
}

TChangementPanne TPanneGenerale::Juge(const TBilanCycle &bilan) noexcept
{
    const bool panne = EstPanneGenerale(bilan, Seuil);
    // A lasting outage is reported once, at its first cycle.
    if (panne == Tenu)
        return TChangementPanne::Aucun;
    Tenu = panne;
    return panne ? TChangementPanne::Suspension : TChangementPanne::Reprise;
}
