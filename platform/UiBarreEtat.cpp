#include "platform/UiBarreEtat.h"

#include <commctrl.h>

#include <vector>

uint32_t TUiBarreEtat::Cree(HWND parent, UINT_PTR id, int hauteur) noexcept
{
    HauteurBarre = hauteur;
    // The control would otherwise size itself from its font.
    Barre = ::CreateWindowExA(0, STATUSCLASSNAMEA, "",
                              WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 0,
                              hauteur, parent, reinterpret_cast<HMENU>(id), ::GetModuleHandleA(nullptr), nullptr);
    if (!Barre) {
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
    for (const int largeur : largeurs) {
        if (n == 16)
            break;
        bord += largeur;
        bords[n++] = bord;
    }
    if (n > 0)
        bords[n - 1] = -1;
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

void TUiBarreEtat::Place(int largeurParent, int hauteurParent) noexcept
{
    ::MoveWindow(Barre, 0, hauteurParent - HauteurBarre, largeurParent, HauteurBarre, TRUE);
}
