#include "tests/app/ServiceSousSonNom.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "env/ServiceSurveillance.h"

#include <sddl.h>

namespace {
// What Windows would hold for a program folder made by an administrator.
constexpr char SddlAdministrateurs[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";
std::string ExecutableSur;
std::string DossierSur;
} // namespace

void DefinitProgrammeSur(const std::string &executable, const std::string &dossier)
{
    ExecutableSur = executable;
    DossierSur = dossier;
}

DWORD WINAPI LitSecuriteProgrammeSur(LPCSTR nom, SE_OBJECT_TYPE genre, SECURITY_INFORMATION quoi, PSID *proprietaire,
                                     PSID *groupe, PACL *dacl, PACL *sacl, PSECURITY_DESCRIPTOR *descripteur)
{
    if (!EgalSansCasseAscii(nom, ExecutableSur) && !EgalSansCasseAscii(nom, DossierSur))
        return ::GetNamedSecurityInfoA(nom, genre, quoi, proprietaire, groupe, dacl, sacl, descripteur);
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(SddlAdministrateurs, SDDL_REVISION_1, &sd, nullptr))
        return ::GetLastError();
    BOOL defaut = FALSE, presente = FALSE;
    if (proprietaire)
        ::GetSecurityDescriptorOwner(sd, proprietaire, &defaut);
    if (groupe)
        *groupe = nullptr;
    if (sacl)
        *sacl = nullptr;
    if (dacl)
        ::GetSecurityDescriptorDacl(sd, &presente, dacl, &defaut);
    *descripteur = sd;
    return ERROR_SUCCESS;
}

std::string DossierPersonnelRegistre()
{
    TCleRegistre cle;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        KEY_READ, cle.put()) != ERROR_SUCCESS)
        return {};
    char tampon[MAX_PATH]{};
    DWORD taille = sizeof tampon - 1;
    if (::RegQueryValueExA(cle.get(), "Personal", nullptr, nullptr, reinterpret_cast<BYTE *>(tampon), &taille) !=
        ERROR_SUCCESS)
        return {};
    return tampon;
}

DWORD EtatService(DWORD *erreur, DWORD *pid)
{
    THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    THandleService service(
        gestionnaire ? ::OpenServiceA(gestionnaire.get(), NomServiceSurveillance, SERVICE_QUERY_STATUS) : nullptr);
    const DWORD err = ::GetLastError();
    if (erreur)
        *erreur = service ? 0 : err;
    SERVICE_STATUS_PROCESS statut{};
    DWORD requis = 0;
    if (!service || !::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&statut),
                                            sizeof statut, &requis))
        return 0;
    if (pid)
        *pid = statut.dwProcessId;
    return statut.dwCurrentState;
}

bool ServiceInstalle()
{
    DWORD erreur = 0;
    (void)EtatService(&erreur);
    return erreur != ERROR_SERVICE_DOES_NOT_EXIST;
}
