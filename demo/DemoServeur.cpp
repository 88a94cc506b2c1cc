// The demo service endpoint as a program: answers information requests until it is ended (Ctrl+C, or the process
// is killed). Usage: DemoServeur <listen address> [port, 5010] [date text of the D line].
#include "common/Textes.h"
#include "common/TexteEnEntier.h"
#include "demo/PointService.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("Usage : DemoServeur <adresse> [port] [date]\n", stdout);
        return ERROR_INVALID_PARAMETER;
    }
    int32_t port = 5010;
    if (argc >= 3 && (!TexteEnEntier(argv[2], port) || port <= 0 || port > 65535)) {
        std::fputs("Port invalide\n", stdout);
        return ERROR_INVALID_PARAMETER;
    }
    TOptionsPointService options;
    if (argc >= 4)
        options.DateService = argv[3];
    TPointService point;
    const uint32_t resultat = point.Demarre(argv[1], static_cast<uint16_t>(port), options);
    if (resultat != 0) {
        std::string texte = TexteErreurSysteme(resultat);
        std::printf("Erreur %u %s\n", resultat, texte.c_str());
        return static_cast<int>(resultat);
    }
    std::printf("%s:%d\n", argv[1], static_cast<int>(port));
    std::fflush(stdout);
    for (;;)
        ::Sleep(INFINITE);
}
