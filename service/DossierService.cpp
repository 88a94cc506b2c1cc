#include "service/DossierService.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "common/Textes.h"

#include <sddl.h>

namespace {
// Deeper than anything the service makes: a loop of folders is no reason to run forever.
constexpr int ProfondeurMax = 16;
// ERROR_REPARSE_POINT_ENCOUNTERED: what the change would reach lies outside the folder.
constexpr uint32_t LienRefuse = 4395;

uint32_t Refuse(TBilanDossier &bilan, const std::string &objet, uint32_t code)
{
    bilan.Lien = code == LienRefuse;
    bilan.Objet = objet;
    bilan.Code = code;
    return code;
}

// A file with another name elsewhere would hand that other file to the service's account.
uint32_t NombreDeNoms(const std::string &chemin, DWORD &liens) noexcept
{
    liens = 0;
    THandleFichier fichier(::CreateFileA(chemin.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const DWORD erreur = ::GetLastError();
    if (!fichier)
        return erreur != 0 ? erreur : ERROR_OPEN_FAILED;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(fichier.get(), &info))
        return DerniereErreurOu(ERROR_READ_FAULT);
    liens = info.nNumberOfLinks;
    return 0;
}

uint32_t RepriseContenu(const std::string &dossier, const std::string &sidCompte, const TFonctionsSecurite &fonctions,
                        int profondeur, TBilanDossier &bilan)
{
    if (profondeur > ProfondeurMax)
        return Refuse(bilan, dossier, ERROR_CANT_RESOLVE_FILENAME);
    WIN32_FIND_DATAA trouve{};
    const HANDLE brut = ::FindFirstFileA((dossier + "\\*").c_str(), &trouve);
    const DWORD erreur = ::GetLastError();
    if (brut == INVALID_HANDLE_VALUE)
        return erreur == ERROR_FILE_NOT_FOUND ? 0 : Refuse(bilan, dossier, erreur != 0 ? erreur : ERROR_READ_FAULT);
    struct TRecherche
    {
        HANDLE H;
        ~TRecherche() { ::FindClose(H); }
    } recherche{brut};
    do {
        const std::string nom = trouve.cFileName;
        if (nom == "." || nom == "..")
            continue;
        const std::string chemin = dossier + "\\" + nom;
        // Setting an access list through a link sets it on whatever the link points at.
        if ((trouve.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return Refuse(bilan, chemin, LienRefuse);
        const bool estDossier = (trouve.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!estDossier) {
            DWORD liens = 0;
            const uint32_t lecture = NombreDeNoms(chemin, liens);
            if (lecture != 0)
                return Refuse(bilan, chemin, lecture);
            if (liens > 1)
                return Refuse(bilan, chemin, LienRefuse);
        }
        const uint32_t ecriture = EcritSecuriteProtegee(chemin, SddlDossierService(sidCompte, estDossier), fonctions);
        if (ecriture != 0)
            return Refuse(bilan, chemin, ecriture);
        ++bilan.ObjetsRepris;
        if (estDossier) {
            const uint32_t dedans = RepriseContenu(chemin, sidCompte, fonctions, profondeur + 1, bilan);
            if (dedans != 0)
                return dedans;
        }
    } while (::FindNextFileA(brut, &trouve));
    return 0;
}
} // namespace

std::string SddlDossierService(const std::string &sidCompte, bool dossier)
{
    const std::string heritage = dossier ? "OICI" : "";
    const auto entree = [&](const std::string &sid) { return "(A;" + heritage + ";FA;;;" + sid + ")"; };
    std::string sddl = "O:BAD:P" + entree("SY") + entree("BA");
    if (!sidCompte.empty() && !EgalSansCasseAscii(sidCompte, "S-1-5-18"))
        sddl += entree(sidCompte);
    return sddl;
}

uint32_t PrepareDossierService(const std::string &dossier, const std::string &sidCompte,
                               const TFonctionsSecurite &fonctions, TBilanDossier &bilan) noexcept
{
    bilan = {};
    try {
        const std::string sddl = SddlDossierService(sidCompte, true);
        PSECURITY_DESCRIPTOR brut = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &brut, nullptr))
            return Refuse(bilan, dossier, DerniereErreurOu(ERROR_INVALID_SECURITY_DESCR));
        const TMemoireLocale descripteur(brut);
        // Made with its access list at once: no moment in which another user could put a file in it.
        SECURITY_ATTRIBUTES attributs{sizeof attributs, brut, FALSE};
        const BOOL cree = ::CreateDirectoryA(dossier.c_str(), &attributs);
        const DWORD erreur = ::GetLastError();
        if (!cree && erreur != ERROR_ALREADY_EXISTS)
            return Refuse(bilan, dossier, erreur != 0 ? erreur : ERROR_CANNOT_MAKE);
        bilan.Cree = cree != FALSE;
        if (!bilan.Cree) {
            const DWORD attributsDossier = ::GetFileAttributesA(dossier.c_str());
            if (attributsDossier == INVALID_FILE_ATTRIBUTES)
                return Refuse(bilan, dossier, DerniereErreurOu(ERROR_PATH_NOT_FOUND));
            if ((attributsDossier & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return Refuse(bilan, dossier, ERROR_DIRECTORY);
            if ((attributsDossier & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                return Refuse(bilan, dossier, LienRefuse);
            TSecuriteObjet avant;
            if (LitSecuriteObjet(dossier, fonctions, avant) == 0) {
                std::vector<std::string> autorises = EcrivainsAutorises(sidCompte);
                bilan.JugementAvant = JugeAcces(avant, true, autorises);
                bilan.EtaitModifiable = bilan.JugementAvant.Faute != TJugementAcces::TFaute::Aucune;
            }
        }
        // Also on a folder just made: the owner asked for may not be the one the system gave.
        const uint32_t ecriture = EcritSecuriteProtegee(dossier, sddl, fonctions);
        if (ecriture != 0)
            return Refuse(bilan, dossier, ecriture);
        return RepriseContenu(dossier, sidCompte, fonctions, 0, bilan);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
