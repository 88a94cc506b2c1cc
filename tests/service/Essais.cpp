#include "tests/service/Essais.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"

#include <sddl.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace {
TSecuriteEssai *Etat = nullptr;

void Supprime(const std::string &dossier)
{
    WIN32_FIND_DATAA f{};
    HANDLE h = FindFirstFileA((dossier + "\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string nom = f.cFileName;
            if (nom == "." || nom == "..")
                continue;
            const std::string chemin = dossier + "\\" + nom;
            if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                Supprime(chemin);
            else {
                SetFileAttributesA(chemin.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(chemin.c_str());
            }
        } while (FindNextFileA(h, &f));
        FindClose(h);
    }
    RemoveDirectoryA(dossier.c_str());
}

std::string Sddl(PSECURITY_DESCRIPTOR sd, SECURITY_INFORMATION quoi)
{
    LPSTR texte = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1, quoi, &texte, nullptr))
        return "?";
    const TMemoireLocale libere(texte);
    return texte;
}

DWORD WINAPI LitEssai(LPCSTR nom, SE_OBJECT_TYPE genre, SECURITY_INFORMATION quoi, PSID *proprietaire, PSID *groupe,
                      PACL *dacl, PACL *sacl, PSECURITY_DESCRIPTOR *descripteur)
{
    for (const auto &[chemin, erreur] : Etat->Erreurs)
        if (EgalSansCasseAscii(chemin, nom))
            return erreur;
    for (const auto &[chemin, sddl] : Etat->Lues) {
        if (!EgalSansCasseAscii(chemin, nom))
            continue;
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
            return GetLastError();
        BOOL defaut = FALSE, presente = FALSE;
        if (proprietaire)
            GetSecurityDescriptorOwner(sd, proprietaire, &defaut);
        if (groupe)
            *groupe = nullptr;
        if (sacl)
            *sacl = nullptr;
        if (dacl) {
            GetSecurityDescriptorDacl(sd, &presente, dacl, &defaut);
            // Wine reads NO_ACCESS_CONTROL as an empty DACL; Windows gives a NULL one.
            if (!presente || sddl.find("D:NO_ACCESS_CONTROL") != std::string::npos)
                *dacl = nullptr;
        }
        *descripteur = sd;
        return ERROR_SUCCESS;
    }
    return GetNamedSecurityInfoA(nom, genre, quoi, proprietaire, groupe, dacl, sacl, descripteur);
}

DWORD WINAPI EcritEssai(LPSTR nom, SE_OBJECT_TYPE, SECURITY_INFORMATION quoi, PSID proprietaire, PSID, PACL dacl, PACL)
{
    SECURITY_DESCRIPTOR sd{};
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&sd, proprietaire, FALSE);
    SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE);
    if (quoi & PROTECTED_DACL_SECURITY_INFORMATION)
        SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    Etat->Ecrites.emplace_back(nom, Sddl(&sd, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION));
    return ERROR_SUCCESS;
}

const TFonctionsSecurite FonctionsEssai{&LitEssai, &EcritEssai};
std::atomic<int> Compteur{0};
} // namespace

TDossierEssai::TDossierEssai(const std::string &role)
{
    char temp[MAX_PATH]{};
    GetTempPathA(MAX_PATH, temp);
    Dossier = std::string(temp) + "ve_service_" + std::to_string(GetCurrentProcessId()) + "_" + role + "_" +
              std::to_string(Compteur++);
    Supprime(Dossier);
    CreateDirectoryA(Dossier.c_str(), nullptr);
}

TDossierEssai::~TDossierEssai()
{
    Supprime(Dossier);
}

std::string NomServiceEssai(const std::string &role)
{
    return "VavovirudEzedivu-essai-" + std::to_string(GetCurrentProcessId()) + "-" + role;
}

std::string DossierBinaires()
{
    char chemin[MAX_PATH]{};
    const DWORD n = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    const std::string s(chemin, n);
    return s.substr(0, s.find_last_of('\\'));
}

void EcritFichier(const std::string &chemin, const std::string &octets)
{
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << octets;
}

std::string LitFichier(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

const TFonctionsSecurite &FonctionsSecuriteEssai(TSecuriteEssai &etat)
{
    Etat = &etat;
    return FonctionsEssai;
}

std::string SddlFichierNormalise(const std::string &sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return "illisible: " + sddl;
    const TMemoireLocale libere(sd);
    BOOL presente = FALSE, defaut = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &presente, &dacl, &defaut);
    GENERIC_MAPPING correspondance{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        LPVOID ace = nullptr;
        if (GetAce(dacl, i, &ace))
            MapGenericMask(&static_cast<ACCESS_ALLOWED_ACE *>(ace)->Mask, &correspondance);
    }
    return Sddl(sd, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
}
