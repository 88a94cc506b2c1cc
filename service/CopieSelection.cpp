#include "service/CopieSelection.h"

#include "common/Possede.h"
#include "common/Textes.h"

#include <sddl.h>

namespace {
// A selection holds one name per line: far below this.
constexpr DWORD TailleMax = 16u * 1024 * 1024;

// As the console reads it: lines end at CR, LF or CR LF, a NUL ends the text; empty lines name no server.
size_t CompteLignes(const std::string &contenu) noexcept
{
    size_t lignes = 0;
    size_t longueur = 0;
    for (const char c : contenu) {
        if (c == '\0')
            break;
        if (c == '\r' || c == '\n') {
            lignes += longueur > 0 ? 1 : 0;
            longueur = 0;
            continue;
        }
        ++longueur;
    }
    return lignes + (longueur > 0 ? 1 : 0);
}

uint32_t LitTout(const std::string &chemin, std::string &contenu)
{
    THandleFichier fichier(::CreateFileA(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD erreur = ::GetLastError();
    if (!fichier)
        return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
    LARGE_INTEGER taille{};
    if (!::GetFileSizeEx(fichier.get(), &taille))
        return DerniereErreurOu(ERROR_READ_FAULT);
    if (taille.QuadPart > TailleMax)
        return ERROR_FILE_TOO_LARGE;
    contenu.assign(static_cast<size_t>(taille.QuadPart), '\0');
    DWORD lus = 0;
    if (!contenu.empty() &&
        !::ReadFile(fichier.get(), contenu.data(), static_cast<DWORD>(contenu.size()), &lus, nullptr))
        return DerniereErreurOu(ERROR_READ_FAULT);
    contenu.resize(lus);
    return 0;
}
} // namespace

uint32_t CopieSelection(const std::string &source, const std::string &destination, const std::string &sddl,
                        TBilanSelection &bilan) noexcept
{
    bilan = {};
    try {
        if (::GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
            bilan.Issue = TBilanSelection::TIssue::DejaPresente;
            return 0;
        }
        if (source.empty() || ::GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES)
            return 0;
        std::string contenu;
        uint32_t erreur = LitTout(source, contenu);
        if (erreur != 0)
            return erreur;
        PSECURITY_DESCRIPTOR brut = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &brut, nullptr))
            return DerniereErreurOu(ERROR_INVALID_SECURITY_DESCR);
        const TMemoireLocale descripteur(brut);
        SECURITY_ATTRIBUTES attributs{sizeof attributs, brut, FALSE};
        // CREATE_NEW: a file that appeared meanwhile is not overwritten.
        THandleFichier copie(::CreateFileA(destination.c_str(), GENERIC_WRITE, 0, &attributs, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        erreur = ::GetLastError();
        if (!copie)
            return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
        DWORD ecrits = 0;
        if (!contenu.empty() &&
            (!::WriteFile(copie.get(), contenu.data(), static_cast<DWORD>(contenu.size()), &ecrits, nullptr) ||
             ecrits != contenu.size())) {
            erreur = DerniereErreurOu(ERROR_WRITE_FAULT);
            copie.reset();
            // Half a selection would untick the servers it lost.
            ::DeleteFileA(destination.c_str());
            return erreur;
        }
        bilan.Issue = TBilanSelection::TIssue::Copiee;
        bilan.Serveurs = CompteLignes(contenu);
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
