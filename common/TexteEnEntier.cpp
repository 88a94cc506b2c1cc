#include "common/TexteEnEntier.h"

namespace
{
int ValeurChiffre(char c, bool hexa) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hexa && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hexa && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool TexteEnEntier(std::string_view texte, int32_t &valeur) noexcept
{
    size_t i = 0;
    while (i < texte.size() && texte[i] == ' ')
        ++i;
    bool negatif = false;
    if (i < texte.size() && (texte[i] == '+' || texte[i] == '-'))
    {
        negatif = texte[i] == '-';
        ++i;
    }
    bool hexa = false;
    if (i < texte.size() && (texte[i] == '$' || texte[i] == 'x' || texte[i] == 'X'))
    {
        hexa = true;
        ++i;
    }
    else if (i + 1 < texte.size() && texte[i] == '0' && (texte[i + 1] == 'x' || texte[i + 1] == 'X'))
    {
        hexa = true;
        i += 2;
    }
    if (i == texte.size())
        return false;
    const int64_t limite = negatif ? 2147483648LL : 2147483647LL;
    int64_t total = 0;
    for (; i < texte.size(); ++i)
    {
        const int chiffre = ValeurChiffre(texte[i], hexa);
        if (chiffre < 0)
            return false;
        total = total * (hexa ? 16 : 10) + chiffre;
        if (total > limite)
            return false;
    }
    valeur = static_cast<int32_t>(negatif ? -total : total);
    return true;
}
