#include "platform/UiBarreEtat.h"

#include <commctrl.h>

#include <vector>

uint32_t TUiBarreEtat::Cree(HWND parent, UINT_PTR id) noexcept
{
    Barre = ::CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(id), ::GetModuleHandleA(nullptr), nullptr);
    if (!Barre)
    {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    return 0;
}

void TUiBarreEtat::DefinitPanneaux(std::initializer_list<int> largeurs) noexcept
{
    // The control wants the right edge of each panel.
    int bords[16]{};
    int n = 0;
    int bord = 0;
    for (const int largeur : largeurs)
    {
        if (n == 16)
            break;
        bord += largeur;
        bords[n++] = bord;
    }
    ::SendMessageA(Barre, SB_SETPARTS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(bords));
}

void TUiBarreEtat::DefinitTexte(int panneau, const std::string &texte) noexcept
{
    ::SendMessageA(Barre, SB_SETTEXTA, static_cast<WPARAM>(panneau), reinterpret_cast<LPARAM>(texte.c_str()));
}

std::string TUiBarreEtat::Texte(int panneau) const
{
    const LRESULT r = ::SendMessageA(Barre, SB_GETTEXTLENGTHA, static_cast<WPARAM>(panneau), 0);
    const size_t longueur = LOWORD(r);
    std::vector<char> tampon(longueur + 1, '\0');
    ::SendMessageA(Barre, SB_GETTEXTA, static_cast<WPARAM>(panneau), reinterpret_cast<LPARAM>(tampon.data()));
    return std::string(tampon.data());
}

void TUiBarreEtat::Replace() noexcept
{
    ::SendMessageA(Barre, WM_SIZE, 0, 0);
}
