#pragma once
#include <cstdint>
#include <string>

// Seconds as the console shows a duration: "59s", "1m0s", "23h59m59s", "1j 1h1m1s".
[[nodiscard]] std::string TexteDuree(uint32_t secondes);
