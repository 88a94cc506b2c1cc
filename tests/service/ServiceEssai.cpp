// A service for the tests, installed under a name of the test's own in place of VavovirudEzedivu.exe: it writes the
// arguments its C runtime gave main() to arguments.txt beside itself, one per line, then runs until it is stopped.
#include <windows.h>

#include <fstream>
#include <string>

namespace {
SERVICE_STATUS_HANDLE Statut = nullptr;
HANDLE Arret = nullptr;

void Signale(DWORD etat)
{
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = etat;
    s.dwControlsAccepted = etat == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(Statut, &s);
}

DWORD WINAPI Controle(DWORD code, DWORD, LPVOID, LPVOID)
{
    if (code == SERVICE_CONTROL_STOP) {
        Signale(SERVICE_STOP_PENDING);
        SetEvent(Arret);
    }
    return NO_ERROR;
}

void WINAPI Principal(DWORD, LPSTR *)
{
    Statut = RegisterServiceCtrlHandlerExA("", &Controle, nullptr);
    Signale(SERVICE_RUNNING);
    WaitForSingleObject(Arret, INFINITE);
    Signale(SERVICE_STOPPED);
}
} // namespace

int main(int argc, char **argv)
{
    char chemin[MAX_PATH]{};
    GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string dossier = chemin;
    dossier.resize(dossier.find_last_of('\\') + 1);
    {
        std::ofstream sortie(dossier + "arguments.txt", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            sortie << argv[i] << '\n';
    }
    Arret = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char nom[] = "";
    SERVICE_TABLE_ENTRYA table[] = {{nom, &Principal}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
