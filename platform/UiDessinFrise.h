#pragma once
// Paints a timeline strip into a cell of a list: one rectangle per bucket, in the colour of its state. Owns its
// brushes.
#include <windows.h>

#include <cstdint>
#include <vector>

class TUiDessinFrise
{
  public:
    // The colours, by state number: 0 nothing seen, 1 success, 2 maintenance, 3 failure, 4 restart.
    static constexpr int NombreCouleurs = 5;
    static constexpr COLORREF Couleurs[NombreCouleurs] = {RGB(200, 200, 200), RGB(0, 170, 0), RGB(30, 90, 230),
                                                          RGB(220, 0, 0), RGB(255, 140, 0)};

    TUiDessinFrise() = default;
    ~TUiDessinFrise();
    TUiDessinFrise(const TUiDessinFrise &) = delete;
    TUiDessinFrise &operator=(const TUiDessinFrise &) = delete;

    // 0 or the Windows error.
    [[nodiscard]] uint32_t Cree() noexcept;
    // The cell's background, then the buckets side by side across it (oldest at the left), a pixel of margin above
    // and below; each bucket gets its share of the width, so that the strip fills the cell exactly.
    void Dessine(HDC dc, const RECT &cellule, const std::vector<uint8_t> &etats) const noexcept;
    // Where bucket `seau` of `nbSeaux` stands in the cell, for hit tests: [gauche, droite).
    [[nodiscard]] static std::pair<int, int> Bornes(const RECT &cellule, uint32_t seau, uint32_t nbSeaux) noexcept;
    // The bucket under x, or -1.
    [[nodiscard]] static int SeauA(const RECT &cellule, int x, uint32_t nbSeaux) noexcept;
    // The width the buckets share in a cell: a pixel of margin at each end.
    [[nodiscard]] static int LargeurUtile(const RECT &cellule) noexcept;

  private:
    HBRUSH Pinceaux[NombreCouleurs]{};
};
