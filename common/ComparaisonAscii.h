#pragma once
#include <string_view>

// Equality ignoring the case of the ASCII letters A to Z only; every other byte must match exactly.
constexpr char MinusculeAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EgalSansCasseAscii(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (MinusculeAscii(a[i]) != MinusculeAscii(b[i]))
            return false;
    return true;
}
