#pragma once
// A status bar with text panels of fixed widths.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

class TUiBarreEtat
{
  public:
    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id) noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Barre; }

    // One panel per width, left to right.
    void DefinitPanneaux(std::initializer_list<int> largeurs) noexcept;
    void DefinitTexte(int panneau, const std::string &texte) noexcept;
    [[nodiscard]] std::string Texte(int panneau) const;
    // Lets the bar place itself at the bottom of its parent after a resize.
    void Replace() noexcept;

  private:
    HWND Barre = nullptr; // a child window: destroyed with its parent
};
