#pragma once
// Keeps Winsock started while it lives: every socket user holds one, so no program needs its own ceremony.
// Winsock counts the starts itself; each successful one is matched by one cleanup.
#include <cstdint>

class TUsageWinsock
{
  public:
    TUsageWinsock() noexcept;
    ~TUsageWinsock();
    TUsageWinsock(const TUsageWinsock &) = delete;
    TUsageWinsock &operator=(const TUsageWinsock &) = delete;

    // 0, or the error of WSAStartup.
    [[nodiscard]] uint32_t Erreur() const noexcept { return ErreurDemarrage; }

  private:
    uint32_t ErreurDemarrage = 0;
};
