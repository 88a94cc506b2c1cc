// Test helper: EcritLignes <path> <prefix> <count> <ready event> <start event>. Signals that it is ready, waits
// for the start, then logs <prefix>-000, <prefix>-001, ... through the log writer, as a second console would.
#include "common/Possede.h"
#include "env/FichierLog.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 6)
        return 2;
    THandle pret(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]));
    THandle depart(OpenEventA(SYNCHRONIZE, FALSE, argv[5]));
    if (!pret || !depart)
        return 3;
    FichierLog = argv[1];
    const unsigned long n = std::strtoul(argv[3], nullptr, 10);
    SetEvent(pret.get());
    if (WaitForSingleObject(depart.get(), 20000) != WAIT_OBJECT_0)
        return 4;
    for (unsigned long i = 0; i < n; ++i) {
        char texte[64];
        std::snprintf(texte, sizeof texte, "%s-%03lu", argv[2], i);
        EcritLog(texte);
    }
    return 0;
}
