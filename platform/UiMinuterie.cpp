#include "platform/UiMinuterie.h"

uint32_t TUiMinuterie::Demarre(HWND fenetre, UINT_PTR id, UINT intervalleMs) noexcept
{
    Arrete();
    if (!::SetTimer(fenetre, id, intervalleMs, nullptr)) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    Fenetre = fenetre;
    Id = id;
    IntervalleMs = intervalleMs;
    return 0;
}

void TUiMinuterie::Arrete() noexcept
{
    // KillTimer fails harmlessly when the window is already gone (its timers went with it).
    if (Fenetre && ::IsWindow(Fenetre))
        ::KillTimer(Fenetre, Id);
    Fenetre = nullptr;
}
