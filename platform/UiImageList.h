#pragma once
// An image list of small pictures drawn by the program itself.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

class TUiImageList
{
  public:
    // Draws one picture on a largeur x hauteur bitmap whose background is CouleurTransparente.
    using TDessin = void (*)(HDC dc, int largeur, int hauteur);
    // Pixels of this colour are transparent.
    static constexpr COLORREF CouleurTransparente = RGB(255, 0, 255);

    TUiImageList() = default;
    ~TUiImageList();
    TUiImageList(const TUiImageList &) = delete;
    TUiImageList &operator=(const TUiImageList &) = delete;

    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(int largeur, int hauteur) noexcept;
    // Appends one picture; 0 or the Windows error code.
    [[nodiscard]] uint32_t Ajoute(TDessin dessin) noexcept;
    [[nodiscard]] HIMAGELIST Handle() const noexcept { return Liste; }
    [[nodiscard]] int Nombre() const noexcept;
    // Destroys the list now; true when Windows still knew it (nobody else destroyed it behind its owner's back).
    bool Libere() noexcept;

  private:
    HIMAGELIST Liste = nullptr;
    int Largeur = 0;
    int Hauteur = 0;
};
