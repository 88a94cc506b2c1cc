#include "protocol/AttendCondition.h"

#include "common/CodesResultat.h"
#include "common/Ticks.h"
#include "platform/MessagesRetenus.h"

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

thread_local uint32_t FileVide = 0;

// One pass: messages are taken and dispatched (unless filtered) until the queue is empty, the condition holds, or
// dureeMaxMs have passed.
TPasseMessages Passe(uint32_t dureeMaxMs, uint32_t filtres, const std::function<bool()> &condition, bool &vraie)
{
    TPasseMessages passe;
    vraie = false;
    const uint32_t debut = ::GetTickCount();
    for (;;) {
        MSG m;
        if (!::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            FileVide = ::GetTickCount();
            break;
        }
        if (m.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(m.wParam));
            passe.Quitter = true;
            break;
        }
        if (!Filtre(m.message, filtres)) {
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
        }
        if (condition && condition()) {
            vraie = true;
            break;
        }
        if (EcartTicks(debut, ::GetTickCount()) >= dureeMaxMs) {
            passe.Coupee = true;
            // The queue never emptied during the pass: what Windows holds back behind posted messages (input,
            // painting, timers, the quit request) is taken now, so that neither the window nor a close waits for
            // the flood to end.
            const TMessagesRetenus retenus = TraiteMessagesRetenus((filtres & FiltreAttente::Clavier) != 0,
                                                                   (filtres & FiltreAttente::Souris) != 0);
            if (retenus.Quitter) {
                ::PostQuitMessage(retenus.CodeSortie);
                passe.Quitter = true;
            }
            break;
        }
    }
    passe.Instant = ::GetTickCount();
    return passe;
}
} // namespace

uint32_t AttendCondition(uint32_t delai, uint32_t filtres, const std::function<bool()> &condition,
                         const std::function<bool()> &sesMessages)
{
    const uint32_t debut = ::GetTickCount();
    for (;;) {
        if (condition && condition())
            return Code::Succes;
        bool vraie = false;
        const TPasseMessages passe = Passe(DureePasseMessagesMs, filtres, condition, vraie);
        if (vraie)
            return Code::Succes;
        if (passe.Quitter)
            return Code::Quitter;
        if (passe.Coupee && sesMessages) {
            if (!sesMessages())
                return Code::Quitter;
            if (condition && condition())
                return Code::Succes;
        }
        uint32_t pas = PasAttenteMax;
        if (delai != AttenteIllimitee) {
            const uint32_t ecoule = EcartTicks(debut, ::GetTickCount());
            if (ecoule > delai)
                return Code::DelaiDepasse;
            // Wake just past the time-out rather than up to a whole step late.
            if (delai - ecoule < pas)
                pas = delai - ecoule + 1;
        }
        if (passe.Coupee)
            continue; // messages are still waiting: no sleep
        // Instead of sleeping blindly: wake at once when a message or input arrives.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, pas, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

TPasseMessages TraiteMessagesEnAttente(uint32_t dureeMaxMs)
{
    bool vraie = false;
    return Passe(dureeMaxMs, 0, {}, vraie);
}

uint32_t InstantFileVide() noexcept
{
    return FileVide;
}

bool TraiteMessagesDe(const TSourceMessages &source, uint32_t nombre, const std::function<bool()> &condition)
{
    for (uint32_t n = 0; n < nombre && source.Fenetre; ++n) {
        MSG m;
        if (!::PeekMessageA(&m, source.Fenetre, source.Premier, source.Dernier, PM_REMOVE))
            return true;
        // A quit request is handed out whatever the filter asks for.
        if (m.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        ::TranslateMessage(&m);
        ::DispatchMessageA(&m);
        if (condition && condition())
            return true;
    }
    return true;
}
