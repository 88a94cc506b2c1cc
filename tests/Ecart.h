#pragma once
// Where two long texts or file contents first differ, for a readable failure instead of both printed whole.
#include <algorithm>
#include <string>

inline std::string Ecart(const std::string &obtenu, const std::string &attendu)
{
    const auto ecart = std::mismatch(obtenu.begin(), obtenu.end(), attendu.begin(), attendu.end());
    return std::to_string(obtenu.size()) + " octets contre " + std::to_string(attendu.size()) +
           ", premier ecart a l'octet " + std::to_string(ecart.first - obtenu.begin());
}
