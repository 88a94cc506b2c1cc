// Test helper: TientFichier [-lecture] <path> <ms> <event> [release event]. Holds the file open, signals the event
// once it holds it, and lets go after ms milliseconds, or as soon as the release event is signalled when one is
// named. By default it holds the file for writing, sharing it with readers only, as another console does; with
// -lecture it holds an existing file for reading, sharing it with readers only, as a spreadsheet showing it does.
#include "common/Possede.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    const bool lecture = argc > 1 && std::strcmp(argv[1], "-lecture") == 0;
    if (lecture) {
        --argc;
        ++argv;
    }
    if (argc != 4 && argc != 5)
        return 2;
    THandleFichier fichier(CreateFileA(argv[1], lecture ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       lecture ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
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
