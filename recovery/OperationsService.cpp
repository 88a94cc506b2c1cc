#include "recovery/OperationsService.h"

#include "common/Possede.h"
#include "common/Textes.h"

#include <atomic>

// Filled by the service manager: seven 32-bit fields in both widths.
static_assert(sizeof(SERVICE_STATUS) == 28, "service status as the service manager fills it");

namespace {
std::atomic<TOuvreGestionnaire> OuvreGestionnaireRemplace{nullptr};

// Access rights and controls as the service manager defines them.
constexpr DWORD AccesGestionnaireTotal = SC_MANAGER_ALL_ACCESS;  // 0xF003F
constexpr DWORD AccesGestionnaireLecture = GENERIC_READ;         // 0x80000000
constexpr DWORD AccesServiceTotal = SERVICE_ALL_ACCESS;          // 0xF01FF
constexpr DWORD AccesServiceDemarrage = SERVICE_START;           // 0x10
constexpr DWORD AccesServiceInterrogation = SERVICE_INTERROGATE; // 0x80

// A failure must never read as success, even when the system left no error code.
uint32_t Erreur() noexcept
{
    return DerniereErreurOu(ERROR_INTERNAL_ERROR);
}

SC_HANDLE OuvreGestionnaire(const char *nomMachine, DWORD acces) noexcept
{
    const TOuvreGestionnaire remplace = OuvreGestionnaireRemplace.load(std::memory_order_acquire);
    return remplace != nullptr ? remplace(nomMachine, nullptr, acces) : ::OpenSCManagerA(nomMachine, nullptr, acces);
}

// Opens the manager and the service with the given rights; 0 or the failing open's error.
uint32_t OuvreService(const char *nomService, const char *nomMachine, DWORD accesGestionnaire, DWORD accesService,
                      THandleService &gestionnaire, THandleService &service) noexcept
{
    gestionnaire.reset(OuvreGestionnaire(nomMachine, accesGestionnaire));
    if (!gestionnaire)
        return Erreur();
    service.reset(::OpenServiceA(gestionnaire.get(), nomService, accesService));
    if (!service)
        return Erreur();
    return 0;
}
} // namespace

void RemplaceOuvreGestionnaire(TOuvreGestionnaire ouvre) noexcept
{
    OuvreGestionnaireRemplace.store(ouvre, std::memory_order_release);
}

uint32_t ArreteService(const char *nomService, bool supprime, const char *nomMachine) noexcept
{
    // Declared first so the service handle closes before the manager's.
    THandleService gestionnaire;
    THandleService service;
    const uint32_t ouverture =
        OuvreService(nomService, nomMachine, AccesGestionnaireTotal, AccesServiceTotal, gestionnaire, service);
    if (ouverture != 0)
        return ouverture;

    SERVICE_STATUS statut{};
    uint32_t resultat = 0;
    if (!::ControlService(service.get(), SERVICE_CONTROL_STOP, &statut))
        resultat = Erreur();
    if (supprime) {
        if (::DeleteService(service.get()))
            resultat = 0;
        else {
            const uint32_t erreurSuppression = Erreur();
            // A failed stop keeps its own code: it says more than the deletion's.
            if (resultat == 0)
                resultat = erreurSuppression;
        }
    }
    return resultat;
}

uint32_t DemarreService(const char *nomService, const char *nomMachine) noexcept
{
    THandleService gestionnaire;
    THandleService service;
    const uint32_t ouverture =
        OuvreService(nomService, nomMachine, AccesGestionnaireTotal, AccesServiceDemarrage, gestionnaire, service);
    if (ouverture != 0)
        return ouverture;
    if (!::StartServiceA(service.get(), 0, nullptr))
        return Erreur();
    return 0;
}

uint32_t InterrogeService(const char *nomService, const char *nomMachine, int32_t &etat) noexcept
{
    etat = 0;
    THandleService gestionnaire;
    THandleService service;
    const uint32_t ouverture = OuvreService(nomService, nomMachine, AccesGestionnaireLecture, AccesServiceInterrogation,
                                            gestionnaire, service);
    if (ouverture != 0)
        return ouverture;
    SERVICE_STATUS statut{};
    if (!::ControlService(service.get(), SERVICE_CONTROL_INTERROGATE, &statut))
        return Erreur();
    etat = static_cast<int32_t>(statut.dwCurrentState);
    return 0;
}
