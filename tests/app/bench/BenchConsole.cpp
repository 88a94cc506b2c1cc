// Figures of the console, printed, never asserted:
//   BenchConsole demarrage   start-up to window shown, 2000 servers against an empty list; peak memory
//   BenchConsole cycle       one watch cycle over 500 answering servers against 500 plain blocking exchanges
//                            on kept connections; CPU time of the window's thread between cycles
//   BenchConsole memoire     peak memory of the program with 2000 monitored rows
// Servers live on 127.0.3.1 to 127.0.3.250 (port 5010); the scratch folder is the Personal folder meanwhile.
#include "app/CycleSurveillance.h"
#include "app/EtatConsole.h"
#include "app/FVavovirudEzedivu.h"
#include "common/Possede.h"
#include "demo/PointService.h"
#include "env/FichierLog.h"
#include "platform/ClientSocketWinsock.h"
#include "protocol/Entete.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr const char *CleDossiers = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string Dossier()
{
    char temp[MAX_PATH]{};
    ::GetTempPathA(sizeof temp, temp);
    const std::string d = std::string(temp) + "vebench" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

// Points the Personal folder at the scratch folder and puts the previous value back at the end.
class TPersonnel
{
  public:
    explicit TPersonnel(const std::string &dossier)
    {
        TCleRegistre cle;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, CleDossiers, 0, KEY_READ | KEY_WRITE, cle.put()) != ERROR_SUCCESS)
            return;
        char tampon[1024]{};
        DWORD taille = sizeof tampon - 1;
        Existait = ::RegQueryValueExA(cle.get(), "Personal", nullptr, nullptr, reinterpret_cast<BYTE *>(tampon),
                                      &taille) == ERROR_SUCCESS;
        Avant = tampon;
        Ecrit(dossier);
    }
    ~TPersonnel()
    {
        if (Existait)
            Ecrit(Avant);
    }

  private:
    static void Ecrit(const std::string &valeur)
    {
        TCleRegistre cle;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, CleDossiers, 0, KEY_WRITE, cle.put()) == ERROR_SUCCESS)
            ::RegSetValueExA(cle.get(), "Personal", 0, REG_SZ, reinterpret_cast<const BYTE *>(valeur.c_str()),
                             static_cast<DWORD>(valeur.size() + 1));
    }
    std::string Avant;
    bool Existait = false;
};

std::string Adresse(int i)
{
    return "127.0.3." + std::to_string(1 + i % 250);
}

std::string EcritDomaines(const std::string &dossier, int nombre)
{
    std::string texte = "<Servers>\r\n";
    for (int i = 0; i < nombre; ++i)
        texte += "  <Server Name=\"" + Adresse(i) + "\" />\r\n";
    texte += "</Servers>\r\n";
    const std::string chemin = dossier + "\\Domaines" + std::to_string(nombre) + ".xml";
    std::ofstream(chemin, std::ios::binary) << texte;
    return chemin;
}

void Pompe(DWORD dureeMs)
{
    const DWORD debut = ::GetTickCount();
    do {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                continue;
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
        }
        const DWORD ecoule = ::GetTickCount() - debut;
        if (ecoule >= dureeMs)
            break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, dureeMs - ecoule, QS_ALLINPUT);
    } while (true);
}

