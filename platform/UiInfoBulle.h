#pragma once
// A tooltip over a control whose text depends on the point under the mouse: the control's owner tells where the mouse
// is (from the WM_SETCURSOR the control passes up), the tooltip's area and text change when the point enters another
// zone, and the move is relayed to the tooltip, which shows and hides itself. When what lies under a resting mouse may
// have changed (the control scrolled, a column's width, new data), the owner asks it to look again. The control is not
// subclassed: under Wine every message of a subclassed control pays for the lookup of its subclass, and a list of
// 10 000 rows takes many. Owns the tooltip window.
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
    // The mouse moved to that point of the control's client area: the tooltip follows.
    void Suit(POINT point) noexcept;
    // The mouse has not moved but what lies under it may have: the zone and text of the point it rests on now, with
    // no move relayed (a tooltip shown takes the new text, a hidden one stays hidden).
    void Rafraichit() noexcept;

  private:
    // The zone under the point and its text given to the tooltip when they changed; false when the point is on none.
    bool Cherche(POINT point) noexcept;
    // No zone: the tooltip has nothing to show.
    void Efface() noexcept;
    void Applique(const RECT &zone) noexcept;

    HWND Controle = nullptr;
    HWND Bulle = nullptr;
    TRecherche Recherche = nullptr;
    void *Contexte = nullptr;
    RECT Zone{};
    std::string TexteCourant;
};
