#pragma once
// The French texts of ServiceSurveillance.exe that depend on no system call, in UTF-8 (the tool converts them to
// the ANSI code page).
#include "service/JugementAcces.h"

#include <cstdint>
#include <string>

[[nodiscard]] std::string TexteUsage();
// SERVICE_STOPPED ... SERVICE_PAUSED as words; the number for anything else.
[[nodiscard]] std::string TexteEtatService(uint32_t etat);
// The start type; `differe` 1 delayed, 0 not, -1 unknown (the system would not say).
[[nodiscard]] std::string TexteTypeDemarrage(uint32_t type, int differe);
// The likely cause of a failed start, for the codes whose usual cause the administrator can mend; empty otherwise.
[[nodiscard]] std::string CauseEchecDemarrage(uint32_t code);
// A well-known group or account by its French name, or the SID itself.
[[nodiscard]] std::string NomSidConnu(const std::string &sid);
// Why `objet` (a folder or a file, named as given) is refused, for a judgement that found a fault.
[[nodiscard]] std::string TexteFauteAcces(const TJugementAcces &jugement, const std::string &objet);
