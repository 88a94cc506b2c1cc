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
        if (!FichierOrdinaireExiste(FichierLog)) {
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
