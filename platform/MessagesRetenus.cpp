#include "platform/MessagesRetenus.h"

namespace {
// Enough to keep up with a user and a screen, few enough that the posted messages are not held back in turn.
constexpr int EntreesMax = 64;
constexpr int DessinsMax = 32;
constexpr int MinuteriesMax = 16;

void Distribue(MSG &m) noexcept
{
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
}

// A quit request comes out of any range asked for: it is kept for the caller, never dispatched and lost.
bool Quitte(const MSG &m, TMessagesRetenus &r) noexcept
{
    if (m.message != WM_QUIT)
        return false;
    r.Quitter = true;
    r.CodeSortie = static_cast<int>(m.wParam);
    return true;
}
} // namespace

TMessagesRetenus TraiteMessagesRetenus(bool jetteClavier, bool jetteSouris) noexcept
{
    TMessagesRetenus r;
    MSG m;
    // A range that no posted message of ours falls in lets the quit request through the posted messages ahead.
    if (::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && Quitte(m, r))
        return r;
    for (int n = 0; n < EntreesMax && ::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT); ++n) {
        if (Quitte(m, r))
            return r;
        // The ranges the waits throw away (keyboard 0x0100 to 0x0109, mouse 0x0200 to 0x020A).
        const bool clavier = m.message >= WM_KEYFIRST && m.message <= 0x0109;
        const bool souris = m.message >= WM_MOUSEFIRST && m.message <= 0x020A;
        if ((clavier && jetteClavier) || (souris && jetteSouris))
            continue;
        Distribue(m);
    }
    // Painting validates what it paints; a window that leaves its area invalid only costs the bound.
    for (int n = 0; n < DessinsMax && ::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++n) {
        if (Quitte(m, r))
            return r;
        Distribue(m);
    }
    for (int n = 0; n < MinuteriesMax && ::PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++n) {
        // Also the one a timer's handler has just asked for.
        if (Quitte(m, r))
            return r;
        Distribue(m);
    }
    return r;
}
