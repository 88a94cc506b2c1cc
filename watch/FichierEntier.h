#pragma once
// Whole-file reads and replacements for the console's small files.
#include <cstdint>
#include <string>

// Reads the whole file; 0 or the Windows error code.
[[nodiscard]] uint32_t LitFichierEntier(const std::string &chemin, std::string &contenu);

// Writes the content to a temporary file in the same folder, then puts it in place in one step, so that a
// failure while writing never leaves the previous file empty or half written. 0 or the Windows error code.
[[nodiscard]] uint32_t RemplaceFichier(const std::string &chemin, const std::string &contenu);