double Secondes(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

struct TRecherche
{
    DWORD Pid;
    HWND Trouvee;
};
BOOL CALLBACK Compare(HWND h, LPARAM p)
{
    auto *r = reinterpret_cast<TRecherche *>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    char classe[64]{};
    ::GetClassNameA(h, classe, sizeof classe);
    if (pid == r->Pid && std::string(classe) == TForm1::NomClasse && ::IsWindowVisible(h)) {
        r->Trouvee = h;
        return FALSE;
    }
    return TRUE;
}
HWND FenetreVisible(DWORD pid)
{
    TRecherche r{pid, nullptr};
    ::EnumWindows(&Compare, reinterpret_cast<LPARAM>(&r));
    return r.Trouvee;
}

std::string Programme()
{
    char chemin[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string d = chemin;
    return d.substr(0, d.find_last_of('\\')) + "\\VavovirudEzedivu.exe";
}

// Runs the program on the list; the time until its window is visible, and its memory figures after attendMs.
struct TMesure
{
    double Affichage = 0;
    SIZE_T PicTravail = 0;
    SIZE_T PicPrive = 0;
};
TMesure LanceProgramme(const std::string &domaines, DWORD attendMs)
{
    TMesure m;
    std::string ligne = "\"";
    ligne.append(Programme()).append("\" \"").append(domaines).append("\"");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    TInfoProcessus p;
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("CreateProcess: %lu\n", ::GetLastError());
        return m;
    }
    p.Prend(pi);
    HWND h = nullptr;
    while (!(h = FenetreVisible(p.Pid)))
        ::Sleep(1);
    ::QueryPerformanceCounter(&fin);
    m.Affichage = Secondes(debut, fin);
    ::Sleep(attendMs);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (::GetProcessMemoryInfo(p.Processus.get(), &pmc, sizeof pmc)) {
        m.PicTravail = pmc.PeakWorkingSetSize;
        m.PicPrive = pmc.PeakPagefileUsage;
    }
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(p.Processus.get(), 15000) != WAIT_OBJECT_0)
        ::TerminateProcess(p.Processus.get(), 1);
    return m;
}

double Mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Demarrage(const std::string &dossier)
{
    const std::string vide = EcritDomaines(dossier, 0);
    const std::string grand = EcritDomaines(dossier, 2000);
    // Nothing checked: start-up alone, no cycle work meanwhile.
    std::ofstream(dossier + "\\VavovirudEzedivu.dat", std::ios::binary | std::ios::trunc);
    std::vector<double> tVide, tGrand;
    TMesure derniere, derniereVide;
    for (int i = 0; i < 5; ++i) {
        derniereVide = LanceProgramme(vide, 500);
        tVide.push_back(derniereVide.Affichage);
        std::ofstream(dossier + "\\VavovirudEzedivu.dat", std::ios::binary | std::ios::trunc);
        derniere = LanceProgramme(grand, 500);
        tGrand.push_back(derniere.Affichage);
        std::ofstream(dossier + "\\VavovirudEzedivu.dat", std::ios::binary | std::ios::trunc);
    }
    std::printf("demarrage liste vide      : %.3f s (mediane de 5)\n", Mediane(tVide));
    std::printf("demarrage 2000 serveurs   : %.3f s (mediane de 5)\n", Mediane(tGrand));
    std::printf("rapport                   : %.2f (objectif <= 1.3)\n", Mediane(tGrand) / Mediane(tVide));
    std::printf("memoire 2000 lignes       : pic de travail %.1f Mo, pic prive %.1f Mo (objectif <= 20 Mo)\n",
                derniere.PicTravail / 1048576.0, derniere.PicPrive / 1048576.0);
    std::printf("memoire liste vide        : pic de travail %.1f Mo, pic prive %.1f Mo (Wine compris)\n",
                derniereVide.PicTravail / 1048576.0, derniereVide.PicPrive / 1048576.0);
    return 0;
}

int Memoire(const std::string &dossier)
{
    // Every row checked and queried (nothing listens: each query is refused at once).
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    const TMesure m = LanceProgramme(EcritDomaines(dossier, 2000), 25000);
    std::printf("memoire 2000 lignes surveillees : pic de travail %.1f Mo, pic prive %.1f Mo (objectif <= 25 Mo)\n",
                m.PicTravail / 1048576.0, m.PicPrive / 1048576.0);
    return 0;
}

// One plain request and its whole reply on a blocking socket.
bool EchangeSimple(SOCKET s)
{
    TEntete demande;
    demande.Magique = MagiqueEntete;
    demande.Commande = Commande::DemandeInfo;
    if (::send(s, reinterpret_cast<const char *>(&demande), sizeof demande, 0) != sizeof demande)
        return false;
    TEntete reponse;
    int lu = 0;
    while (lu < static_cast<int>(sizeof reponse)) {
        const int n = ::recv(s, reinterpret_cast<char *>(&reponse) + lu, static_cast<int>(sizeof reponse) - lu, 0);
        if (n <= 0)
            return false;
        lu += n;
    }
    std::vector<char> reste(static_cast<size_t>(reponse.Longueur1) + static_cast<size_t>(reponse.Longueur2));
    size_t total = 0;
    while (total < reste.size()) {
        const int n = ::recv(s, reste.data() + total, static_cast<int>(reste.size() - total), 0);
        if (n <= 0)
            return false;
        total += static_cast<size_t>(n);
    }
    return true;
}

