#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// Four dot-separated parts, each wholly an integer (blanks, sign and hexadecimal prefix allowed): 1-255, 0-255,
// 0-255 and 1-254. Tells an address that can be connected to as it is from a host name.
[[nodiscard]] bool EstAdresseIPv4(std::string_view texte) noexcept;

// The same four parts read as bytes, each 0 to 255, for a socket layer that connects to the address as given.
[[nodiscard]] bool LitAdresseIPv4(std::string_view texte, std::array<uint8_t, 4> &octets) noexcept;
