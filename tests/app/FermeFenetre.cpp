// Closes the console's window as a user would (WM_CLOSE) and waits for its program to end.
// FermeFenetre.exe [secondes]: 0 closed and ended, 1 no window, 2 still running after the wait.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const DWORD secondes = argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 10;
    const HWND fenetre = ::FindWindowA("TForm1", nullptr);
    if (!fenetre) {
        std::fprintf(stderr, "FermeFenetre: no console window\n");
        return 1;
    }
    DWORD pid = 0;
    ::GetWindowThreadProcessId(fenetre, &pid);
    const HANDLE processus = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    ::PostMessageA(fenetre, WM_CLOSE, 0, 0);
    if (!processus)
        return 0;
    const DWORD r = ::WaitForSingleObject(processus, secondes * 1000);
    ::CloseHandle(processus);
    return r == WAIT_OBJECT_0 ? 0 : 2;
}
