#pragma once
// Processes of the local computer known only by their executable's file name (e.g. "Rezizaz.exe").
// Names are compared whole, ignoring the case of ASCII letters only.
#include <cstdint>

// True when at least one running process has that executable name.
[[nodiscard]] bool ProcessExiste(const char *nomExe) noexcept;
// Terminates the first matching process, or every one with `tous`; true when the last attempted termination
// succeeded. Stops at the first failure.
bool KillProcess(const char *nomExe, bool tous) noexcept;
// Waits up to `delaiMs` for every such process to go, checking every 500 ms; when more than the time-out has
// elapsed, terminates them all and returns false.
[[nodiscard]] bool AttendFinProcess(const char *nomExe, uint32_t delaiMs) noexcept;
