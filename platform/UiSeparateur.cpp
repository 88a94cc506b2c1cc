#include "platform/UiSeparateur.h"

#include <windowsx.h>

uint32_t TUiSeparateur::Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur,
                             TDeplacement surDeplacement, void *proprietaire) noexcept
{
    SurDeplacement = surDeplacement;
    Proprietaire = proprietaire;
    return CreeFenetre("VeSeparateur", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, "", x, y, largeur, hauteur, parent,
                       id);
}

LRESULT TUiSeparateur::GereMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
        return TRUE;
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(Handle(), &p);
        DepartEcran = p.y;
        Glisse = true;
        ::SetCapture(Handle());
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (Glisse) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ClientToScreen(Handle(), &p);
            const int deplacement = p.y - DepartEcran;
            if (deplacement != 0 && SurDeplacement) {
                // The owner moves the bar with the layout, so measure the next move from here.
                DepartEcran = p.y;
                SurDeplacement(Proprietaire, deplacement);
            }
            if (message == WM_LBUTTONUP) {
                Glisse = false;
                ::ReleaseCapture();
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        Glisse = false;
        return 0;
    default:
        return TUiFenetre::GereMessage(message, wParam, lParam);
    }
}
