#pragma once
// Keeps Winsock started for whoever holds one, so no program needs its own ceremony. Winsock is started once
// for the whole process and left to the process's end: a start per socket cost more than the socket itself
// under a console of thousands of servers.
#include <cstdint>

class TUsageWinsock
{
  public:
    TUsageWinsock() noexcept;
    TUsageWinsock(const TUsageWinsock &) = delete;
    TUsageWinsock &operator=(const TUsageWinsock &) = delete;

    // 0, or the error of WSAStartup.
    [[nodiscard]] uint32_t Erreur() const noexcept { return ErreurDemarrage; }

  private:
    uint32_t ErreurDemarrage = 0;
};
