#include "platform/UiPanneau.h"

uint32_t TUiPanneau::Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept
{
    return CreeFenetre("VePanneau", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, "",
                       x, y, largeur, hauteur, parent, id);
}

LRESULT TUiPanneau::GereMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return ::SendMessageA(::GetParent(Handle()), message, wParam, lParam);
    default:
        return TUiFenetre::GereMessage(message, wParam, lParam);
    }
}
