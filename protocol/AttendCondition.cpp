#include "protocol/AttendCondition.h"

#include "common/CodesResultat.h"
#include "common/Ticks.h"

#include <windows.h>

namespace
{
bool Filtre(UINT message, uint32_t filtres) noexcept
{
    if ((filtres & FiltreAttente::Clavier) != 0 && message >= WM_KEYFIRST && message <= 0x0109)
        return true;
    return (filtres & FiltreAttente::Souris) != 0 && message >= WM_MOUSEFIRST && message <= 0x020A;
}
} // namespace

uint32_t AttendCondition(uint32_t delai, uint32_t filtres, const std::function<bool()> &condition)
{
    const uint32_t debut = ::GetTickCount();
    for (;;)
    {
        if (condition && condition())
            return Code::Succes;
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        {
            if (m.message == WM_QUIT)
            {
                // The program's own loop must still see it.
                ::PostQuitMessage(static_cast<int>(m.wParam));
                return Code::Quitter;
            }
            if (Filtre(m.message, filtres))
                continue;
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
            if (condition && condition())
                return Code::Succes;
        }
        if (delai != AttenteIllimitee && EcartTicks(debut, ::GetTickCount()) > delai)
            return Code::DelaiDepasse;
        // Instead of sleeping blindly: wake at once when a message or input arrives, at the latest after 1 ms.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}
