#include "env/FichierLog.h"

#include "common/Horloge.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/CoupeLog.h"
#include "env/LigneLog.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

std::string FichierLog;
std::string NomProgramme;
uint32_t CompteurEcritures = 50;

namespace {
// Another process holding the file is waited for this long, trying again at this interval.
constexpr DWORD AttenteMaxPartage = 5000;
constexpr DWORD IntervallePartage = 10;
// The size check runs when the count of lines written goes past this.
constexpr uint32_t LignesEntreVerifications = 50;

[[nodiscard]] bool FichierExiste(const std::string &chemin) noexcept
{
    const DWORD attributs = ::GetFileAttributesA(chemin.c_str());
    return attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file name part of this program's path, extension included.
std::string NomExecutable()
{
    std::string chemin(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, chemin.data(), static_cast<DWORD>(chemin.size()));
        if (n == 0)
            return {};
        if (n < chemin.size()) {
            chemin.resize(n);
            break;
        }
        chemin.resize(chemin.size() * 2);
    }
    const size_t separateur = chemin.find_last_of("\\/");
    return separateur == std::string::npos ? chemin : chemin.substr(separateur + 1);
}

[[nodiscard]] bool EcritTout(HANDLE fichier, std::string_view octets) noexcept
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

[[nodiscard]] bool PlaceEtTronque(HANDLE fichier, uint64_t position) noexcept
{
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    return ::SetFilePointerEx(fichier, distance, nullptr, FILE_BEGIN) && ::SetEndOfFile(fichier);
}

[[nodiscard]] bool Remplace(HANDLE fichier, std::string_view contenu) noexcept
{
    LARGE_INTEGER debut{};
    return ::SetFilePointerEx(fichier, debut, nullptr, FILE_BEGIN) && EcritTout(fichier, contenu) &&
           PlaceEtTronque(fichier, contenu.size());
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

uint32_t OuvreLog(THandleFichier &fichier) noexcept
{
    fichier.reset();
    const DWORD debut = ::GetTickCount();
    for (;;) {
        THandleFichier ouvert(::CreateFileA(FichierLog.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD erreur = ::GetLastError();
        if (ouvert) {
            LARGE_INTEGER zero{};
            if (!::SetFilePointerEx(ouvert.get(), zero, nullptr, FILE_END))
                return DerniereErreurOu(ERROR_SEEK);
            fichier = std::move(ouvert);
            return 0;
        }
        if (erreur != ERROR_SHARING_VIOLATION || EcartTicks(debut, ::GetTickCount()) >= AttenteMaxPartage)
            return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
        ::Sleep(IntervallePartage);
    }
}

void ReduitLog() noexcept
{
    try {
        if (FichierLog.empty())
            return;
        WIN32_FILE_ATTRIBUTE_DATA attributs{};
        if (!::GetFileAttributesExA(FichierLog.c_str(), GetFileExInfoStandard, &attributs) ||
            (attributs.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return;
        const uint64_t taille = (static_cast<uint64_t>(attributs.nFileSizeHigh) << 32) | attributs.nFileSizeLow;
        if (taille < TailleCoupeLog)
            return;
        // Busy elsewhere: the next check comes 51 lines later.
        THandleFichier fichier(::CreateFileA(FichierLog.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!fichier)
            return;
        LARGE_INTEGER tailleOuverte{};
        if (!::GetFileSizeEx(fichier.get(), &tailleOuverte))
            return;
        if (static_cast<uint64_t>(tailleOuverte.QuadPart) > TailleMaxLueLog) {
            // Too large to read into memory: start again from nothing.
            (void)PlaceEtTronque(fichier.get(), 0);
            return;
        }
        std::string contenu(static_cast<size_t>(tailleOuverte.QuadPart), '\0');
        if (!LitTout(fichier.get(), contenu))
            return;
        const size_t debut = DebutConserve(contenu);
        if (debut == std::string::npos)
            return;
        // A cut that fails half-way puts the whole former content back, so the file stays as it was.
        if (!Remplace(fichier.get(), std::string_view(contenu).substr(debut)))
            (void)Remplace(fichier.get(), contenu);
    } catch (...) {
        // Logging never disturbs the console; not enough memory for the copy leaves the file as it is.
    }
}

void EcritLog(const std::string &texte)
{
    try {
        if (FichierLog.empty())
            return;
        if (!FichierExiste(FichierLog)) {
            // CREATE_NEW: another process may have created it in between, and it must not be truncated.
            THandleFichier cree(::CreateFileA(FichierLog.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
            if (NomProgramme.empty()) {
                std::string nom(1, ' ');
                nom += NomExecutable();
                NomProgramme = std::move(nom);
            }
        }
        THandleFichier fichier;
        if (OuvreLog(fichier) != 0)
            return;
        // Dated when it goes in, after any wait for another process.
        const std::string ligne =
            ComposeLigneLog(texte.empty() ? std::string() : TexteDateHeure(Maintenant()), NomProgramme, texte);
        if (!EcritTout(fichier.get(), ligne))
            return;
        fichier.reset();
        if (++CompteurEcritures > LignesEntreVerifications) {
            CompteurEcritures = 0;
            ReduitLog();
        }
    } catch (...) {
        // The journal pane already shows the line; the log file quietly goes without it.
    }
}
