#pragma once
#include <cstdint>
#include <string_view>

// Text to 32-bit integer: leading spaces, optional sign, decimal digits or hexadecimal after "$", "x", "X",
// "0x" or "0X"; nothing may follow and the value must fit in a signed 32-bit integer. Empty text fails.
[[nodiscard]] bool TexteEnEntier(std::string_view texte, int32_t &valeur) noexcept;
