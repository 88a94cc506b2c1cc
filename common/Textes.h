#pragma once
// Texts of the system: 8-bit, in the system's ANSI code page.
#include "common/DateHeure.h"

#include <cstdint>
#include <string>
#include <string_view>

// Our French literals are written in UTF-8 in the sources; this gives them in the ANSI code page.
[[nodiscard]] std::string TexteAnsi(std::string_view utf8);
// The reverse, for what must be compared or shown as UTF-8 (tests, console output).
[[nodiscard]] std::string TexteUtf8(std::string_view ansi);

// Regional short date, a blank and the regional long time; the time is left out at 00:00:00.
[[nodiscard]] std::string TexteDateHeure(TDateHeure d);

// The system's message text for a code, trailing blanks, control characters and full stops removed;
// empty when the system has none.
[[nodiscard]] std::string TexteErreurSysteme(uint32_t code);

// Last OS error of the calling thread, or the default when that is 0.
[[nodiscard]] uint32_t DerniereErreurOu(uint32_t defaut) noexcept;
