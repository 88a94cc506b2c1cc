#pragma once
// A periodic timer that posts WM_TIMER with its id to its window.
#include <windows.h>

#include <cstdint>

class TUiMinuterie
{
  public:
    TUiMinuterie() = default;
    ~TUiMinuterie() { Arrete(); }
    TUiMinuterie(const TUiMinuterie &) = delete;
    TUiMinuterie &operator=(const TUiMinuterie &) = delete;

    // 0 or the Windows error code.
    [[nodiscard]] uint32_t Demarre(HWND fenetre, UINT_PTR id, UINT intervalleMs) noexcept;
    void Arrete() noexcept;
    [[nodiscard]] bool Actif() const noexcept { return Fenetre != nullptr; }
    [[nodiscard]] UINT Intervalle() const noexcept { return IntervalleMs; }

  private:
    HWND Fenetre = nullptr;
    UINT_PTR Id = 0;
    UINT IntervalleMs = 0;
};
