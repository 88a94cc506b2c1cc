#include "common/Horloge.h"

#include <windows.h>

#include <atomic>

namespace
{
std::atomic<TSourceTicks> SourceTicks{nullptr};
std::atomic<TSourceDateHeure> SourceDateHeure{nullptr};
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

void RemplaceSourceTicks(TSourceTicks source) noexcept
{
    SourceTicks.store(source, std::memory_order_release);
}

void RemplaceSourceDateHeure(TSourceDateHeure source) noexcept
{
    SourceDateHeure.store(source, std::memory_order_release);
}
