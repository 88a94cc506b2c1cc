#include "service/DesinstallationService.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "service/AttenteService.h"

uint32_t DesinstalleServiceSurveillance(const std::string &nomService, uint32_t delaiArretMs,
                                        TBilanDesinstallation &bilan) noexcept
{
    bilan = {};
    THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!gestionnaire)
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    THandleService service(
        ::OpenServiceA(gestionnaire.get(), nomService.c_str(), DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    SERVICE_STATUS_PROCESS statut{};
    DWORD requis = 0;
    if (::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&statut), sizeof statut,
                               &requis) &&
        statut.dwCurrentState != SERVICE_STOPPED) {
        bilan.EtaitEnMarche = true;
        bilan.CodeArret = ArreteEtAttend(service.get(), delaiArretMs, statut);
    }
    bilan.EtatFinal = statut.dwCurrentState;
    if (!::DeleteService(service.get()))
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    return 0;
}
