#include "service/ComptesService.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "env/RecherchesSysteme.h"
#include "service/SecuriteObjet.h"

#include <ntsecapi.h>
#include <sddl.h>

#include <vector>

namespace {
// NTSTATUS NetIsServiceAccount(LPWSTR serveur, LPWSTR compte, BOOL *estService), in netapi32 on recent systems and
// logoncli on others; absent from Wine.
using TNetIsServiceAccount = LONG(WINAPI *)(LPWSTR, LPWSTR, BOOL *);

std::wstring Large(const std::string &texte)
{
    const int n = ::MultiByteToWideChar(CP_ACP, 0, texte.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring large(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, texte.c_str(), -1, large.data(), n);
    large.resize(static_cast<size_t>(n - 1));
    return large;
}

uint32_t EstServiceGereReel(const std::string &compte, bool &gere) noexcept
{
    gere = false;
    try {
        TNetIsServiceAccount fonction = nullptr;
        for (const char *bibliotheque : {"netapi32.dll", "logoncli.dll"}) {
            // Loaded from the system folder only, never from the program's or the current one.
            const HMODULE module = ::LoadLibraryExA(bibliotheque, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (module == nullptr)
                continue;
            fonction = reinterpret_cast<TNetIsServiceAccount>(
                reinterpret_cast<void (*)()>(::GetProcAddress(module, "NetIsServiceAccount")));
            if (fonction != nullptr)
                break;
        }
        if (fonction == nullptr)
            return ERROR_PROC_NOT_FOUND;
        std::wstring nom = Large(compte);
        BOOL estService = FALSE;
        const LONG statut = fonction(nullptr, nom.data(), &estService);
        if (statut != 0)
            return ::LsaNtStatusToWinError(statut);
        gere = estService != FALSE;
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The local security policy, opened for what the logon right needs.
class TPolitique
{
  public:
    [[nodiscard]] uint32_t Ouvre(ACCESS_MASK acces) noexcept
    {
        LSA_OBJECT_ATTRIBUTES attributs{};
        const NTSTATUS statut = ::LsaOpenPolicy(nullptr, &attributs, acces, &Handle);
        if (statut != 0) {
            Handle = nullptr;
            return ::LsaNtStatusToWinError(statut);
        }
        return 0;
    }
    ~TPolitique()
    {
        if (Handle != nullptr)
            ::LsaClose(Handle);
    }
    TPolitique() = default;
    TPolitique(const TPolitique &) = delete;
    TPolitique &operator=(const TPolitique &) = delete;
    [[nodiscard]] LSA_HANDLE get() const noexcept { return Handle; }

  private:
    LSA_HANDLE Handle = nullptr;
};

wchar_t NomDroit[] = L"SeServiceLogonRight";

LSA_UNICODE_STRING DroitService() noexcept
{
    LSA_UNICODE_STRING droit{};
    droit.Buffer = NomDroit;
    droit.Length = static_cast<USHORT>((sizeof NomDroit) - sizeof(wchar_t));
    droit.MaximumLength = static_cast<USHORT>(sizeof NomDroit);
    return droit;
}

uint32_t ADroitServiceReel(const std::string &sid, bool &droit) noexcept
{
    droit = false;
    PSID brut = nullptr;
    if (!::ConvertStringSidToSidA(sid.c_str(), &brut))
        return DerniereErreurOu(ERROR_INVALID_SID);
    const TMemoireLocale binaire(brut);
    TPolitique politique;
    uint32_t erreur = politique.Ouvre(POLICY_LOOKUP_NAMES);
    if (erreur != 0)
        return erreur;
    PLSA_UNICODE_STRING droits = nullptr;
    ULONG nombre = 0;
    const NTSTATUS statut = ::LsaEnumerateAccountRights(politique.get(), brut, &droits, &nombre);
    erreur = ::LsaNtStatusToWinError(statut);
    // An account with no right at all is not in the policy.
    if (erreur == ERROR_FILE_NOT_FOUND)
        return 0;
    if (statut != 0)
        return erreur;
    const std::wstring_view voulu(NomDroit);
    for (ULONG i = 0; i < nombre; ++i)
        if (std::wstring_view(droits[i].Buffer, droits[i].Length / sizeof(wchar_t)) == voulu)
            droit = true;
    ::LsaFreeMemory(droits);
    return 0;
}

uint32_t AccordeDroitServiceReel(const std::string &sid) noexcept
{
    PSID brut = nullptr;
    if (!::ConvertStringSidToSidA(sid.c_str(), &brut))
        return DerniereErreurOu(ERROR_INVALID_SID);
    const TMemoireLocale binaire(brut);
    TPolitique politique;
    const uint32_t erreur = politique.Ouvre(POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT);
    if (erreur != 0)
        return erreur;
    LSA_UNICODE_STRING droit = DroitService();
    return ::LsaNtStatusToWinError(::LsaAddAccountRights(politique.get(), brut, &droit, 1));
}

const TFonctionsComptes FonctionsReelles{&::LookupAccountNameA, &EstServiceGereReel, &ADroitServiceReel,
                                         &AccordeDroitServiceReel};
} // namespace

const TFonctionsComptes &FonctionsComptesSysteme() noexcept
{
    return FonctionsReelles;
}

uint32_t ResoutCompte(const std::string &texte, const TFonctionsComptes &fonctions, TCompteService &compte,
                      TRefusCompte &refus) noexcept
{
    compte = {};
    refus = {};
    try {
        const TGenreCompte genre = texte.empty() ? TGenreCompte::SystemeLocal : GenreCompte(texte);
        if (genre == TGenreCompte::Invalide) {
            refus.Genre = TRefusCompte::TGenre::NomInvalide;
            return ERROR_INVALID_ACCOUNT_NAME;
        }
        if (genre == TGenreCompte::SystemeLocal)
            return 0;
        // The manager takes .\nom for a local account; the lookup wants this computer's name.
        std::string recherche = texte;
        if (DomaineCompte(texte) == ".")
            recherche = NomOrdinateur() + "\\" + NomCompte(texte);
        std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
        DWORD tailleSid = static_cast<DWORD>(sid.size());
        char domaine[256]{};
        DWORD tailleDomaine = sizeof domaine;
        SID_NAME_USE usage = SidTypeUnknown;
        const BOOL trouve =
            fonctions.Cherche(nullptr, recherche.c_str(), sid.data(), &tailleSid, domaine, &tailleDomaine, &usage);
        const DWORD erreur = ::GetLastError();
        if (!trouve) {
            refus.Genre = TRefusCompte::TGenre::Introuvable;
            refus.Code = erreur != 0 ? erreur : ERROR_NONE_MAPPED;
            return refus.Code;
        }
        // A managed account is a computer-like object of the domain; the built-in ones are well-known groups.
        const bool genreAttendu = genre == TGenreCompte::ServiceGere ? usage == SidTypeUser || usage == SidTypeComputer
                                  : genre == TGenreCompte::Integre   ? usage == SidTypeWellKnownGroup
                                                                     : usage == SidTypeUser;
        if (!genreAttendu) {
            refus.Genre = TRefusCompte::TGenre::PasUnCompte;
            return ERROR_INVALID_ACCOUNT_NAME;
        }
        if (genre == TGenreCompte::ServiceGere) {
            bool gere = false;
            const uint32_t verification = fonctions.EstServiceGere(texte, gere);
            if (verification != 0) {
                refus.Genre = TRefusCompte::TGenre::VerificationGeree;
                refus.Code = verification;
                return verification;
            }
            if (!gere) {
                refus.Genre = TRefusCompte::TGenre::NonServiceGere;
                return ERROR_NO_SUCH_USER;
            }
        }
        compte.Genre = genre;
        compte.Nom = texte;
        compte.Sid = TexteSid(sid.data());
        if (compte.Sid.empty())
            return ERROR_INVALID_SID;
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

uint32_t AssureDroitOuvertureService(const TCompteService &compte, const TFonctionsComptes &fonctions,
                                     bool &accorde) noexcept
{
    accorde = false;
    if (compte.Genre != TGenreCompte::Ordinaire && compte.Genre != TGenreCompte::ServiceGere)
        return 0;
    try {
        bool droit = false;
        uint32_t erreur = fonctions.ADroitService(compte.Sid, droit);
        if (erreur != 0)
            return erreur;
        if (droit)
            return 0;
        erreur = fonctions.AccordeDroitService(compte.Sid);
        if (erreur != 0)
            return erreur;
        accorde = true;
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
