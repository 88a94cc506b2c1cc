#pragma once
// Removes the watch's service: stopped first when it runs (a bounded wait), then deleted. Its folder stays, with
// the log, the selection and the outage history.
#include <cstdint>
#include <string>

struct TBilanDesinstallation
{
    bool EtaitEnMarche = false;
    uint32_t CodeArret = 0; // the stop's failure, or 1460 when it did not stop in time (deleted all the same)
    uint32_t EtatFinal = 0;
};

// 0 once deleted (marked for deletion when a handle or a process still holds it); 1060 when it is not installed;
// or the system's error code.
[[nodiscard]] uint32_t DesinstalleServiceSurveillance(const std::string &nomService, uint32_t delaiArretMs,
                                                      TBilanDesinstallation &bilan) noexcept;
