#pragma once
// Push buttons and check boxes; their clicks reach the parent as WM_COMMAND / BN_CLICKED with their id.
#include <windows.h>

#include <cstdint>
#include <string>

class TUiBouton
{
  public:
    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, const std::string &libelle, int x, int y, int largeur,
                                int hauteur) noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Bouton; }
    [[nodiscard]] std::string Libelle() const;

  protected:
    [[nodiscard]] uint32_t CreeAvecStyle(HWND parent, UINT_PTR id, const std::string &libelle, int x, int y,
                                         int largeur, int hauteur, DWORD style) noexcept;
    HWND Bouton = nullptr; // a child window: destroyed with its parent
};

class TUiCaseACocher : public TUiBouton
{
  public:
    // Unticked; the control ticks itself when clicked. 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, const std::string &libelle, int x, int y, int largeur,
                                int hauteur) noexcept;
    [[nodiscard]] bool Cochee() const noexcept;
    // Sends no click notification.
    void DefinitCochee(bool cochee) noexcept;
};
