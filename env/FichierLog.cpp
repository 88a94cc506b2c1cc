#include "env/FichierLog.h"

#include "common/Horloge.h"
#include "common/Textes.h"
#include "env/CoupeLog.h"
#include "env/FichierPartage.h"
#include "env/LigneLog.h"
#include "env/RecherchesSysteme.h"

#include <windows.h>

std::string FichierLog;
std::string NomProgramme;
uint32_t CompteurEcritures = 50;

namespace {
// The size check runs when the count of lines written goes past this.
constexpr uint32_t LignesEntreVerifications = 50;

// The file name part of this program's path, extension included.
std::string NomExecutable()
{
    const std::string chemin = CheminProgramme();
    const size_t separateur = chemin.find_last_of("\\/");
    return separateur == std::string::npos ? chemin : chemin.substr(separateur + 1);
}

// Creates the missing log file; from then on this run's lines carry the program's name.
void CreeLogAbsent()
{
    if (FichierOrdinaireExiste(FichierLog))
        return;
    // CREATE_NEW: another process may have created it in between, and it must not be truncated.
    THandleFichier cree(::CreateFileA(FichierLog.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (NomProgramme.empty()) {
        std::string nom(1, ' ');
        nom += NomExecutable();
        NomProgramme = std::move(nom);
    }
}

// Dated when it goes in, after any wait for another process.
std::string LigneDatee(const std::string &texte)
{
    return ComposeLigneLog(texte.empty() ? std::string() : TexteDateHeure(Maintenant()), NomProgramme, texte);
}

// Counts a line written; true when the size check is due.
[[nodiscard]] bool VerificationDue() noexcept
{
    if (++CompteurEcritures <= LignesEntreVerifications)
        return false;
    CompteurEcritures = 0;
    return true;
}

// ReduitLog on the file a batch holds, which then goes on growing from its new end. False when that end cannot
// be found again.
[[nodiscard]] bool ReduitLogOuvert(HANDLE fichier) noexcept
{
    LARGE_INTEGER taille{};
    if (!::GetFileSizeEx(fichier, &taille) || static_cast<uint64_t>(taille.QuadPart) < TailleCoupeLog)
        return true;
    CoupeFichierOuvert(fichier, &CoupeLog);
    LARGE_INTEGER zero{};
    return ::SetFilePointerEx(fichier, zero, nullptr, FILE_END) != FALSE;
}
} // namespace

uint32_t OuvreLog(THandleFichier &fichier) noexcept
{
    return OuvreFichierPartage(FichierLog, fichier);
}

void ReduitLog() noexcept
{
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
    if (fichier)
        CoupeFichierOuvert(fichier.get(), &CoupeLog);
}

void EcritLog(const std::string &texte)
{
    try {
        if (FichierLog.empty())
            return;
        CreeLogAbsent();
        THandleFichier fichier;
        if (OuvreLog(fichier) != 0)
            return;
        if (!EcritTout(fichier.get(), LigneDatee(texte)))
            return;
        fichier.reset();
        if (VerificationDue())
            ReduitLog();
    } catch (...) {
        // The journal pane already shows the line; the log file quietly goes without it.
    }
}

void EcritLignesLog(std::span<const std::string> textes) noexcept
{
    try {
        if (FichierLog.empty() || textes.empty())
            return;
        CreeLogAbsent();
        THandleFichier fichier;
        if (OuvreLog(fichier) != 0)
            return;
        for (const std::string &texte : textes) {
            // A line that cannot be written is lost alone and not counted, as when it is written by itself.
            if (!EcritTout(fichier.get(), LigneDatee(texte)) || !VerificationDue())
                continue;
            if (!ReduitLogOuvert(fichier.get()))
                return;
        }
    } catch (...) {
        // As for a single line: the journal pane already shows them.
    }
}
