#include "platform/UiBouton.h"

uint32_t TUiBouton::CreeAvecStyle(HWND parent, UINT_PTR id, const std::string &libelle, int x, int y, int largeur,
                                  int hauteur, DWORD style) noexcept
{
    Bouton = ::CreateWindowExA(0, "BUTTON", libelle.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, largeur,
                               hauteur, parent, reinterpret_cast<HMENU>(id), ::GetModuleHandleA(nullptr), nullptr);
    if (!Bouton) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    return 0;
}

uint32_t TUiBouton::Cree(HWND parent, UINT_PTR id, const std::string &libelle, int x, int y, int largeur,
                         int hauteur) noexcept
{
    return CreeAvecStyle(parent, id, libelle, x, y, largeur, hauteur, BS_PUSHBUTTON);
}

std::string TUiBouton::Libelle() const
{
    char tampon[256]{};
    const int n = ::GetWindowTextA(Bouton, tampon, sizeof tampon);
    return std::string(tampon, static_cast<size_t>(n > 0 ? n : 0));
}

uint32_t TUiCaseACocher::Cree(HWND parent, UINT_PTR id, const std::string &libelle, int x, int y, int largeur,
                              int hauteur) noexcept
{
    return CreeAvecStyle(parent, id, libelle, x, y, largeur, hauteur, BS_AUTOCHECKBOX);
}

bool TUiCaseACocher::Cochee() const noexcept
{
    return ::SendMessageA(Bouton, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TUiCaseACocher::DefinitCochee(bool cochee) noexcept
{
    ::SendMessageA(Bouton, BM_SETCHECK, cochee ? BST_CHECKED : BST_UNCHECKED, 0);
}
