#pragma once
#include <cstdint>

// Elapsed milliseconds between two tick readings; unsigned so that the counter's wrap every 49.7 days does no harm.
constexpr uint32_t EcartTicks(uint32_t debut, uint32_t maintenant) noexcept
{
    return maintenant - debut;
}

// The same for a reading that may come before the start: a message posted before a deadline's time began, judged
// against that deadline, counts as no time elapsed instead of nearly 49.7 days.
constexpr uint32_t EcartTicksDepuis(uint32_t debut, uint32_t instant) noexcept
{
    return static_cast<int32_t>(instant - debut) < 0 ? 0u : instant - debut;
}
