#include "env/FichierPartage.h"

#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/CoupeLog.h"

#include <windows.h>

#include <algorithm>

namespace {
// Another process holding the file is waited for this long, trying again at this interval.
constexpr DWORD AttenteMaxPartage = 5000;
constexpr DWORD IntervallePartage = 10;

// Writes `contenu` from byte `position` on and ends the file just after it.
[[nodiscard]] bool RemplaceDepuis(HANDLE fichier, uint64_t position, std::string_view contenu) noexcept
{
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(fichier, distance, nullptr, FILE_BEGIN) && EcritTout(fichier, contenu) &&
           PlaceEtTronque(fichier, position + contenu.size());
}

[[nodiscard]] bool LitTout(HANDLE fichier, std::string &contenu) noexcept
{
    size_t lus = 0;
    while (lus < contenu.size()) {
        const DWORD morceau = static_cast<DWORD>(std::min<size_t>(contenu.size() - lus, 1u << 20));
        DWORD n = 0;
        if (!::ReadFile(fichier, contenu.data() + lus, morceau, &n, nullptr))
            return false;
        if (n == 0)
            break;
        lus += n;
    }
    contenu.resize(lus);
    return true;
}
} // namespace

bool PlaceEtTronque(HANDLE fichier, uint64_t position) noexcept
{
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(fichier, distance, nullptr, FILE_BEGIN) && ::SetEndOfFile(fichier);
}

bool FichierOrdinaireExiste(const std::string &chemin) noexcept
{
    const DWORD attributs = ::GetFileAttributesA(chemin.c_str());
    return attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

uint32_t EssaieOuvrirFichierPartage(const std::string &chemin, THandleFichier &fichier) noexcept
{
    fichier.reset();
    THandleFichier ouvert(::CreateFileA(chemin.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD erreur = ::GetLastError();
    if (!ouvert)
        return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(ouvert.get(), zero, nullptr, FILE_END))
        return DerniereErreurOu(ERROR_SEEK);
    fichier = std::move(ouvert);
    return 0;
}

uint32_t OuvreFichierPartage(const std::string &chemin, THandleFichier &fichier) noexcept
{
    const DWORD debut = ::GetTickCount();
    for (;;) {
        const uint32_t erreur = EssaieOuvrirFichierPartage(chemin, fichier);
        if (erreur != ERROR_SHARING_VIOLATION || EcartTicks(debut, ::GetTickCount()) >= AttenteMaxPartage)
            return erreur;
        ::Sleep(IntervallePartage);
    }
}

bool EcritTout(HANDLE fichier, std::string_view octets) noexcept
{
    while (!octets.empty()) {
        const DWORD morceau = static_cast<DWORD>(std::min<size_t>(octets.size(), 1u << 20));
        DWORD ecrits = 0;
        if (!::WriteFile(fichier, octets.data(), morceau, &ecrits, nullptr) || ecrits == 0)
            return false;
        octets.remove_prefix(ecrits);
    }
    return true;
}

void CoupeFichierOuvert(HANDLE fichier, TCoupe coupe) noexcept
{
    try {
        LARGE_INTEGER taille{};
        if (!::GetFileSizeEx(fichier, &taille))
            return;
        if (static_cast<uint64_t>(taille.QuadPart) > TailleMaxLueLog) {
            // Too large to read into memory: start again from nothing.
            (void)PlaceEtTronque(fichier, 0);
            return;
        }
        LARGE_INTEGER debut{};
        if (!::SetFilePointerEx(fichier, debut, nullptr, FILE_BEGIN))
            return;
        std::string contenu(static_cast<size_t>(taille.QuadPart), '\0');
        if (!LitTout(fichier, contenu))
            return;
        const std::optional<TPartiesConservees> parties = coupe(contenu);
        if (!parties)
            return;
        // Only the part after the kept head moves. A cut that fails half-way puts the whole former content back.
        if (!RemplaceDepuis(fichier, parties->FinTete, std::string_view(contenu).substr(parties->DebutQueue)))
            (void)RemplaceDepuis(fichier, 0, contenu);
    } catch (...) {
        // Not enough memory for the copy: the file stays as it is.
    }
}

uint32_t LitFichierOuvert(HANDLE fichier, uint64_t tailleMax, std::string &contenu) noexcept
{
    contenu.clear();
    try {
        LARGE_INTEGER taille{};
        if (!::GetFileSizeEx(fichier, &taille))
            return DerniereErreurOu(ERROR_READ_FAULT);
        if (static_cast<uint64_t>(taille.QuadPart) > tailleMax)
            return ERROR_FILE_TOO_LARGE;
        std::string lu(static_cast<size_t>(taille.QuadPart), '\0');
        size_t n = 0;
        while (n < lu.size()) {
            DWORD morceau = 0;
            if (!::ReadFile(fichier, lu.data() + n, static_cast<DWORD>(lu.size() - n), &morceau, nullptr))
                return DerniereErreurOu(ERROR_READ_FAULT);
            if (morceau == 0)
                break;
            n += morceau;
        }
        lu.resize(n);
        contenu = std::move(lu);
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
