#pragma once
// A multi-line text pane with both scroll bars and no word wrap, which the program appends lines to.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TUiMemo
{
  public:
    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Memo; }

    // Appends the line as the new last line and shows it.
    void AjouteLigne(const std::string &ligne) noexcept;
    [[nodiscard]] std::string Texte() const;
    // The lines, each without its line break.
    [[nodiscard]] std::vector<std::string> Lignes() const;

  private:
    HWND Memo = nullptr; // a child window: destroyed with its parent
};
