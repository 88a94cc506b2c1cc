#pragma once
// Stop, start and interrogation of one service through the Service Control Manager of a machine.
// Machine name: nullptr or empty text = the local computer. Each call opens and closes its own handles.
#include <windows.h>

#include <cstdint>

// Sends the stop request; with `supprime`, also deletes the service whatever the stop gave.
[[nodiscard]] uint32_t ArreteService(const char *nomService, bool supprime, const char *nomMachine) noexcept;
// Asks for a start and returns at once; the service may still be starting.
[[nodiscard]] uint32_t DemarreService(const char *nomService, const char *nomMachine) noexcept;
// The service's current state (SERVICE_STOPPED ... SERVICE_PAUSED) in `etat`, 0 on every failure.
[[nodiscard]] uint32_t InterrogeService(const char *nomService, const char *nomMachine, int32_t &etat) noexcept;

// Test seam: the call that opens a machine's Service Control Manager. Wine opens the local manager for any
// machine name, so the refusal of an unknown machine can only be shown through here. nullptr = OpenSCManagerA.
using TOuvreGestionnaire = SC_HANDLE(WINAPI *)(LPCSTR nomMachine, LPCSTR nomBase, DWORD acces);
void RemplaceOuvreGestionnaire(TOuvreGestionnaire ouvre) noexcept;
