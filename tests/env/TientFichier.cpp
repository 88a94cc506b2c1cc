// Test helper: TientFichier <path> <ms> <event> [release event]. Holds the file open for writing, sharing it with
// readers only, signals the event once it holds it, and lets go after ms milliseconds, or as soon as the
// release event is signalled when one is named.
#include "common/Possede.h"

#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5)
        return 2;
    THandleFichier fichier(
        CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!fichier)
        return 3;
    THandle lacher;
    if (argc == 5) {
        lacher.reset(OpenEventA(SYNCHRONIZE, FALSE, argv[4]));
        if (!lacher)
            return 4;
    }
    THandle evenement(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]));
    if (!evenement || !SetEvent(evenement.get()))
        return 4;
    const DWORD ms = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    if (lacher)
        WaitForSingleObject(lacher.get(), ms);
    else
        Sleep(ms);
    return 0;
}
