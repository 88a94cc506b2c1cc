#pragma once
// The general outage rule: when many of the monitored servers fail in the same cycle, the fault is most likely the
// console's own link (its network card, a switch, a firewall rule on port 5010), so the restarts the cycle decided
// are held instead of restarting a healthy service on the whole domain.
#include <cstdint>

// What a cycle saw at its end. A server whose restart thread still runs counts as failing: a restart in progress
// must never make a storm look smaller.
struct TBilanCycle
{
    uint32_t EnErreur = 0;   // X: failed in this cycle, or restarting
    uint32_t Surveilles = 0; // Y: recorded as checked in this cycle (asked, or passed by while restarting)
    friend bool operator==(const TBilanCycle &, const TBilanCycle &) = default;
};

// How a row ended its turn in a cycle.
enum class TIssueTour
{
    Reussite,
    Echec,              // its query failed, whatever the code
    RedemarrageEnCours, // passed by: its restart thread still runs
    Maintenance,        // not asked: under maintenance, left out of the count
};
void AjouteAuBilan(TBilanCycle &bilan, TIssueTour issue) noexcept;

enum class TChangementPanne
{
    Aucun,
    Suspension, // the hold begins with this cycle
    Reprise,    // the hold ends with this cycle, before the restarts it lets start
};

// At least this many failing servers before anything is held: two servers down are no outage of the console.
inline constexpr uint32_t PanneGeneraleMinServeurs = 3;

// X >= 3 and X >= P % of Y.
[[nodiscard]] bool EstPanneGenerale(const TBilanCycle &bilan, uint32_t seuilPourcent) noexcept;
// X over Y in %, rounded down; 0 when nothing was monitored.
[[nodiscard]] uint32_t PourcentageEnErreur(const TBilanCycle &bilan) noexcept;

class TPanneGenerale
{
  public:
    explicit TPanneGenerale(uint32_t seuilPourcent) noexcept : Seuil(seuilPourcent) {}

    // A cycle has ended: whether its restarts are held now, and whether that changed.
    [[nodiscard]] TChangementPanne Juge(const TBilanCycle &bilan) noexcept;
    [[nodiscard]] bool Suspendu() const noexcept { return Tenu; }
    [[nodiscard]] uint32_t SeuilPourcent() const noexcept { return Seuil; }

  private:
    uint32_t Seuil;
    bool Tenu = false;
};
