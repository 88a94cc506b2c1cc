#include "platform/UiApplication.h"

#include "platform/MessagesRetenus.h"

#include <windows.h>
#include <commctrl.h>

uint32_t TUiApplication::Initialise() noexcept
{
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
    if (!::InitCommonControlsEx(&icc)) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    return 0;
}

int TUiApplication::Execute() noexcept
{
    MSG msg{};
    // Since when the queue has not been seen empty: past a while, input, painting, timers and the quit request,
    // which Windows holds back behind posted messages, are taken by hand.
    DWORD depuis = ::GetTickCount();
    for (;;) {
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            depuis = ::GetTickCount();
            if (::MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_FAILED)
                ::Sleep(10); // cannot happen without handles; never spin
            continue;
        }
        if (msg.message == WM_QUIT)
            return static_cast<int>(msg.wParam);
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        if (::GetTickCount() - depuis >= PeriodeMessagesRetenusMs) {
            const TMessagesRetenus retenus = TraiteMessagesRetenus();
            if (retenus.Quitter)
                return retenus.CodeSortie;
            depuis = ::GetTickCount();
        }
    }
}
