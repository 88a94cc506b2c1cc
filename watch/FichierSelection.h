#pragma once
// The selection file: the checked servers' names, one per line, in the ANSI code page.
#include "watch/FichierEntier.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lines end at CR, LF or CR LF; a last line without a break counts; a NUL byte ends the text.
[[nodiscard]] std::vector<std::string> LitLignesSelection(std::string_view contenu);
// Every line, the last included, ends with CR LF; no name gives an empty text.
[[nodiscard]] std::string EcritLignesSelection(const std::vector<std::string> &noms);
// Which rows, captioned as given in row order, a saved selection checks: for each name it holds, the first row of
// that name, the case of the ASCII letters ignored.
[[nodiscard]] std::vector<bool> LignesCochees(const std::vector<std::string> &libelles, std::string_view contenu);
