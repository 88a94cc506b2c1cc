#pragma once
// A multi-line text pane with both scroll bars and no word wrap, which the program appends lines to.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TUiMemo
{
  public:
    // The pane never holds more characters than this: a mass outage journals thousands of lines.
    static constexpr size_t LimiteCaracteres = 512000;
    // What stays once the oldest lines have gone: removing them costs an edit control dearly, so it happens
    // about once per quarter of the limit, not at every append.
    static constexpr size_t ResteApresCoupe = LimiteCaracteres / 4 * 3;

    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Memo; }

    // Appends the line as the new last line and shows it.
    void AjouteLigne(const std::string &ligne) noexcept;
    // Appends the lines, in order, as the new last lines in one update of the pane, and shows the last one. When
    // the pane would go past LimiteCaracteres its oldest whole lines go first, down to ResteApresCoupe with the
    // new ones; a block larger than that keeps only its own newest whole lines.
    void AjouteLignes(std::span<const std::string> lignes) noexcept;
    [[nodiscard]] std::string Texte() const;
    // The lines, each without its line break.
    [[nodiscard]] std::vector<std::string> Lignes() const;

  private:
    [[nodiscard]] size_t Longueur() const noexcept;
    // The first line start at or after this character, or the length of the text.
    [[nodiscard]] size_t DebutLigneDepuis(size_t position) const noexcept;
    void Remplace(size_t debut, size_t fin, const char *texte) noexcept;

    HWND Memo = nullptr; // a child window: destroyed with its parent
};
