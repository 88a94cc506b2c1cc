// Helper process of the tests: sleeps, then exits with code 7 so that its own end tells from a termination (0).
//   Dormeur.exe <milliseconds, 0 or not a number = two minutes> [file receiving the current directory]
// Options such as "/install /silent" are taken as no file, so it also stands in for an installer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc > 2 && argv[2][0] != '/') {
        char dossier[MAX_PATH] = {};
        ::GetCurrentDirectoryA(MAX_PATH, dossier);
        if (FILE *f = std::fopen(argv[2], "wb")) {
            std::fputs(dossier, f);
            std::fclose(f);
        }
    }
    const unsigned long ms = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    // Never forever: a test that fails half-way must not leave it behind for long.
    ::Sleep(ms != 0 ? ms : 120000);
    return 7;
}
