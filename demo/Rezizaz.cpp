// Rezizaz.exe: a test service that tests and the demo install, start, stop and restart.
//   Rezizaz.exe /install [/silent] [/nom X]   installs the service (default name Zarazururaz) and exits
//   Rezizaz.exe /uninstall [/silent] [/nom X] stops and deletes it
//   Rezizaz.exe [/nom X]                      run by the service manager
#include "demo/PointService.h"
#include "demo/RezizazConfiguration.h"
#include "demo/RezizazInstallation.h"

#include "common/Possede.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The state that the service manager's callbacks need; they offer no other way in.
struct TService
{
    std::string Nom = "Zarazururaz";
    SERVICE_STATUS_HANDLE Statut = nullptr;
    SERVICE_STATUS Etat{};
    THandle ArretDemande;
    bool ResteApresArret = false;
};
TService Service;

void Signale(DWORD etat) noexcept
{
    Service.Etat.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    Service.Etat.dwCurrentState = etat;
    Service.Etat.dwControlsAccepted = etat == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    Service.Etat.dwWin32ExitCode = NO_ERROR;
    Service.Etat.dwWaitHint = etat == SERVICE_RUNNING || etat == SERVICE_STOPPED ? 0 : 3000;
    ::SetServiceStatus(Service.Statut, &Service.Etat);
}

DWORD WINAPI Commande(DWORD controle, DWORD, void *, void *) noexcept
{
    switch (controle) {
    case SERVICE_CONTROL_STOP: {
        // The switches are read again here, so that a test can clear them to end a service that ignored a stop.
        const TConfigurationRezizaz configuration = LitConfigurationRezizaz(Service.Nom);
        if (configuration.IgnoreArret)
            return NO_ERROR;
        Service.ResteApresArret = configuration.ResteApresArret;
        Signale(SERVICE_STOP_PENDING);
        ::SetEvent(Service.ArretDemande.get());
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
        ::SetServiceStatus(Service.Statut, &Service.Etat);
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI Principal(DWORD argc, char **argv) noexcept
{
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0')
        Service.Nom = argv[0];
    Service.Statut = ::RegisterServiceCtrlHandlerExA(Service.Nom.c_str(), &Commande, nullptr);
    if (Service.Statut == nullptr)
        return;
    Signale(SERVICE_START_PENDING);
    Service.ArretDemande.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));

    const TConfigurationRezizaz configuration = LitConfigurationRezizaz(Service.Nom);
    Service.ResteApresArret = configuration.ResteApresArret;
    {
        // Answers the information protocol while the service runs.
        TPointService point;
        TOptionsPointService options;
        options.DateService = configuration.DateService;
        options.Muet = PrendMuetUneFois(Service.Nom);
        const uint32_t demarrage = point.Demarre(configuration.Adresse, configuration.Port, options);
        if (demarrage != 0 || !Service.ArretDemande) {
            Service.Etat.dwWin32ExitCode = demarrage != 0 ? demarrage : ERROR_NOT_ENOUGH_MEMORY;
            Service.Etat.dwCurrentState = SERVICE_STOPPED;
            Service.Etat.dwControlsAccepted = 0;
            ::SetServiceStatus(Service.Statut, &Service.Etat);
            return;
        }
        Signale(SERVICE_RUNNING);
        ::WaitForSingleObject(Service.ArretDemande.get(), INFINITE);
    }
    Signale(SERVICE_STOPPED);
}

int Usage()
{
    std::fputs("Rezizaz.exe /install | /uninstall [/silent] [/nom service]\n", stderr);
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    bool installe = false;
    bool desinstalle = false;
    bool silencieux = false;
    for (int i = 1; i < argc; ++i) {
        if (::_stricmp(argv[i], "/install") == 0)
            installe = true;
        else if (::_stricmp(argv[i], "/uninstall") == 0)
            desinstalle = true;
        else if (::_stricmp(argv[i], "/silent") == 0)
            silencieux = true;
        else if (::_stricmp(argv[i], "/nom") == 0 && i + 1 < argc)
            Service.Nom = argv[++i];
        else
            return Usage();
    }

    if (installe || desinstalle) {
        const uint32_t resultat = installe ? InstalleRezizaz(Service.Nom) : DesinstalleRezizaz(Service.Nom);
        if (!silencieux)
            std::printf("%s %s: %lu\n", installe ? "install" : "uninstall", Service.Nom.c_str(),
                        static_cast<unsigned long>(resultat));
        return static_cast<int>(resultat);
    }

    char nom[257] = {};
    std::strncpy(nom, Service.Nom.c_str(), sizeof nom - 1);
    const SERVICE_TABLE_ENTRYA table[] = {{nom, &Principal}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherA(table))
        return Usage();
    // Test switch: the service said it stopped, but its process stays for a while, like a hung one.
    if (Service.ResteApresArret)
        ::Sleep(120000);
    return 0;
}
