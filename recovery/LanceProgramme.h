#pragma once
// Starts a program from a command line, optionally waiting a while for it to end.
#include <cstdint>
#include <string>

// `repertoire` empty = this process's current directory; `affichage` is an SW_ show mode; `delaiMs` 0 = no wait.
// True when the program was started; one still running after the wait is left running.
[[nodiscard]] bool LanceProgramme(const std::string &ligneCommande, const std::string &repertoire, uint16_t affichage,
                                  uint32_t delaiMs) noexcept;
