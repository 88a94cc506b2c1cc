#include "protocol/AttendCondition.h"

#include "common/CodesResultat.h"
#include "common/Ticks.h"

#include <windows.h>

namespace {
// Longest sleep between two looks at the condition when no message comes. Every event this program waits for
// arrives as a message, which ends the sleep at once; the bound only matters for a condition changed by another
// thread. Waking every millisecond instead costs about 5% of a core under Wine for nothing.
constexpr uint32_t PasAttenteMax = 50;

bool Filtre(UINT message, uint32_t filtres) noexcept
{
    if ((filtres & FiltreAttente::Clavier) != 0 && message >= WM_KEYFIRST && message <= 0x0109)
        return true;
    return (filtres & FiltreAttente::Souris) != 0 && message >= WM_MOUSEFIRST && message <= 0x020A;
}

// Takes the next queued message, if any, and dispatches it unless filtered. False when the queue was empty or a
// quit request came; `quitter` tells which (the request is posted again: the program's own loop must still see it).
bool TraiteMessageSuivant(uint32_t filtres, bool &quitter)
{
    quitter = false;
    MSG m;
    if (!::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (m.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(m.wParam));
        quitter = true;
        return false;
    }
    if (!Filtre(m.message, filtres)) {
        ::TranslateMessage(&m);
        ::DispatchMessageA(&m);
    }
    return true;
}
} // namespace

uint32_t AttendCondition(uint32_t delai, uint32_t filtres, const std::function<bool()> &condition)
{
    const uint32_t debut = ::GetTickCount();
    for (;;) {
        if (condition && condition())
            return Code::Succes;
        bool quitter = false;
        while (TraiteMessageSuivant(filtres, quitter)) {
            if (condition && condition())
                return Code::Succes;
        }
        if (quitter)
            return Code::Quitter;
        uint32_t pas = PasAttenteMax;
        if (delai != AttenteIllimitee) {
            const uint32_t ecoule = EcartTicks(debut, ::GetTickCount());
            if (ecoule > delai)
                return Code::DelaiDepasse;
            // Wake just past the time-out rather than up to a whole step late.
            if (delai - ecoule < pas)
                pas = delai - ecoule + 1;
        }
        // Instead of sleeping blindly: wake at once when a message or input arrives.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, pas, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool TraiteMessagesEnAttente()
{
    bool quitter = false;
    while (TraiteMessageSuivant(0, quitter)) {
    }
    return !quitter;
}
