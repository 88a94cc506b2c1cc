#pragma once
// The console's state at a glance, for its taskbar button and its notification-area icon: taken from what the last
// cycle saw.
#include "watch/PanneGenerale.h"

#include <cstdint>
#include <string>

enum class TEtatGlobal
{
    RienSurveille, // grey: nothing checked
    Ok,            // green: every monitored server answered
    Erreur,        // red: some failed
    Suspendu,      // orange: some failed and the general outage rule holds the restarts
};

[[nodiscard]] TEtatGlobal EtatGlobal(const TBilanCycle &bilan, bool redemarragesSuspendus) noexcept;

// The overlay's accessible text, "N serveur(s) en erreur" (UTF-8).
[[nodiscard]] std::string TexteServeursEnErreur(const TBilanCycle &bilan);
// The notification icon's tooltip, "Surveille les services VESK : N en erreur sur M" (UTF-8).
[[nodiscard]] std::string TexteInfoBulleZone(const TBilanCycle &bilan);
