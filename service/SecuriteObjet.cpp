#include "service/SecuriteObjet.h"

#include "common/Possede.h"
#include "common/Textes.h"

#include <sddl.h>

namespace {
const TFonctionsSecurite FonctionsReelles{&::GetNamedSecurityInfoA, &::SetNamedSecurityInfoA};

TEntreeAcces::TGenre GenreEntree(BYTE type) noexcept
{
    switch (type) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: // a condition may hold: counted as granted
        return TEntreeAcces::TGenre::Autorise;
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        return TEntreeAcces::TGenre::Refuse;
    default:
        return TEntreeAcces::TGenre::Autre;
    }
}
} // namespace

const TFonctionsSecurite &FonctionsSecuriteSysteme() noexcept
{
    return FonctionsReelles;
}

std::string TexteSid(PSID sid)
{
    TMemoireLocale texte;
    LPSTR brut = nullptr;
    if (sid == nullptr || !::ConvertSidToStringSidA(sid, &brut))
        return {};
    texte.reset(brut);
    return brut;
}

uint32_t LitSecuriteObjet(const std::string &chemin, const TFonctionsSecurite &fonctions,
                          TSecuriteObjet &securite) noexcept
{
    securite = {};
    try {
        PSID proprietaire = nullptr;
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR brut = nullptr;
        const DWORD erreur =
            fonctions.Lit(chemin.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          &proprietaire, nullptr, &dacl, nullptr, &brut);
        const TMemoireLocale descripteur(brut);
        if (erreur != ERROR_SUCCESS)
            return erreur;
        TSecuriteObjet lu;
        lu.Proprietaire = TexteSid(proprietaire);
        if (lu.Proprietaire.empty())
            return ERROR_INVALID_SID;
        lu.DaclNulle = dacl == nullptr;
        if (dacl != nullptr) {
            for (DWORD i = 0; i < dacl->AceCount; ++i) {
                LPVOID brute = nullptr;
                if (!::GetAce(dacl, i, &brute))
                    return DerniereErreurOu(ERROR_INVALID_ACL);
                const auto *entete = static_cast<const ACE_HEADER *>(brute);
                TEntreeAcces entree;
                entree.Genre = GenreEntree(entete->AceType);
                entree.Drapeaux = entete->AceFlags;
                // Allowed, denied and their callback forms share one layout: header, mask, SID.
                if (entree.Genre != TEntreeAcces::TGenre::Autre) {
                    const auto *ace = static_cast<const ACCESS_ALLOWED_ACE *>(brute);
                    entree.Masque = ace->Mask;
                    entree.Sid = TexteSid(const_cast<DWORD *>(&ace->SidStart));
                    if (entree.Sid.empty())
                        entree.Genre = TEntreeAcces::TGenre::Autre;
                }
                lu.Entrees.push_back(std::move(entree));
            }
        }
        securite = std::move(lu);
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

uint32_t EcritSecuriteProtegee(const std::string &chemin, const std::string &sddl,
                               const TFonctionsSecurite &fonctions) noexcept
{
    try {
        PSECURITY_DESCRIPTOR brut = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &brut, nullptr))
            return DerniereErreurOu(ERROR_INVALID_PARAMETER);
        const TMemoireLocale descripteur(brut);
        PSID proprietaire = nullptr;
        BOOL parDefaut = FALSE;
        BOOL presente = FALSE;
        PACL dacl = nullptr;
        if (!::GetSecurityDescriptorOwner(brut, &proprietaire, &parDefaut) ||
            !::GetSecurityDescriptorDacl(brut, &presente, &dacl, &parDefaut) || proprietaire == nullptr || !presente ||
            dacl == nullptr)
            return ERROR_INVALID_SECURITY_DESCR;
        std::string nom = chemin;
        return fonctions.Ecrit(nom.data(), SE_FILE_OBJECT,
                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                   PROTECTED_DACL_SECURITY_INFORMATION,
                               proprietaire, nullptr, dacl, nullptr);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
