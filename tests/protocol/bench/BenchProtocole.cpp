// Figures of the information request, printed for the record (not a test):
//  1. median time of one DemandeInfo on a kept loopback connection to the demo endpoint, next to a plain blocking
//     Winsock client doing the same exchange;
//  2. with the argument "muet": a silent peer on 127.0.1.201:5010 for 25 s, against which tools/bench-protocole.sh
//     runs the console tool and measures its CPU time from outside (Wine's own process times are not reliable).
#include "common/Possede.h"
#include "demo/PointService.h"
#include "protocol/GetInfoServeur.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int Tours = 1000;
constexpr char AdresseService[] = "127.0.1.200";
constexpr char AdresseMuette[] = "127.0.1.201";

double MillisecondesDepuis(const LARGE_INTEGER &debut)
{
    LARGE_INTEGER fin, frequence;
    ::QueryPerformanceCounter(&fin);
    ::QueryPerformanceFrequency(&frequence);
    return 1000.0 * static_cast<double>(fin.QuadPart - debut.QuadPart) / static_cast<double>(frequence.QuadPart);
}

double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool RecoitTout(SOCKET s, char *tampon, int taille)
{
    while (taille > 0) {
        const int n = ::recv(s, tampon, taille, 0);
        if (n <= 0)
            return false;
        tampon += n;
        taille -= n;
    }
    return true;
}

// The same exchange with a blocking socket and no message queue at all.
bool ClientBloquant(std::vector<double> &temps)
{
    TSocket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in distante{};
    distante.sin_family = AF_INET;
    distante.sin_port = ::htons(5010);
    ::inet_pton(AF_INET, AdresseService, &distante.sin_addr);
    if (::connect(s.get(), reinterpret_cast<const sockaddr *>(&distante), sizeof distante) != 0)
        return false;
    const BOOL sansDelai = TRUE;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&sansDelai), sizeof sansDelai);
    const TEntete demande{MagiqueEntete, Commande::DemandeInfo, 0, 0, 0, 0};
    std::vector<char> donnees;
    for (int i = 0; i <= Tours; ++i) {
        LARGE_INTEGER debut;
        ::QueryPerformanceCounter(&debut);
        if (::send(s.get(), reinterpret_cast<const char *>(&demande), sizeof demande, 0) != sizeof demande)
            return false;
        TEntete reponse;
        if (!RecoitTout(s.get(), reinterpret_cast<char *>(&reponse), sizeof reponse))
            return false;
        donnees.resize(static_cast<size_t>(reponse.Longueur1) + static_cast<size_t>(reponse.Longueur2));
        if (!RecoitTout(s.get(), donnees.data(), static_cast<int>(donnees.size())))
            return false;
        if (i > 0) // the first one warms up
            temps.push_back(MillisecondesDepuis(debut));
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    const TUsageWinsock winsock;
    if (argc > 1 && std::string(argv[1]) == "muet") {
        TOptionsPointService muet;
        muet.Muet = true;
        TPointService silencieux;
        if (const uint32_t err = silencieux.Demarre(AdresseMuette, 5010, muet); err != 0) {
            std::printf("silent peer: error %u\n", err);
            return 1;
        }
        ::Sleep(25000);
        return 0;
    }
    TPointService service;
    if (const uint32_t err = service.Demarre(AdresseService, 5010, {}); err != 0) {
        std::printf("demo endpoint: error %u\n", err);
        return 1;
    }

    TGetInfoServeur info(0);
    std::vector<double> tempsDemande;
    for (int i = 0; i <= Tours; ++i) {
        LARGE_INTEGER debut;
        ::QueryPerformanceCounter(&debut);
        if (const uint32_t r = info.DemandeInfo(AdresseService, 15000, 10000); r != 0) {
            std::printf("DemandeInfo: error %u\n", r);
            return 1;
        }
        if (i > 0)
            tempsDemande.push_back(MillisecondesDepuis(debut));
    }
    std::vector<double> tempsBloquant;
    if (!ClientBloquant(tempsBloquant)) {
        std::printf("blocking client failed: %d\n", ::WSAGetLastError());
        return 1;
    }
    const double mDemande = Mediane(tempsDemande), mBloquant = Mediane(tempsBloquant);
    std::printf("DemandeInfo, kept loopback connection: median %.3f ms over %d requests\n", mDemande, Tours);
    std::printf("blocking Winsock client, same exchange: median %.3f ms over %d requests\n", mBloquant, Tours);
    std::printf("ratio: %.2f (goal <= 1.2)\n", mDemande / mBloquant);
    std::fflush(stdout);

    return 0;
}
