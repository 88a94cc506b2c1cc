#pragma once
#include "common/DateHeure.h"

#include <cstdint>

// Clock sources that tests can replace, so that long fixed delays and the tick counter's wrap are crossed
// without waiting. The host address cache, the server monitor and the log writer read their clock here.
using TSourceTicks = uint32_t (*)();
using TSourceDateHeure = TDateHeure (*)();

[[nodiscard]] uint32_t TicksActuels() noexcept;       // GetTickCount unless replaced
[[nodiscard]] TDateHeure Maintenant() noexcept;       // the local date-time unless replaced
[[nodiscard]] TDateHeure DateHeureLocale() noexcept;  // always the real local date-time

// nullptr puts the system's clock back.
void RemplaceSourceTicks(TSourceTicks source) noexcept;
void RemplaceSourceDateHeure(TSourceDateHeure source) noexcept;
