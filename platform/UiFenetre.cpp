#include "platform/UiFenetre.h"

TUiFenetre::~TUiFenetre()
{
    Detruit();
}

void TUiFenetre::Detruit() noexcept
{
    if (Fenetre)
        ::DestroyWindow(Fenetre);
}

uint32_t TUiFenetre::CreeFenetre(const char *classe, DWORD style, DWORD styleEtendu, const char *titre, int x, int y,
                                 int largeur, int hauteur, HWND parent, UINT_PTR id) noexcept
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    if (!::GetClassInfoExA(instance, classe, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TUiFenetre::ProcedureFenetre;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = classe;
        wc.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(1));
        if (!::RegisterClassExA(&wc)) {
            const DWORD err = ::GetLastError();
            if (err != ERROR_CLASS_ALREADY_EXISTS)
                return err != 0 ? err : ERROR_INVALID_FUNCTION;
        }
    }
    const HWND h = ::CreateWindowExA(styleEtendu, classe, titre, style, x, y, largeur, hauteur, parent,
                                     reinterpret_cast<HMENU>(id), instance, this);
    if (!h) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    return 0;
}

LRESULT TUiFenetre::GereMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(Fenetre, message, wParam, lParam);
}

LRESULT CALLBACK TUiFenetre::ProcedureFenetre(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TUiFenetre *soi = nullptr;
    if (message == WM_NCCREATE) {
        const auto *cs = reinterpret_cast<const CREATESTRUCTA *>(lParam);
        soi = static_cast<TUiFenetre *>(cs->lpCreateParams);
        soi->Fenetre = hwnd;
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(soi));
    } else {
        soi = reinterpret_cast<TUiFenetre *>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!soi)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    const LRESULT r = soi->GereMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The object may outlive its window: forget the handle so nothing reaches a dead window.
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        soi->Fenetre = nullptr;
    }
    return r;
}
