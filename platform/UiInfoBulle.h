#pragma once
// A tooltip over a control whose text depends on the point under the mouse: the control is subclassed to follow the
// mouse, and the tooltip's area and text change when the point enters another zone. Owns the tooltip window and the
// subclass.
#include <windows.h>

#include <cstdint>
#include <string>

class TUiInfoBulle
{
  public:
    // For a point of the control's client area: the zone it falls in and that zone's text (ANSI); false when no
    // tooltip belongs there.
    using TRecherche = bool (*)(void *contexte, POINT point, RECT &zone, std::string &texte);

    TUiInfoBulle() = default;
    ~TUiInfoBulle();
    TUiInfoBulle(const TUiInfoBulle &) = delete;
    TUiInfoBulle &operator=(const TUiInfoBulle &) = delete;

    // 0 or the Windows error.
    [[nodiscard]] uint32_t Cree(HWND controle, TRecherche recherche, void *contexte) noexcept;
    void Detruit() noexcept;
    [[nodiscard]] HWND Handle() const noexcept { return Bulle; }
    // What the tooltip shows now (empty when the mouse is over no zone).
    [[nodiscard]] const std::string &Texte() const noexcept { return TexteCourant; }
    // The mouse is at that point of the control: the tooltip follows (what the subclass does on each move).
    void Suit(POINT point) noexcept;

  private:
    static LRESULT CALLBACK Sous(HWND h, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR donnees) noexcept;
    void Applique(const RECT &zone) noexcept;

    HWND Controle = nullptr;
    HWND Bulle = nullptr;
    bool SousClasse = false;
    TRecherche Recherche = nullptr;
    void *Contexte = nullptr;
    RECT Zone{};
    std::string TexteCourant;
};
