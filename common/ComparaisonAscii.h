#pragma once
#include <string>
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

// The text with its ASCII letters A to Z in small letters: a key under which EgalSansCasseAscii texts are equal.
inline std::string MinusculesAscii(std::string_view texte)
{
    std::string resultat(texte);
    for (char &c : resultat)
        c = MinusculeAscii(c);
    return resultat;
}
