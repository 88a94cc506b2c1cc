#include "common/AdresseIPv4.h"

#include "common/TexteEnEntier.h"

namespace {
// Splits at the first three dots; the last part is all the rest, further dots included.
bool Decoupe(std::string_view texte, std::array<int32_t, 4> &valeurs) noexcept
{
    for (size_t i = 0; i < 3; ++i) {
        const size_t point = texte.find('.');
        if (point == std::string_view::npos || !TexteEnEntier(texte.substr(0, point), valeurs[i]))
            return false;
        texte.remove_prefix(point + 1);
    }
    return TexteEnEntier(texte, valeurs[3]);
}
} // namespace

bool EstAdresseIPv4(std::string_view texte) noexcept
{
    std::array<int32_t, 4> v{};
    return Decoupe(texte, v) && v[0] >= 1 && v[0] <= 255 && v[1] >= 0 && v[1] <= 255 && v[2] >= 0 && v[2] <= 255 &&
           v[3] >= 1 && v[3] <= 254;
}

bool LitAdresseIPv4(std::string_view texte, std::array<uint8_t, 4> &octets) noexcept
{
    std::array<int32_t, 4> v{};
    if (!Decoupe(texte, v))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (v[i] < 0 || v[i] > 255)
            return false;
        octets[i] = static_cast<uint8_t>(v[i]);
    }
    return true;
}
