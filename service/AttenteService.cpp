#include "service/AttenteService.h"

#include "common/Textes.h"

#include <algorithm>

namespace {
constexpr DWORD PasMin = 100;
constexpr DWORD PasMax = 1000;

bool EnTransition(DWORD etat) noexcept
{
    return etat == SERVICE_START_PENDING || etat == SERVICE_STOP_PENDING || etat == SERVICE_CONTINUE_PENDING ||
           etat == SERVICE_PAUSE_PENDING;
}

uint32_t LitStatut(SC_HANDLE service, SERVICE_STATUS_PROCESS &statut) noexcept
{
    DWORD requis = 0;
    if (!::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&statut), sizeof statut,
                                &requis))
        return DerniereErreurOu(ERROR_INTERNAL_ERROR);
    return 0;
}
} // namespace

uint32_t AttendFinTransition(SC_HANDLE service, uint32_t delaiMs, SERVICE_STATUS_PROCESS &statut) noexcept
{
    const ULONGLONG debut = ::GetTickCount64();
    for (;;) {
        const uint32_t erreur = LitStatut(service, statut);
        if (erreur != 0)
            return erreur;
        if (!EnTransition(statut.dwCurrentState))
            return 0;
        const ULONGLONG ecoule = ::GetTickCount64() - debut;
        if (ecoule >= delaiMs)
            return ERROR_TIMEOUT;
        // A tenth of the hint the service gave, as the service samples advise, within bounds of our own.
        const DWORD pas = std::clamp<DWORD>(statut.dwWaitHint / 10, PasMin, PasMax);
        ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pas, delaiMs - ecoule)));
    }
}

uint32_t ArreteEtAttend(SC_HANDLE service, uint32_t delaiMs, SERVICE_STATUS_PROCESS &statut) noexcept
{
    uint32_t erreur = LitStatut(service, statut);
    if (erreur != 0)
        return erreur;
    if (statut.dwCurrentState == SERVICE_STOPPED)
        return 0;
    SERVICE_STATUS arret{};
    if (!::ControlService(service, SERVICE_CONTROL_STOP, &arret)) {
        const DWORD refus = ::GetLastError();
        // Stopped meanwhile, or already stopping: the wait below tells.
        if (refus != ERROR_SERVICE_NOT_ACTIVE && refus != ERROR_SERVICE_CANNOT_ACCEPT_CTRL)
            return refus != 0 ? refus : ERROR_INTERNAL_ERROR;
    }
    erreur = AttendFinTransition(service, delaiMs, statut);
    if (erreur != 0)
        return erreur;
    return statut.dwCurrentState == SERVICE_STOPPED ? 0 : ERROR_SERVICE_REQUEST_TIMEOUT;
}

uint32_t CodeSortieService(const SERVICE_STATUS_PROCESS &statut) noexcept
{
    return statut.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR ? statut.dwServiceSpecificExitCode
                                                                  : statut.dwWin32ExitCode;
}
