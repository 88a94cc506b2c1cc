/*
 * Counts restart attempts, derives the next wait from that count and reports giving up once until
 * the count is reset.
 */
#include "watch/LimiteTentatives.h"

uint32_t DelaiApresTentative(uint32_t faites, bool doublement) noexcept
{
    if (!doublement || faites <= 1)
        return DelaiEntreTentatives;
    uint32_t delai = DelaiEntreTentatives;
    // Stops at the cap, so no shift can overflow however many attempts were made.
    for (uint32_t i = 1; i < faites && delai < DelaiEntreTentativesMax; ++i)
        delai *= 2;
    // Doubling can overshoot: a sixth attempt reaches 5760, cut to 3600.
    return delai < DelaiEntreTentativesMax ? delai : DelaiEntreTentativesMax;
}

void TLimiteTentatives::Remet() noexcept
{
    Faites = 0;
    Abandon = false;
}

uint32_t TLimiteTentatives::Compte() noexcept
{
    // Saturates, since wrapping to 0 would make Epuisee false again.
    if (Faites != UINT32_MAX)
        ++Faites;
    return DelaiApresTentative(Faites, Maximum != 0);
}

bool TLimiteTentatives::Abandonne() noexcept
{
    if (!Epuisee() || Abandon)
        return false;
    Abandon = true;
    return true;
}
