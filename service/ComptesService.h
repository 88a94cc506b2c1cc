#pragma once
// The account the service runs as: found by name, checked as a group managed service account where it claims to be
// one, and given the right to log on as a service. Every call to the system goes through a function table that tests
// replace: under Wine a managed account is never found (1332) and the logon right, once granted, is not read back.
#include "service/GenreCompte.h"

#include <windows.h>

#include <cstdint>
#include <string>

struct TFonctionsComptes
{
    // LookupAccountNameA.
    BOOL(WINAPI *Cherche)
    (LPCSTR systeme, LPCSTR nom, PSID sid, LPDWORD tailleSid, LPSTR domaine, LPDWORD tailleDomaine,
     PSID_NAME_USE usage);
    // Whether the account is a managed service account installed on this computer (NetIsServiceAccount). 0 or the
    // system's error code; 127 when the system has no such call.
    uint32_t (*EstServiceGere)(const std::string &compte, bool &gere) noexcept;
    // Whether the account (its SID as text) holds SeServiceLogonRight. 0 or the system's error code.
    uint32_t (*ADroitService)(const std::string &sid, bool &droit) noexcept;
    // Grants it SeServiceLogonRight. 0 or the system's error code.
    uint32_t (*AccordeDroitService)(const std::string &sid) noexcept;
};
[[nodiscard]] const TFonctionsComptes &FonctionsComptesSysteme() noexcept;

// The account as the Service Control Manager takes it, and its SID.
struct TCompteService
{
    TGenreCompte Genre = TGenreCompte::SystemeLocal;
    std::string Nom = "LocalSystem"; // lpServiceStartName
    std::string Sid = "S-1-5-18";
    // An ordinary account's password is asked; the others have none.
    [[nodiscard]] bool DemandeMotDePasse() const noexcept { return Genre == TGenreCompte::Ordinaire; }
};

struct TRefusCompte
{
    enum class TGenre
    {
        Aucun,
        NomInvalide,       // not DOMAINE\nom
        Introuvable,       // the system does not know it (Code: its reason)
        PasUnCompte,       // a group, a computer or an alias: no service runs as that
        NonServiceGere,    // named with $ but not a managed service account installed here
        VerificationGeree, // whether it is one could not be asked (Code)
    };
    TGenre Genre = TGenre::Aucun;
    uint32_t Code = 0;
};

// `texte` as /compte: gave it (empty: LocalSystem). 0 with `compte` filled, or non-zero with `refus` saying why.
[[nodiscard]] uint32_t ResoutCompte(const std::string &texte, const TFonctionsComptes &fonctions,
                                    TCompteService &compte, TRefusCompte &refus) noexcept;
// Grants the logon right to an account other than LocalSystem and the built-in ones when it lacks it; `accorde`
// says whether it was granted now. 0 or the system's error code.
[[nodiscard]] uint32_t AssureDroitOuvertureService(const TCompteService &compte, const TFonctionsComptes &fonctions,
                                                   bool &accorde) noexcept;
