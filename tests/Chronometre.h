#pragma once
// Elapsed time in tests, read on the clock that times the wait under test:
//  - a wait the product ends on its own GetTickCount difference: GetTickCount read just before and after the call.
//    Those readings enclose the product's, so the product's rule holds for the test's difference as it is;
//  - a wait timed by Sleep, a kernel time-out or another program: a TChronometre, allowing PasTicksMs for each such
//    wait. Under Wine a busy machine can leave GetTickCount far more than a step behind (109 ms read across two
//    pauses of 100 ms);
//  - a wait that mixes both: GetTickCount, allowing two steps for each timed part, which may end a step early and
//    be followed by a product's tick reading a step late.
#include <windows.h>

#include <cstdint>

// GetTickCount and the system's timed waits move in steps of 10-16 ms on Windows: a timed wait may end a step early.
inline constexpr uint32_t PasTicksMs = 16;

// Milliseconds since construction, on QueryPerformanceCounter.
class TChronometre
{
  public:
    TChronometre() noexcept { ::QueryPerformanceCounter(&Debut); }

    [[nodiscard]] uint32_t EcouleMs() const noexcept
    {
        LARGE_INTEGER frequence{};
        LARGE_INTEGER maintenant{};
        ::QueryPerformanceFrequency(&frequence);
        ::QueryPerformanceCounter(&maintenant);
        // Truncated, so that rounding never meets a lower bound.
        return static_cast<uint32_t>((maintenant.QuadPart - Debut.QuadPart) * 1000 / frequence.QuadPart);
    }

  private:
    LARGE_INTEGER Debut{};
};
