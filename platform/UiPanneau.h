#pragma once
// A borderless panel holding other controls; what they notify goes on to the panel's parent, so the main
// window handles every control in one place.
#include "platform/UiFenetre.h"

class TUiPanneau : public TUiFenetre
{
  public:
    ~TUiPanneau() override { Detruit(); }
    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept;

  protected:
    LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
