#pragma once
// Owns a GDI font for the controls of a window.
#include <windows.h>

#include <cstdint>

class TUiPolice
{
  public:
    TUiPolice() = default;
    ~TUiPolice()
    {
        if (Police)
            ::DeleteObject(Police);
    }
    TUiPolice(const TUiPolice &) = delete;
    TUiPolice &operator=(const TUiPolice &) = delete;

    // Negative height: character height in pixels, as a logical font wants it. 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(const char *nom, int hauteur) noexcept
    {
        Police = ::CreateFontA(hauteur, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, nom);
        return Police ? 0 : ERROR_INVALID_FUNCTION;
    }
    [[nodiscard]] HFONT Handle() const noexcept { return Police; }
    // Gives the font to a control and has it redraw.
    void Applique(HWND controle) const noexcept
    {
        if (Police && controle)
            ::SendMessageA(controle, WM_SETFONT, reinterpret_cast<WPARAM>(Police), TRUE);
    }

  private:
    HFONT Police = nullptr;
};
