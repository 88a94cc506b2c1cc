#pragma once
// The pace of restart attempts in an error episode and, when a limit is set, how many are made before giving up: a
// service that crashes right after every start is not helped by being restarted every 3 minutes for days.
#include <cstdint>

// Seconds into an episode past which its first attempt may start.
inline constexpr uint32_t PremierDelaiRedemarrage = 120;
// Seconds after an attempt before the next one; with a limit the wait doubles after each attempt, up to the maximum.
inline constexpr uint32_t DelaiEntreTentatives = 180;
inline constexpr uint32_t DelaiEntreTentativesMax = 3600;

// The wait after the faites-th attempt of an episode (faites >= 1): 180 s without a limit; with one, 180, 360, 720,
// ... seconds, never more than 3600.
[[nodiscard]] uint32_t DelaiApresTentative(uint32_t faites, bool doublement) noexcept;

class TLimiteTentatives
{
  public:
    // maximum: attempts allowed per episode; 0 for no limit (the wait then stays 180 s).
    explicit TLimiteTentatives(uint32_t maximum = 0) noexcept : Maximum(maximum) {}

    // The count starts again: the episode ended, the row or the restart switch was unticked and ticked again.
    void Remet() noexcept;
    // An attempt was started; the wait before the next one, in seconds.
    [[nodiscard]] uint32_t Compte() noexcept;
    // No further attempt is allowed in this episode.
    [[nodiscard]] bool Epuisee() const noexcept { return Maximum != 0 && Faites >= Maximum; }
    // The server still fails once the last allowed attempt's result was collected: true the first time only, when
    // giving up is to be said.
    [[nodiscard]] bool Abandonne() noexcept;
    [[nodiscard]] bool Abandonnee() const noexcept { return Abandon; }
    [[nodiscard]] uint32_t Tentatives() const noexcept { return Faites; }
    [[nodiscard]] uint32_t Limite() const noexcept { return Maximum; }

  private:
    uint32_t Maximum;
    uint32_t Faites = 0;
    bool Abandon = false;
};
