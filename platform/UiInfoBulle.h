#pragma once
// A tooltip over a control whose text depends on the point under the mouse: the control's owner tells where the mouse
// is (from the WM_SETCURSOR the control passes up), the tooltip's area and text change when the point enters another
// zone, and the move is relayed to the tooltip, which shows and hides itself. The control is not subclassed: under Wine
// every message of a subclassed control pays for the lookup of its subclass, and a list of 10 000 rows takes many.
// Owns the tooltip window.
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

  private:
    void Applique(const RECT &zone) noexcept;

    HWND Controle = nullptr;
    HWND Bulle = nullptr;
    TRecherche Recherche = nullptr;
    void *Contexte = nullptr;
    RECT Zone{};
    std::string TexteCourant;
};
