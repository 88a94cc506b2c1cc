#pragma once
#include <cstdint>

// Date-time: days since 1899-12-30 00:00 local time, the fraction being the time of day.
using TDateHeure = double;

struct TComposantsDateHeure
{
    int Annee = 1899, Mois = 12, Jour = 30;
    int Heure = 0, Minute = 0, Seconde = 0, Milliseconde = 0;
};

[[nodiscard]] TDateHeure ComposeDateHeure(const TComposantsDateHeure &c) noexcept;
[[nodiscard]] TComposantsDateHeure DecomposeDateHeure(TDateHeure d) noexcept;

// Whole seconds from debut to fin, truncated toward zero (negative when the clock went back).
// Rounded to the millisecond first, so that 121 s never comes out as 120.999 and then 120.
[[nodiscard]] int64_t SecondesEcoulees(TDateHeure debut, TDateHeure fin) noexcept;

// Elapsed seconds as the 32-bit unsigned count the monitor keeps: a clock set back counts as 0.
[[nodiscard]] uint32_t SecondesEcouleesBornees(TDateHeure debut, TDateHeure fin) noexcept;
