#include "env/CoupeLog.h"

size_t DebutConserve(std::string_view contenu) noexcept
{
    const size_t n = contenu.size();
    for (size_t i = n / 4; i + 1 < n; ++i)
        if (contenu[i] == '\r' && contenu[i + 1] == '\n')
            return i + 2;
    return std::string_view::npos;
}

std::optional<TPartiesConservees> CoupeLog(std::string_view contenu) noexcept
{
    const size_t debut = DebutConserve(contenu);
    if (debut == std::string_view::npos)
        return std::nullopt;
    return TPartiesConservees{0, debut};
}
