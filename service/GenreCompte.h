#pragma once
// What kind of account /compte: names, from its text alone: it decides whether a password is asked, whether the
// account must be a group managed service account installed here, and whether rights must be granted to it.
#include <string>
#include <string_view>

enum class TGenreCompte
{
    Invalide,     // not DOMAINE\nom (or .\nom), or a character no account name may hold
    SystemeLocal, // LocalSystem under any of its names: what no /compte: gives
    Integre,      // NT AUTHORITY\LocalService or NetworkService: no password, rights already held
    ServiceGere,  // DOMAINE\nom$: a group managed service account, no password
    Ordinaire,    // any other account: its password is asked
};

[[nodiscard]] TGenreCompte GenreCompte(std::string_view compte) noexcept;
// The domain part (before the backslash) and the name (after it); both empty unless the account is valid.
[[nodiscard]] std::string DomaineCompte(std::string_view compte);
[[nodiscard]] std::string NomCompte(std::string_view compte);
