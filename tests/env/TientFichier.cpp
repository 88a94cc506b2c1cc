// Test helper: TientFichier <path> <ms> <event>. Holds the file open for writing, sharing it with readers only,
// signals the event once it holds it, and lets go after ms milliseconds.
#include "common/Possede.h"

#include <windows.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    THandleFichier fichier(
        CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!fichier)
        return 3;
    THandle evenement(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]));
    if (!evenement || !SetEvent(evenement.get()))
        return 4;
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    return 0;
}
