#pragma once
// Bounded waits on a service's state: a service that never reports again must not hold the tool.
#include <windows.h>

#include <cstdint>

// Polls the service's status while it is starting, stopping, pausing or resuming, at the pace of its wait hint,
// until it is in a settled state or delaiMs has passed. 0 (the settled status in `statut`), 1460 when the time ran
// out (the last status in `statut`), or the system's error code.
[[nodiscard]] uint32_t AttendFinTransition(SC_HANDLE service, uint32_t delaiMs,
                                           SERVICE_STATUS_PROCESS &statut) noexcept;
// Asks a running service to stop and waits for STOPPED as AttendFinTransition does; 0 also for one already stopped.
[[nodiscard]] uint32_t ArreteEtAttend(SC_HANDLE service, uint32_t delaiMs, SERVICE_STATUS_PROCESS &statut) noexcept;
// The code a stopped service gave: its own when it says it has one, the system's otherwise.
[[nodiscard]] uint32_t CodeSortieService(const SERVICE_STATUS_PROCESS &statut) noexcept;
