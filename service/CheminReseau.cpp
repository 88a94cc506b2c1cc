#include "service/CheminReseau.h"

#include "common/Textes.h"

#include <atomic>

namespace {
std::atomic<TGenreLecteur> GenreLecteurRemplace{nullptr};

bool Separateur(char c) noexcept
{
    return c == '\\' || c == '/';
}

bool Lettre(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The drive's letter of X:..., \\?\X:... or \\.\X:...; 0 when there is none.
char LettreLecteur(const std::string &chemin) noexcept
{
    if (chemin.size() >= 2 && Lettre(chemin[0]) && chemin[1] == ':')
        return chemin[0];
    if (chemin.size() >= 6 && Separateur(chemin[0]) && Separateur(chemin[1]) &&
        (chemin[2] == '?' || chemin[2] == '.') && Separateur(chemin[3]) && Lettre(chemin[4]) && chemin[5] == ':')
        return chemin[4];
    return 0;
}
} // namespace

void RemplaceGenreLecteur(TGenreLecteur genre) noexcept
{
    GenreLecteurRemplace.store(genre, std::memory_order_release);
}

bool LecteurReseau(const std::string &chemin)
{
    const char lettre = LettreLecteur(chemin);
    if (lettre == 0)
        return false;
    const char racine[] = {lettre, ':', '\\', '\0'};
    const TGenreLecteur remplace = GenreLecteurRemplace.load(std::memory_order_acquire);
    return (remplace != nullptr ? remplace(racine) : ::GetDriveTypeA(racine)) == DRIVE_REMOTE;
}

bool CheminReseau(const std::string &chemin)
{
    if (LettreLecteur(chemin) != 0)
        return LecteurReseau(chemin);
    // Two separators begin a network path, \\?\UNC\ too; any other device path is no local folder either.
    return chemin.size() >= 2 && Separateur(chemin[0]) && Separateur(chemin[1]);
}

uint32_t CheminAbsolu(const std::string &chemin, std::string &absolu) noexcept
{
    absolu.clear();
    try {
        std::string tampon(MAX_PATH, '\0');
        for (;;) {
            const DWORD n =
                ::GetFullPathNameA(chemin.c_str(), static_cast<DWORD>(tampon.size()), tampon.data(), nullptr);
            if (n == 0)
                return DerniereErreurOu(ERROR_INVALID_NAME);
            if (n < tampon.size()) {
                tampon.resize(n);
                absolu = std::move(tampon);
                return 0;
            }
            tampon.assign(n, '\0');
        }
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
