#include "platform/UiInfoBulle.h"

#include <commctrl.h>

namespace {
constexpr UINT_PTR IdOutil = 1;
// Wide enough for a line of a date range and a count; longer lines wrap.
constexpr int LargeurMaxBulle = 420;

TOOLINFOA Outil(HWND controle, const RECT &zone, const char *texte) noexcept
{
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = 0;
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
    return 0;
}

void TUiInfoBulle::Detruit() noexcept
{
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

void TUiInfoBulle::Efface() noexcept
{
    if (!TexteCourant.empty() || !::IsRectEmpty(&Zone)) {
        TexteCourant.clear();
        Applique(RECT{});
    }
}

bool TUiInfoBulle::Cherche(POINT point) noexcept
{
    RECT zone{};
    std::string texte;
    bool trouve = false;
    try {
        trouve = Recherche(Contexte, point, zone, texte);
    } catch (...) {
        trouve = false;
    }
    if (!trouve) {
        Efface();
        return false;
    }
    if (!::EqualRect(&zone, &Zone) || texte != TexteCourant) {
        TexteCourant = std::move(texte);
        Applique(zone);
    }
    return true;
}

void TUiInfoBulle::Suit(POINT point) noexcept
{
    if (!Bulle || !Recherche || !Cherche(point))
        return;
    // The tooltip keeps its own delays: it learns of the move as if it had seen it.
    MSG m{};
    m.hwnd = Controle;
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    m.time = static_cast<DWORD>(::GetMessageTime());
    ::GetCursorPos(&m.pt);
    ::SendMessageA(Bulle, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

void TUiInfoBulle::Rafraichit() noexcept
{
    if (!Bulle || !Recherche)
        return;
    POINT point{};
    RECT client{};
    const bool dedans = ::GetCursorPos(&point) && ::ScreenToClient(Controle, &point) &&
                        ::GetClientRect(Controle, &client) && ::PtInRect(&client, point);
    if (dedans)
        (void)Cherche(point);
    else
        Efface();
}
