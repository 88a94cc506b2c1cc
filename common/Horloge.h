#pragma once
#include "common/DateHeure.h"

#include <cstdint>

// Clock sources that tests can replace, so that long fixed delays and the tick counter's wrap are crossed
// without waiting. The host address cache, the server monitor, the console and the log writer read their clock here.
using TSourceTicks = uint32_t (*)();
using TSourceTicksMonotones = uint64_t (*)();
using TSourceDateHeure = TDateHeure (*)();

[[nodiscard]] uint32_t TicksActuels() noexcept;       // GetTickCount unless replaced
[[nodiscard]] TDateHeure Maintenant() noexcept;       // the local date-time unless replaced
[[nodiscard]] TDateHeure DateHeureLocale() noexcept;  // always the real local date-time
// Milliseconds on a clock that neither jumps nor wraps: every duration, pace and wait of the watch is measured on it,
// never by subtracting local dates, which summer time and a clock set by hand or by the time service move.
// GetTickCount64 unless replaced; while a test holds the date-time with a source of its own and gives this clock none,
// it follows that date-time, so that the test's durations pass as its dates do.
[[nodiscard]] uint64_t TicksMonotones() noexcept;
// Whole seconds on that clock since one of its readings (0 for a reading ahead of it; at most UINT32_MAX).
[[nodiscard]] uint32_t SecondesDepuis(uint64_t debutMs) noexcept;

// nullptr puts the system's clock back.
void RemplaceSourceTicks(TSourceTicks source) noexcept;
void RemplaceSourceDateHeure(TSourceDateHeure source) noexcept;
void RemplaceSourceTicksMonotones(TSourceTicksMonotones source) noexcept;
