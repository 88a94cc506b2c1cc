#include "common/Horloge.h"

#include <windows.h>

#include <atomic>
#include <cmath>

namespace
{
std::atomic<TSourceTicks> SourceTicks{nullptr};
std::atomic<TSourceDateHeure> SourceDateHeure{nullptr};
std::atomic<TSourceTicksMonotones> SourceTicksMonotones{nullptr};
} // namespace

uint32_t TicksActuels() noexcept
{
    const TSourceTicks s = SourceTicks.load(std::memory_order_acquire);
    return s ? s() : ::GetTickCount();
}

TDateHeure DateHeureLocale() noexcept
{
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return ComposeDateHeure({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
}

TDateHeure Maintenant() noexcept
{
    const TSourceDateHeure s = SourceDateHeure.load(std::memory_order_acquire);
    return s ? s() : DateHeureLocale();
}

uint64_t TicksMonotones() noexcept
{
    if (const TSourceTicksMonotones s = SourceTicksMonotones.load(std::memory_order_acquire))
        return s();
    if (const TSourceDateHeure d = SourceDateHeure.load(std::memory_order_acquire)) {
        // Days since 1899-12-30 as milliseconds: a test's dates before that have no durations to measure.
        const double ms = d() * 86400000.0;
        return ms > 0 ? static_cast<uint64_t>(std::llround(ms)) : 0;
    }
    return ::GetTickCount64();
}

uint32_t SecondesDepuis(uint64_t debutMs) noexcept
{
    const uint64_t maintenant = TicksMonotones();
    const uint64_t secondes = maintenant > debutMs ? (maintenant - debutMs) / 1000 : 0;
    return secondes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(secondes);
}

void RemplaceSourceTicksMonotones(TSourceTicksMonotones source) noexcept
{
    SourceTicksMonotones.store(source, std::memory_order_release);
}

void RemplaceSourceTicks(TSourceTicks source) noexcept
{
    SourceTicks.store(source, std::memory_order_release);
}

void RemplaceSourceDateHeure(TSourceDateHeure source) noexcept
{
    SourceDateHeure.store(source, std::memory_order_release);
}
