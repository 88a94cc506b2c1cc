#include "platform/UiInfoBulle.h"

#include <commctrl.h>

namespace {
constexpr UINT_PTR IdOutil = 1;
constexpr UINT_PTR IdSousClasse = 0x46524953; // any number of ours
// Wide enough for a line of a date range and a count; longer lines wrap.
constexpr int LargeurMaxBulle = 420;

TOOLINFOA Outil(HWND controle, const RECT &zone, const char *texte) noexcept
{
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = controle;
    ti.uId = IdOutil;
    ti.rect = zone;
    ti.lpszText = const_cast<char *>(texte);
    return ti;
}
} // namespace

TUiInfoBulle::~TUiInfoBulle()
{
    Detruit();
}

uint32_t TUiInfoBulle::Cree(HWND controle, TRecherche recherche, void *contexte) noexcept
{
    Detruit();
    Bulle = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, controle, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
    if (!Bulle) {
        const DWORD erreur = ::GetLastError();
        return erreur != 0 ? erreur : ERROR_INVALID_WINDOW_HANDLE;
    }
    Controle = controle;
    Recherche = recherche;
    Contexte = contexte;
    Zone = RECT{};
    TexteCourant.clear();
    TOOLINFOA ti = Outil(Controle, Zone, "");
    ::SendMessageA(Bulle, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    ::SendMessageA(Bulle, TTM_SETMAXTIPWIDTH, 0, LargeurMaxBulle);
    if (!::SetWindowSubclass(Controle, &TUiInfoBulle::Sous, IdSousClasse, reinterpret_cast<DWORD_PTR>(this))) {
        const DWORD erreur = ::GetLastError();
        Detruit();
        return erreur != 0 ? erreur : ERROR_INVALID_WINDOW_HANDLE;
    }
    SousClasse = true;
    return 0;
}

void TUiInfoBulle::Detruit() noexcept
{
    if (SousClasse && Controle && ::IsWindow(Controle))
        ::RemoveWindowSubclass(Controle, &TUiInfoBulle::Sous, IdSousClasse);
    SousClasse = false;
    if (Bulle && ::IsWindow(Bulle))
        ::DestroyWindow(Bulle);
    Bulle = nullptr;
    Controle = nullptr;
}

void TUiInfoBulle::Applique(const RECT &zone) noexcept
{
    Zone = zone;
    TOOLINFOA ti = Outil(Controle, Zone, TexteCourant.c_str());
    ::SendMessageA(Bulle, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
    ::SendMessageA(Bulle, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void TUiInfoBulle::Suit(POINT point) noexcept
{
    if (!Bulle || !Recherche)
        return;
    RECT zone{};
    std::string texte;
    bool trouve = false;
    try {
        trouve = Recherche(Contexte, point, zone, texte);
    } catch (...) {
        trouve = false;
    }
    if (!trouve) {
        if (!TexteCourant.empty() || !::IsRectEmpty(&Zone)) {
            TexteCourant.clear();
            Applique(RECT{});
        }
        return;
    }
    if (::EqualRect(&zone, &Zone) && texte == TexteCourant)
        return;
    TexteCourant = std::move(texte);
    Applique(zone);
}

LRESULT CALLBACK TUiInfoBulle::Sous(HWND h, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR donnees) noexcept
{
    if (message == WM_MOUSEMOVE) {
        auto *soi = reinterpret_cast<TUiInfoBulle *>(donnees);
        soi->Suit(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(h, &TUiInfoBulle::Sous, id);
        reinterpret_cast<TUiInfoBulle *>(donnees)->SousClasse = false;
    }
    return ::DefSubclassProc(h, message, wParam, lParam);
}
