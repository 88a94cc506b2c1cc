// Test helper: EcritLignes <path> <prefix> <count> <ready event> <start event> [historique|lots]. Signals that it
// is ready, waits for the start, then writes <prefix>-000, <prefix>-001, ... as a second console would: log lines,
// with "lots" log lines in batches of 10, or with "historique" outage episodes of servers of those names, closing
// the history as the console does.
#include "common/Possede.h"
#include "env/FichierHistorique.h"
#include "env/FichierLog.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 6 && !(argc == 7 && (std::strcmp(argv[6], "historique") == 0 || std::strcmp(argv[6], "lots") == 0)))
        return 2;
    const bool historique = argc == 7 && std::strcmp(argv[6], "historique") == 0;
    const bool lots = argc == 7 && std::strcmp(argv[6], "lots") == 0;
    THandle pret(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]));
    THandle depart(OpenEventA(SYNCHRONIZE, FALSE, argv[5]));
    if (!pret || !depart)
        return 3;
    (historique ? FichierHistorique : FichierLog) = argv[1];
    const unsigned long n = std::strtoul(argv[3], nullptr, 10);
    SetEvent(pret.get());
    if (WaitForSingleObject(depart.get(), 20000) != WAIT_OBJECT_0)
        return 4;
    std::vector<std::string> lot;
    for (unsigned long i = 0; i < n; ++i) {
        char texte[64];
        std::snprintf(texte, sizeof texte, "%s-%03lu", argv[2], i);
        if (lots) {
            lot.push_back(texte);
            if (lot.size() == 10 || i + 1 == n) {
                EcritLignesLog(lot);
                lot.clear();
            }
        } else if (historique)
            EcritEpisode({texte, "05/03/2024 14:07:09", "05/03/2024 14:12:19", 310, 10061, "refus; net", 2, 0});
        else
            EcritLog(texte);
    }
    // What the other writer kept from going in at once must go into the history, not elsewhere.
    if (historique) {
        const TClotureHistorique cloture = TermineHistorique(20000);
        if (cloture.LignesDatees != 0 || cloture.Perdues != 0)
            return 5;
    }
    return 0;
}
