#pragma once
// A file's or folder's owner and access list read into plain data (for JugeAcces), and set, through a function
// table that tests replace: Wine keeps neither an owner nor an access list of its own for a file of the Unix side,
// so what Windows would hold is only seen through it.
#include "service/JugementAcces.h"

#include <windows.h>
#include <aclapi.h>

#include <cstdint>
#include <string>

struct TFonctionsSecurite
{
    // GetNamedSecurityInfoA and SetNamedSecurityInfoA.
    DWORD(WINAPI *Lit)
    (LPCSTR nom, SE_OBJECT_TYPE genre, SECURITY_INFORMATION quoi, PSID *proprietaire, PSID *groupe, PACL *dacl,
     PACL *sacl, PSECURITY_DESCRIPTOR *descripteur);
    DWORD(WINAPI *Ecrit)
    (LPSTR nom, SE_OBJECT_TYPE genre, SECURITY_INFORMATION quoi, PSID proprietaire, PSID groupe, PACL dacl, PACL sacl);
};
[[nodiscard]] const TFonctionsSecurite &FonctionsSecuriteSysteme() noexcept;

// The SID as text (S-1-5-18); empty when it cannot be converted.
[[nodiscard]] std::string TexteSid(PSID sid);
// The owner and the DACL of a file or folder. 0 or the system's error code.
[[nodiscard]] uint32_t LitSecuriteObjet(const std::string &chemin, const TFonctionsSecurite &fonctions,
                                        TSecuriteObjet &securite) noexcept;
// Sets the owner and a DACL that inherits nothing from above, both given as SDDL ("O:BAD:P(A;OICI;FA;;;SY)...").
// 0 or the system's error code.
[[nodiscard]] uint32_t EcritSecuriteProtegee(const std::string &chemin, const std::string &sddl,
                                             const TFonctionsSecurite &fonctions) noexcept;
