#pragma once
// An icon the program draws itself, owned: destroyed with its owner.
#include <windows.h>

#include <cstdint>

class TUiIcone
{
  public:
    TUiIcone() = default;
    ~TUiIcone() { Libere(); }
    TUiIcone(const TUiIcone &) = delete;
    TUiIcone &operator=(const TUiIcone &) = delete;
    TUiIcone(TUiIcone &&autre) noexcept : Icone(autre.Icone) { autre.Icone = nullptr; }
    TUiIcone &operator=(TUiIcone &&autre) noexcept;

    // A filled disc of that colour with a 1-pixel darker rim, on a transparent square of taille pixels; hard
    // edges, so that it reads the same at every size and on every background. Replaces what was held.
    // 0 or the Windows error code.
    [[nodiscard]] uint32_t CreeDisque(COLORREF couleur, int taille) noexcept;
    [[nodiscard]] HICON Handle() const noexcept { return Icone; }
    void Libere() noexcept;

  private:
    HICON Icone = nullptr;
};
