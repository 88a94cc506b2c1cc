#pragma once
// Windows hands out input, painting and timers only once no posted message waits, and a quit request only once no
// posted message waits either: a queue that posted messages never leave empty (a peer that floods a socket, thousands
// of results at once) would starve the keyboard, the mouse, the window's painting, every timer (the watch cycle's
// included) and the close itself. A loop that has not seen its queue empty for a while takes them itself.
#include <windows.h>

#include <cstdint>

// How long a loop may dispatch posted messages without once taking the held-back ones.
inline constexpr uint32_t PeriodeMessagesRetenusMs = 50;

// What taking the held-back messages found.
struct TMessagesRetenus
{
    bool Quitter = false; // a quit request came; it was taken off the queue
    int CodeSortie = 0;   // its exit code
};

// Takes a quit request first, then dispatches the input, paint and timer messages due now, a bounded number of
// each, keyboard and mouse messages thrown away instead when asked. Returns at once with the quit request when one
// is pending: the caller posts it again or ends its loop.
[[nodiscard]] TMessagesRetenus TraiteMessagesRetenus(bool jetteClavier = false, bool jetteSouris = false) noexcept;
