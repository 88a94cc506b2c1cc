#include "platform/UiImageList.h"

TUiImageList::~TUiImageList()
{
    (void)Libere();
}

bool TUiImageList::Libere() noexcept
{
    if (!Liste)
        return false;
    const bool detruite = ::ImageList_Destroy(Liste) != FALSE;
    Liste = nullptr;
    return detruite;
}

uint32_t TUiImageList::Cree(int largeur, int hauteur) noexcept
{
    Largeur = largeur;
    Hauteur = hauteur;
    Liste = ::ImageList_Create(largeur, hauteur, ILC_COLOR24 | ILC_MASK, 5, 1);
    if (!Liste) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

uint32_t TUiImageList::Ajoute(TDessin dessin) noexcept
{
    const HDC ecran = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(ecran);
    const HBITMAP image = ::CreateCompatibleBitmap(ecran, Largeur, Hauteur);
    ::ReleaseDC(nullptr, ecran);
    if (!dc || !image) {
        if (image)
            ::DeleteObject(image);
        if (dc)
            ::DeleteDC(dc);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const HGDIOBJ ancienne = ::SelectObject(dc, image);
    const HBRUSH fond = ::CreateSolidBrush(CouleurTransparente);
    const RECT r{0, 0, Largeur, Hauteur};
    ::FillRect(dc, &r, fond);
    ::DeleteObject(fond);
    dessin(dc, Largeur, Hauteur);
    ::SelectObject(dc, ancienne);
    ::DeleteDC(dc);
    const int index = ::ImageList_AddMasked(Liste, image, CouleurTransparente);
    ::DeleteObject(image);
    return index < 0 ? ERROR_NOT_ENOUGH_MEMORY : 0;
}

int TUiImageList::Nombre() const noexcept
{
    return Liste ? ::ImageList_GetImageCount(Liste) : 0;
}
