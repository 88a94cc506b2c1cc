#include "env/ServiceSurveillance.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "env/Antislash.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <vector>

namespace {
std::atomic<const char *> NomConsulte{nullptr};

// What QueryServiceConfigA and QueryServiceConfig2A fill: asked once for the size, then with room for it.
template <typename Fonction> uint32_t LitConfiguration(Fonction lit, std::vector<BYTE> &tampon) noexcept
{
    try {
        DWORD requis = 0;
        tampon.assign(512, 0);
        if (lit(tampon.data(), static_cast<DWORD>(tampon.size()), &requis))
            return 0;
        const DWORD erreur = ::GetLastError();
        if (erreur != ERROR_INSUFFICIENT_BUFFER)
            return erreur != 0 ? erreur : ERROR_INTERNAL_ERROR;
        tampon.assign(requis, 0);
        if (lit(tampon.data(), static_cast<DWORD>(tampon.size()), &requis))
            return 0;
        const DWORD echec = ::GetLastError();
        return echec != 0 ? echec : ERROR_INTERNAL_ERROR;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
} // namespace

std::string DossierServiceSurveillance()
{
    char chemin[MAX_PATH]{};
    if (::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, chemin) != S_OK ||
        chemin[0] == '\0')
        return {};
    return AjouteAntislash(chemin) + NomServiceSurveillance;
}

uint32_t LitEtatServiceSurveillance(TEtatServiceSurveillance &etat, const char *nom) noexcept
{
    etat = {};
    try {
        // The least the manager gives ordinary users too: the console asks it without the administrator's rights.
        THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!gestionnaire)
            return DerniereErreurOu(ERROR_INTERNAL_ERROR);
        THandleService service(::OpenServiceA(gestionnaire.get(), nom, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
        const DWORD ouverture = ::GetLastError();
        if (!service) {
            if (ouverture == ERROR_SERVICE_DOES_NOT_EXIST)
                return 0;
            return ouverture != 0 ? ouverture : ERROR_INTERNAL_ERROR;
        }
        std::vector<BYTE> tampon;
        uint32_t erreur = LitConfiguration(
            [&](BYTE *t, DWORD taille, DWORD *requis) {
                return ::QueryServiceConfigA(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGA *>(t), taille,
                                             requis);
            },
            tampon);
        if (erreur != 0)
            return erreur;
        TEtatServiceSurveillance lu;
        lu.Installe = true;
        const auto *config = reinterpret_cast<const QUERY_SERVICE_CONFIGA *>(tampon.data());
        lu.TypeDemarrage = config->dwStartType;
        lu.Desactive = config->dwStartType == SERVICE_DISABLED;
        if (config->lpServiceStartName != nullptr)
            lu.Compte = config->lpServiceStartName;
        if (config->lpBinaryPathName != nullptr)
            lu.CheminBinaire = config->lpBinaryPathName;
        erreur = LitConfiguration(
            [&](BYTE *t, DWORD taille, DWORD *requis) {
                return ::QueryServiceConfig2A(service.get(), SERVICE_CONFIG_DELAYED_AUTO_START_INFO, t, taille, requis);
            },
            tampon);
        // Some systems cannot say (Wine refuses this setting): the rest still stands.
        if (erreur == 0)
            lu.Differe =
                reinterpret_cast<const SERVICE_DELAYED_AUTO_START_INFO *>(tampon.data())->fDelayedAutostart ? 1 : 0;
        SERVICE_STATUS_PROCESS statut{};
        DWORD requis = 0;
        if (::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&statut),
                                   sizeof statut, &requis)) {
            lu.Etat = statut.dwCurrentState;
            lu.Pid = statut.dwProcessId;
        }
        etat = std::move(lu);
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

bool ServiceSurveillanceEnPlace(const TEtatServiceSurveillance &etat) noexcept
{
    return etat.Installe && !etat.Desactive;
}

bool ServiceSurveillanceEnPlace(const char *nom) noexcept
{
    TEtatServiceSurveillance etat;
    return LitEtatServiceSurveillance(etat, nom) == 0 && ServiceSurveillanceEnPlace(etat);
}

void RemplaceNomServiceSurveillanceConsulte(const char *nom) noexcept
{
    NomConsulte.store(nom, std::memory_order_release);
}

const char *NomServiceSurveillanceConsulte() noexcept
{
    const char *nom = NomConsulte.load(std::memory_order_acquire);
    return nom != nullptr ? nom : NomServiceSurveillance;
}
