#pragma once
// A status bar with text panels of fixed widths.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

class TUiBarreEtat
{
  public:
    // A bar of a fixed height, which its owner places; 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, int hauteur) noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Barre; }

    // One panel per width, left to right; the last one also takes whatever room is left on the right.
    void DefinitPanneaux(std::initializer_list<int> largeurs) noexcept;
    void DefinitTexte(int panneau, const std::string &texte) noexcept;
    [[nodiscard]] std::string Texte(int panneau) const;
    // Puts the bar along the bottom of a parent client area of that size.
    void Place(int largeurParent, int hauteurParent) noexcept;
    [[nodiscard]] int Hauteur() const noexcept { return HauteurBarre; }

  private:
    HWND Barre = nullptr; // a child window: destroyed with its parent
    int HauteurBarre = 0;
};
