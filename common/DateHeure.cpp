#include "common/DateHeure.h"

#include <cmath>

namespace
{
// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t JoursDepuisCivil(int64_t a, unsigned m, unsigned j) noexcept
{
    a -= m <= 2;
    const int64_t ere = (a >= 0 ? a : a - 399) / 400;
    const unsigned ade = static_cast<unsigned>(a - ere * 400);
    const unsigned adj = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + j - 1;
    const unsigned ede = ade * 365 + ade / 4 - ade / 100 + adj;
    return ere * 146097 + static_cast<int64_t>(ede) - 719468;
}

void CivilDepuisJours(int64_t z, int &a, int &m, int &j) noexcept
{
    z += 719468;
    const int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned ede = static_cast<unsigned>(z - ere * 146097);
    const unsigned ade = (ede - ede / 1460 + ede / 36524 - ede / 146096) / 365;
    const int64_t y = static_cast<int64_t>(ade) + ere * 400;
    const unsigned adj = ede - (365 * ade + ade / 4 - ade / 100);
    const unsigned mp = (5 * adj + 2) / 153;
    j = static_cast<int>(adj - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    a = static_cast<int>(y + (m <= 2));
}

// 1899-12-30 is day -25569 counted from 1970-01-01.
constexpr int64_t OrigineDepuis1970 = -25569;
constexpr int64_t MsParJour = 86400000;
} // namespace

TDateHeure ComposeDateHeure(const TComposantsDateHeure &c) noexcept
{
    const int64_t jours =
        JoursDepuisCivil(c.Annee, static_cast<unsigned>(c.Mois), static_cast<unsigned>(c.Jour)) - OrigineDepuis1970;
    const int64_t ms = ((static_cast<int64_t>(c.Heure) * 60 + c.Minute) * 60 + c.Seconde) * 1000 + c.Milliseconde;
    return static_cast<double>(jours) + static_cast<double>(ms) / MsParJour;
}

TComposantsDateHeure DecomposeDateHeure(TDateHeure d) noexcept
{
    TComposantsDateHeure c;
    if (!std::isfinite(d) || std::fabs(d) > 2958466.0) // beyond 9999-12-31: keep the origin
        return c;
    int64_t msTotal = std::llround(d * MsParJour);
    int64_t jours = msTotal / MsParJour;
    int64_t ms = msTotal % MsParJour;
    if (ms < 0)
    {
        // Before the origin the fraction still counts forward from midnight.
        ms = -ms;
    }
    CivilDepuisJours(jours + OrigineDepuis1970, c.Annee, c.Mois, c.Jour);
    c.Milliseconde = static_cast<int>(ms % 1000);
    c.Seconde = static_cast<int>(ms / 1000 % 60);
    c.Minute = static_cast<int>(ms / 60000 % 60);
    c.Heure = static_cast<int>(ms / 3600000);
    return c;
}

int64_t SecondesEcoulees(TDateHeure debut, TDateHeure fin) noexcept
{
    const double ms = std::nearbyint((fin - debut) * MsParJour);
    if (!std::isfinite(ms) || std::fabs(ms) > 9.0e15)
        return 0;
    return static_cast<int64_t>(ms) / 1000;
}

uint32_t SecondesEcouleesBornees(TDateHeure debut, TDateHeure fin) noexcept
{
    const int64_t s = SecondesEcoulees(debut, fin);
    if (s <= 0)
        return 0;
    return s > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
}
