#include "service/GenreCompte.h"

#include "common/ComparaisonAscii.h"

namespace {
// What Windows refuses in user and domain names, and the characters that would change what a line means.
bool CaractereInterdit(char c) noexcept
{
    if (static_cast<unsigned char>(c) < 0x20)
        return true;
    for (const char interdit : std::string_view("\"/\\[]:;|=,+*?<>@"))
        if (c == interdit)
            return true;
    return false;
}

bool PartieValide(std::string_view partie) noexcept
{
    if (partie.empty() || partie.front() == ' ' || partie.back() == ' ')
        return false;
    for (const char c : partie)
        if (CaractereInterdit(c))
            return false;
    return true;
}
} // namespace

TGenreCompte GenreCompte(std::string_view compte) noexcept
{
    if (EgalSansCasseAscii(compte, "LocalSystem") || EgalSansCasseAscii(compte, ".\\LocalSystem") ||
        EgalSansCasseAscii(compte, "NT AUTHORITY\\SYSTEM"))
        return TGenreCompte::SystemeLocal;
    if (EgalSansCasseAscii(compte, "NT AUTHORITY\\LocalService") ||
        EgalSansCasseAscii(compte, "NT AUTHORITY\\NetworkService"))
        return TGenreCompte::Integre;
    const size_t barre = compte.find('\\');
    if (barre == std::string_view::npos || compte.find('\\', barre + 1) != std::string_view::npos)
        return TGenreCompte::Invalide;
    const std::string_view domaine = compte.substr(0, barre);
    std::string_view nom = compte.substr(barre + 1);
    if (!PartieValide(domaine) || !PartieValide(nom))
        return TGenreCompte::Invalide;
    // Only a managed account's name ends with $ (a computer's too, which cannot run a service with a password).
    const bool dollar = nom.back() == '$';
    if (dollar)
        nom.remove_suffix(1);
    if (!PartieValide(nom))
        return TGenreCompte::Invalide;
    if (dollar)
        return domaine == "." ? TGenreCompte::Invalide : TGenreCompte::ServiceGere;
    return TGenreCompte::Ordinaire;
}

std::string DomaineCompte(std::string_view compte)
{
    if (GenreCompte(compte) == TGenreCompte::Invalide)
        return {};
    return std::string(compte.substr(0, compte.find('\\')));
}

std::string NomCompte(std::string_view compte)
{
    if (GenreCompte(compte) == TGenreCompte::Invalide)
        return {};
    return std::string(compte.substr(compte.find('\\') + 1));
}
