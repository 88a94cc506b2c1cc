#include "app/ImagesEtat.h"

#include <initializer_list>

namespace {
// Selects a pen and a brush for the time of one drawing and gives the previous ones back.
class TOutils
{
  public:
    TOutils(HDC dc, COLORREF trait, int epaisseur, COLORREF remplissage) noexcept
        : Dc(dc), Stylo(::CreatePen(PS_SOLID, epaisseur, trait)), Pinceau(::CreateSolidBrush(remplissage))
    {
        AncienStylo = ::SelectObject(Dc, Stylo);
        AncienPinceau = ::SelectObject(Dc, Pinceau);
    }
    ~TOutils()
    {
        ::SelectObject(Dc, AncienStylo);
        ::SelectObject(Dc, AncienPinceau);
        ::DeleteObject(Stylo);
        ::DeleteObject(Pinceau);
    }
    TOutils(const TOutils &) = delete;
    TOutils &operator=(const TOutils &) = delete;

  private:
    HDC Dc;
    HPEN Stylo;
    HBRUSH Pinceau;
    HGDIOBJ AncienStylo = nullptr;
    HGDIOBJ AncienPinceau = nullptr;
};

void Trait(HDC dc, int x1, int y1, int x2, int y2) noexcept
{
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

void DessineVide(HDC, int, int) noexcept {}

void DessineInterrogation(HDC dc, int l, int h) noexcept
{
    // Drawn with lines, not a font, so that it looks the same whatever fonts are installed.
    TOutils outils(dc, RGB(0, 0, 0), 2, RGB(0, 0, 0));
    const int cx = l / 2;
    ::Arc(dc, cx - 4, 1, cx + 5, 9, cx - 4, 5, cx + 1, 9);
    Trait(dc, cx + 1, 8, cx, 9);
    Trait(dc, cx, 9, cx, 11);
    ::Rectangle(dc, cx - 1, h - 3, cx + 1, h - 1);
}

void DessineDisqueVert(HDC dc, int l, int h) noexcept
{
    TOutils outils(dc, RGB(0, 110, 0), 1, RGB(0, 190, 0));
    ::Ellipse(dc, 1, 1, l - 1, h - 1);
}

void DessineTriangleJaune(HDC dc, int l, int h) noexcept
{
    {
        TOutils outils(dc, RGB(120, 90, 0), 1, RGB(255, 210, 0));
        const POINT sommets[3] = {{l / 2, 1}, {l - 1, h - 2}, {0, h - 2}};
        ::Polygon(dc, sommets, 3);
    }
    TOutils outils(dc, RGB(0, 0, 0), 2, RGB(0, 0, 0));
    Trait(dc, l / 2, 5, l / 2, 10);
    Trait(dc, l / 2, 12, l / 2, 13);
}

void DessineDisqueRougeCroix(HDC dc, int l, int h) noexcept
{
    {
        TOutils outils(dc, RGB(140, 0, 0), 1, RGB(220, 0, 0));
        ::Ellipse(dc, 1, 1, l - 1, h - 1);
    }
    TOutils outils(dc, RGB(255, 255, 255), 2, RGB(255, 255, 255));
    Trait(dc, 5, 5, l - 6, h - 6);
    Trait(dc, l - 6, 5, 5, h - 6);
}

void DessineDisqueBleuPause(HDC dc, int l, int h) noexcept
{
    {
        TOutils outils(dc, RGB(0, 40, 140), 1, RGB(30, 90, 230));
        ::Ellipse(dc, 1, 1, l - 1, h - 1);
    }
    // Two bars: the server is paused on purpose, not failing.
    TOutils outils(dc, RGB(255, 255, 255), 1, RGB(255, 255, 255));
    ::Rectangle(dc, l / 2 - 3, 5, l / 2 - 1, h - 5);
    ::Rectangle(dc, l / 2 + 1, 5, l / 2 + 3, h - 5);
}
} // namespace

uint32_t CreeImagesEtat(TUiImageList &images) noexcept
{
    if (const uint32_t code = images.Cree(16, 16))
        return code;
    for (const TUiImageList::TDessin dessin :
         {&DessineVide, &DessineInterrogation, &DessineDisqueVert, &DessineTriangleJaune, &DessineDisqueRougeCroix,
          &DessineDisqueBleuPause})
        if (const uint32_t code = images.Ajoute(dessin))
            return code;
    return 0;
}
