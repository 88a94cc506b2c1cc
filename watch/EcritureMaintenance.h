#pragma once
// A change of the maintenance file asked from the window (a row's context menu), made away from the window thread
// so that the window never waits for the file or its lock; the outcome comes back to the window as a message.
#include <windows.h>

#include <cstdint>
#include <string>

struct TResultatMaintenance
{
    std::string Serveur;
    uint32_t Minutes = 0; // 0: the maintenance ended now
    uint32_t Code = 0;    // 0, or what ModifieFichierMaintenance returned
    int64_t FinUtc = 0;   // the end written (UTC seconds), when Minutes is not 0
};

// Starts the change: the server under maintenance for `minutes` (0 ends it) in the file at `chemin`. When done, the
// thread posts `message` to `fenetre` with a TResultatMaintenance * in lParam, which the window deletes. 0, or the
// error that kept the thread from starting (nothing was changed).
[[nodiscard]] uint32_t LanceEcritureMaintenance(const std::string &chemin, const std::string &serveur, uint32_t minutes,
                                                HWND fenetre, UINT message) noexcept;