int Cycle(const std::string &dossier)
{
    constexpr int NombreServeurs = 500;
    std::vector<std::unique_ptr<TPointService>> points;
    for (int i = 0; i < 250; ++i) {
        points.push_back(std::make_unique<TPointService>());
        if (points.back()->Demarre(Adresse(i), 5010, {}) != 0) {
            std::printf("point %s : echec\n", Adresse(i).c_str());
            return 1;
        }
    }

    // Reference: 500 exchanges on kept blocking connections.
    std::vector<TSocket> prises;
    for (int i = 0; i < NombreServeurs; ++i) {
        TSocket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = ::htons(5010);
        a.sin_addr.s_addr = ::inet_addr(Adresse(i).c_str());
        if (::connect(s.get(), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return 1;
        prises.push_back(std::move(s));
    }
    for (auto &s : prises)
        (void)EchangeSimple(s.get());
    std::vector<double> simples;
    for (int tour = 0; tour < 3; ++tour) {
        LARGE_INTEGER debut, fin;
        ::QueryPerformanceCounter(&debut);
        for (auto &s : prises)
            if (!EchangeSimple(s.get()))
                return 1;
        ::QueryPerformanceCounter(&fin);
        simples.push_back(Secondes(debut, fin));
    }
    prises.clear();

    // Every row checked: no selection left by an earlier run (Wine reuses process ids, hence scratch folders).
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    TForm1 form({EcritDomaines(dossier, NombreServeurs)});
    if (form.Cree(SW_SHOWNOACTIVATE) != 0)
        return 1;
    Pompe(0); // start message: the first cycle opens the connections
    std::vector<double> cycles;
    for (int tour = 0; tour < 3; ++tour) {
        LARGE_INTEGER debut, fin;
        ::QueryPerformanceCounter(&debut);
        form.TimerDogTimer();
        ::QueryPerformanceCounter(&fin);
        cycles.push_back(Secondes(debut, fin));
    }
    std::printf("500 echanges bloquants    : %.3f s (mediane de 3)\n", Mediane(simples));
    std::printf("cycle sur 500 serveurs    : %.3f s (mediane de 3)\n", Mediane(cycles));
    std::printf("rapport                   : %.2f (objectif <= 1.3)\n", Mediane(cycles) / Mediane(simples));

    // Between cycles: the window's thread only waits for messages.
    FILETIME c0, s0, u0, c1, s1, u1, k0, k1;
    ::GetThreadTimes(::GetCurrentThread(), &c0, &s0, &k0, &u0);
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    // The timer's period starts again now: the measure ends just before its next tick, so no cycle runs in it.
    (void)form.TimerDog.Demarre(form.Handle(), TForm1::IdTimerDog, 10000);
    Pompe(9000);
    ::QueryPerformanceCounter(&fin);
    ::GetThreadTimes(::GetCurrentThread(), &c1, &s1, &k1, &u1);
    const auto cent = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    const double cpu = static_cast<double>((cent(k1) - cent(k0)) + (cent(u1) - cent(u0))) / 1e7;
    std::printf("CPU entre deux cycles     : %.3f %% d'un coeur sur %.1f s (objectif < 1 %%)\n",
                100.0 * cpu / Secondes(debut, fin), Secondes(debut, fin));
    form.Detruit();
    Pompe(0);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string dossier = Dossier();
    TPersonnel personnel(dossier);
    TUsageWinsock winsock;
    if (mode == "demarrage")
        return Demarrage(dossier);
    if (mode == "memoire")
        return Memoire(dossier);
    if (mode == "cycle")
        return Cycle(dossier);
    std::puts("Usage : BenchConsole demarrage|cycle|memoire");
    return 2;
}
