#include "demo/RezizazInstallation.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "demo/RezizazConfiguration.h"

#include <cstring>

namespace {
// This executable's path as the service manager must see it. A 32-bit process on 64-bit Windows sees the 32-bit
// system folder under the name of the native one; the manager, a native process, would not find it there.
std::string CheminPourGestionnaire()
{
    char chemin[MAX_PATH] = {};
    const DWORD longueur = ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    if (longueur == 0 || longueur >= MAX_PATH)
        return {};
    std::string resultat(chemin, longueur);
#ifndef _WIN64
    BOOL wow64 = FALSE;
    char systeme[MAX_PATH] = {};
    char systeme32[MAX_PATH] = {};
    const UINT lSysteme = ::GetSystemDirectoryA(systeme, MAX_PATH);
    const UINT lSysteme32 = ::GetSystemWow64DirectoryA(systeme32, MAX_PATH);
    if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64 && lSysteme > 0 && lSysteme < MAX_PATH &&
        lSysteme32 > 0 && lSysteme32 < MAX_PATH && resultat.size() > lSysteme && resultat[lSysteme] == '\\' &&
        ::_strnicmp(resultat.c_str(), systeme, lSysteme) == 0)
        resultat = std::string(systeme32, lSysteme32) + resultat.substr(lSysteme);
#endif
    return resultat;
}
// Leaves how the installer was run (its command line and current directory) beside the settings, for the tests
// of whoever launches it.
void NoteInstallation(const std::string &nomService)
{
    TCleRegistre cle;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, CleParametresRezizaz(nomService).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, cle.put(), nullptr) != ERROR_SUCCESS)
        return;
    char dossier[MAX_PATH] = {};
    const DWORD longueur = ::GetCurrentDirectoryA(MAX_PATH, dossier);
    const char *ligne = ::GetCommandLineA();
    ::RegSetValueExA(cle.get(), "LigneInstallation", 0, REG_SZ, reinterpret_cast<const BYTE *>(ligne),
                     static_cast<DWORD>(std::strlen(ligne) + 1));
    if (longueur > 0 && longueur < MAX_PATH)
        ::RegSetValueExA(cle.get(), "RepertoireInstallation", 0, REG_SZ, reinterpret_cast<const BYTE *>(dossier),
                         longueur + 1);
}
} // namespace

uint32_t InstalleRezizaz(const std::string &nomService)
{
    const std::string chemin = CheminPourGestionnaire();
    if (chemin.empty())
        return DerniereErreurOu(ERROR_BAD_PATHNAME);
    std::string ligne = "\"" + chemin + "\"";
    if (nomService != "Zarazururaz")
        ligne += " /nom " + nomService;

    THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!gestionnaire)
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    THandleService service(::CreateServiceA(
        gestionnaire.get(), nomService.c_str(), nomService.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
        SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, ligne.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    NoteInstallation(nomService);
    return 0;
}

uint32_t DesinstalleRezizaz(const std::string &nomService)
{
    THandleService gestionnaire;
    THandleService service;
    gestionnaire.reset(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!gestionnaire)
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    service.reset(::OpenServiceA(gestionnaire.get(), nomService.c_str(), SERVICE_ALL_ACCESS));
    if (!service)
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    SERVICE_STATUS statut{};
    ::ControlService(service.get(), SERVICE_CONTROL_STOP, &statut);
    if (!::DeleteService(service.get()))
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    return 0;
}
