#pragma once
// A horizontal splitter bar: dragging it tells the owner how far the bar moved, and the owner lays out again.
#include "platform/UiFenetre.h"

class TUiSeparateur : public TUiFenetre
{
  public:
    // Called with the vertical distance moved since the drag began (positive downwards).
    using TDeplacement = void (*)(void *proprietaire, int deplacement);

    ~TUiSeparateur() override { Detruit(); }
    // Vertical-resize cursor; 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur,
                                TDeplacement surDeplacement, void *proprietaire) noexcept;

  protected:
    LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    TDeplacement SurDeplacement = nullptr;
    void *Proprietaire = nullptr;
    bool Glisse = false;
    int DepartEcran = 0; // screen y where the drag began
};
