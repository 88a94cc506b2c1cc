// Figures of the information request, printed for the record (not a test):
//  1. median time of one DemandeInfo on a kept loopback connection to the demo endpoint, next to a plain blocking
//     Winsock client doing the same exchange;
//  2. CPU time the console tool uses while it waits 15 s for the reply of a silent peer.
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

namespace
{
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
    while (taille > 0)
    {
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
    for (int i = 0; i <= Tours; ++i)
    {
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

double SecondesFichier(const FILETIME &f)
{
    ULARGE_INTEGER u;
    u.LowPart = f.dwLowDateTime;
    u.HighPart = f.dwHighDateTime;
    return static_cast<double>(u.QuadPart) / 1e7;
}
} // namespace

int main()
{
    const TUsageWinsock winsock;
    TPointService service;
    if (const uint32_t err = service.Demarre(AdresseService, 5010, {}); err != 0)
    {
        std::printf("demo endpoint: error %u\n", err);
        return 1;
    }

    TGetInfoServeur info(0);
    std::vector<double> tempsDemande;
    for (int i = 0; i <= Tours; ++i)
    {
        LARGE_INTEGER debut;
        ::QueryPerformanceCounter(&debut);
        if (const uint32_t r = info.DemandeInfo(AdresseService, 15000, 10000); r != 0)
        {
            std::printf("DemandeInfo: error %u\n", r);
            return 1;
        }
        if (i > 0)
            tempsDemande.push_back(MillisecondesDepuis(debut));
    }
    std::vector<double> tempsBloquant;
    if (!ClientBloquant(tempsBloquant))
    {
        std::printf("blocking client failed: %d\n", ::WSAGetLastError());
        return 1;
    }
    const double mDemande = Mediane(tempsDemande), mBloquant = Mediane(tempsBloquant);
    std::printf("DemandeInfo, kept loopback connection: median %.3f ms over %d requests\n", mDemande, Tours);
    std::printf("blocking Winsock client, same exchange: median %.3f ms over %d requests\n", mBloquant, Tours);
    std::printf("ratio: %.2f (goal <= 1.2)\n", mDemande / mBloquant);
    std::fflush(stdout);

    // The console waiting 15 s on a peer that never answers.
    TOptionsPointService muet;
    muet.Muet = true;
    TPointService silencieux;
    if (silencieux.Demarre(AdresseMuette, 5010, muet) != 0)
        return 1;
    char chemin[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string ligne = chemin;
    ligne = "\"" + ligne.substr(0, ligne.find_last_of("\\/") + 1) + "InterrogeServeur.exe\" " + AdresseMuette;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    const THandleFichier nul(::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    si.hStdOutput = si.hStdError = nul.get();
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                          &pi))
    {
        std::printf("cannot start the console: %lu\n", ::GetLastError());
        return 1;
    }
    TInfoProcessus console;
    console.Prend(pi);
    ::WaitForSingleObject(console.Processus.get(), 60000);
    DWORD code = 0;
    ::GetExitCodeProcess(console.Processus.get(), &code);
    FILETIME creation, fin, noyau, utilisateur;
    ::GetProcessTimes(console.Processus.get(), &creation, &fin, &noyau, &utilisateur);
    const double duree = SecondesFichier(fin) - SecondesFichier(creation);
    const double cpu = SecondesFichier(noyau) + SecondesFichier(utilisateur);
    std::printf("console on a silent peer: result %lu after %.2f s, CPU %.3f s = %.2f%% of one core (goal < 1%%)\n",
                code, duree, cpu, duree > 0 ? 100.0 * cpu / duree : 0.0);
    return 0;
}
