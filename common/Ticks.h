#pragma once
#include <cstdint>

// Elapsed milliseconds between two tick readings; unsigned so that the counter's wrap every 49.7 days does no harm.
constexpr uint32_t EcartTicks(uint32_t debut, uint32_t maintenant) noexcept
{
    return maintenant - debut;
}
