#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The log file is cut once it has reached this size.
inline constexpr uint64_t TailleCoupeLog = 512000;
// Beyond this size the file is not read into memory: it is emptied instead.
inline constexpr uint64_t TailleMaxLueLog = 0x7FFFFFFF;

// Where the kept part of a log file begins when it is cut: just after the first CR LF that starts at or after
// its first quarter, so that it keeps about its last three quarters from a line boundary. npos when there is
// no such pair (the file is then left as it is); the size of the text when that pair ends it.
[[nodiscard]] size_t DebutConserve(std::string_view contenu) noexcept;

// What a cut keeps of a file: its first FinTete bytes, then everything from DebutQueue on.
struct TPartiesConservees
{
    size_t FinTete = 0;
    size_t DebutQueue = 0;
};
// The log's cut: nothing of the head, the tail from DebutConserve on. None when the file is left as it is.
[[nodiscard]] std::optional<TPartiesConservees> CoupeLog(std::string_view contenu) noexcept;
