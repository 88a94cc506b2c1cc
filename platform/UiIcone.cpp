#include "platform/UiIcone.h"

#include <vector>

namespace {
// What the bitmaps of an icon under construction hold; deleted on every path.
struct TBitmapsIcone
{
    HBITMAP Couleur = nullptr;
    HBITMAP Masque = nullptr;
    ~TBitmapsIcone()
    {
        if (Couleur)
            ::DeleteObject(Couleur);
        if (Masque)
            ::DeleteObject(Masque);
    }
};

// The rim: two thirds of each component, dark enough to outline the disc on a background of the same hue.
BYTE Assombrit(BYTE composante) noexcept
{
    return static_cast<BYTE>(composante * 2 / 3);
}
} // namespace

TUiIcone &TUiIcone::operator=(TUiIcone &&autre) noexcept
{
    if (this != &autre) {
        Libere();
        Icone = autre.Icone;
        autre.Icone = nullptr;
    }
    return *this;
}

void TUiIcone::Libere() noexcept
{
    if (Icone)
        ::DestroyIcon(Icone);
    Icone = nullptr;
}

uint32_t TUiIcone::CreeDisque(COLORREF couleur, int taille) noexcept
{
    if (taille <= 0 || taille > 256)
        return ERROR_INVALID_PARAMETER;
    Libere();
    const auto cote = static_cast<size_t>(taille);

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = taille;
    bi.bmiHeader.biHeight = -taille; // top-down: row 0 is the top
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    TBitmapsIcone bitmaps;
    void *bits = nullptr;
    bitmaps.Couleur = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmaps.Couleur || !bits) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_NOT_ENOUGH_MEMORY;
    }

    // A monochrome bitmap's rows are padded to 16 bits; 1 = transparent.
    const size_t octetsLigne = (cote + 15) / 16 * 2;
    std::vector<BYTE> masque;
    try {
        masque.assign(octetsLigne * cote, 0xFF);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }

    const BYTE r = GetRValue(couleur), g = GetGValue(couleur), b = GetBValue(couleur);
    const DWORD plein = 0xFF000000u | static_cast<DWORD>(r) << 16 | static_cast<DWORD>(g) << 8 | b;
    const DWORD bord =
        0xFF000000u | static_cast<DWORD>(Assombrit(r)) << 16 | static_cast<DWORD>(Assombrit(g)) << 8 | Assombrit(b);
    // Distances in half pixels from the centre of the square to each pixel's centre, squared, so that every
    // size, odd or even, stays integral and symmetric.
    const long long rayon = taille;         // the disc touches the square's sides
    const long long interieur = taille - 2; // one pixel less: what is not rim
    auto *pixels = static_cast<DWORD *>(bits);
    for (int y = 0; y < taille; ++y) {
        for (int x = 0; x < taille; ++x) {
            const long long dx = 2LL * x + 1 - taille, dy = 2LL * y + 1 - taille;
            const long long d2 = dx * dx + dy * dy;
            DWORD pixel = 0;
            if (d2 <= rayon * rayon) {
                pixel = d2 <= interieur * interieur ? plein : bord;
                masque[static_cast<size_t>(y) * octetsLigne + static_cast<size_t>(x) / 8] &=
                    static_cast<BYTE>(~(0x80u >> (x % 8)));
            }
            pixels[static_cast<size_t>(y) * cote + static_cast<size_t>(x)] = pixel;
        }
    }
    ::GdiFlush();

    bitmaps.Masque = ::CreateBitmap(taille, taille, 1, 1, masque.data());
    if (!bitmaps.Masque) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_NOT_ENOUGH_MEMORY;
    }
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = bitmaps.Couleur;
    ii.hbmMask = bitmaps.Masque;
    // The icon takes copies: the bitmaps are ours to delete either way.
    Icone = ::CreateIconIndirect(&ii);
    if (!Icone) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}
