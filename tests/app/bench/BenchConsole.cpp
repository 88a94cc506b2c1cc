// Figures of the console, printed, never asserted:
//   BenchConsole demarrage   start-up to window shown, 2000 servers against an empty list; peak memory
//   BenchConsole cycle       one watch cycle over 500 answering servers against 500 plain blocking exchanges
//                            on kept connections; CPU time of the window's thread between cycles
//   BenchConsole memoire     peak memory of the program with 2000 monitored rows
//   BenchConsole simultanes  /simultanes:N: 1000 servers of which 100 never answer (N = 64 and 128, against the
//                            cycle one after the other measured on a share of the list and scaled); 500 answering
//                            servers with N = 64 against N = 1; 2000 rows with N = 256: memory and CPU between
//                            cycles
//   BenchConsole dixmille    10 000 servers: start-up against an empty list; the first cycle with 1000 silent ones
//                            at /simultanes:1024 and 256, and with every one refusing at /simultanes:256: its
//                            length, the window thread's time per journaled line, the longest wait of a message
//                            sent to the window, the lines' order; private memory at /simultanes:1024. The answering
//                            and silent endpoints (127.0.10.1-100, 127.0.11.1-20) are served natively by
//                            tools/points-bench.py, started by tools/bench-console.sh
//   BenchConsole flot       peers that flood the console (127.0.13.1-2, served natively) run by the program's own
//                            loop: the longest wait of a message sent to the window, the other servers asked at every
//                            cycle, the close's length; against nothing listening there
//   BenchConsole pannenoms  10 000 names at /simultanes:1024: the first cycle when the name service fails each name
//                            after 12 s, never answers, or answers in 2 s, against 10 000 silent servers; 1024
//                            names that fail after 12 s or never come back on the console's own threads
//   BenchConsole frisememoire  10 000 rows with /frise after 6 cycles and after a 24-hour outage of all of them on
//                            the test clock, against the same without /frise
// Servers live on 127.0.3.1 to 127.0.3.250, and on 127.0.7.x (answering) and 127.0.8.x (silent) for the several-at-
// once figures (port 5010); the scratch folder is the Personal folder meanwhile.
#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "app/FVavovirudEzedivu.h"
#include "watch/MaintenanceConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Possede.h"
#include "demo/PointService.h"
#include "env/FichierHistorique.h"
#include "env/FichierLog.h"
#include "env/FichierMaintenance.h"
#include "env/LectureHistorique.h"
#include "env/LigneHistorique.h"
#include "common/Textes.h"
#include "watch/LectureFrise.h"
#include "env/Maintenance.h"
#include "platform/ClientSocketWinsock.h"
#include "protocol/Entete.h"
#include "protocol/GetIP.h"
#include "protocol/ResolutionAsynchrone.h"
#include "platform/UiApplication.h"
#include "recovery/ThreadRedemarrer.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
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

std::string EcritListe(const std::string &dossier, const std::string &nom, const std::vector<std::string> &serveurs)
{
    std::string texte = "<Servers>\r\n";
    for (const std::string &s : serveurs)
        texte += "  <Server Name=\"" + s + "\" />\r\n";
    texte += "</Servers>\r\n";
    const std::string chemin = dossier + "\\" + nom + ".xml";
    std::ofstream(chemin, std::ios::binary) << texte;
    return chemin;
}

std::string EcritDomaines(const std::string &dossier, int nombre)
{
    std::vector<std::string> serveurs;
    for (int i = 0; i < nombre; ++i)
        serveurs.push_back(Adresse(i));
    return EcritListe(dossier, "Domaines" + std::to_string(nombre), serveurs);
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
        form.Surveillance->TimerDogTimer();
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
    (void)form.Surveillance->TimerDog.Demarre(form.Surveillance->Handle(), TSurveillance::IdTimerDog, 10000);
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
// One watch cycle of a window already open (its first cycle done), in seconds.
double CpuFenetre = 0; // CPU time of the window's thread during the last DureeCycle, in seconds

double DureeCycle(TForm1 &form)
{
    FILETIME c, e, k0, u0, k1, u1;
    ::GetThreadTimes(::GetCurrentThread(), &c, &e, &k0, &u0);
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    form.Surveillance->TimerDogTimer();
    ::QueryPerformanceCounter(&fin);
    ::GetThreadTimes(::GetCurrentThread(), &c, &e, &k1, &u1);
    const auto cent = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    CpuFenetre = static_cast<double>((cent(k1) - cent(k0)) + (cent(u1) - cent(u0))) / 1e7;
    return Secondes(debut, fin);
}

// Opens the console in this process on the list with the arguments, runs its first cycle, then measures the next.
double CycleApresLePremier(const std::string &dossier, std::vector<std::string> arguments)
{
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    TForm1 form(std::move(arguments));
    if (form.Cree(SW_SHOWNOACTIVATE) != 0)
        return -1;
    form.Surveillance->TimerDog.Arrete();
    Pompe(0); // start message: the first cycle opens the connections
    const double d = DureeCycle(form);
    form.Detruit();
    Pompe(0);
    return d;
}

// Memory and CPU of the window's thread between two cycles, for 2000 rows asked 256 at a time.
void MemoireEtRepos(const std::string &dossier)
{
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    std::string ligne = "\"";
    ligne.append(Programme()).append("\" /simultanes:256 \"").append(EcritDomaines(dossier, 2000)).append("\"");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    TInfoProcessus p;
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    p.Prend(pi);
    HWND h = nullptr;
    while (!(h = FenetreVisible(p.Pid)))
        ::Sleep(1);
    // Several cycles, then CPU over 9 s between two of them (the timer's period is 10 s).
    ::Sleep(25000);
    FILETIME c, e, k0, u0, k1, u1;
    ::GetProcessTimes(p.Processus.get(), &c, &e, &k0, &u0);
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    ::Sleep(9000);
    ::QueryPerformanceCounter(&fin);
    ::GetProcessTimes(p.Processus.get(), &c, &e, &k1, &u1);
    const auto cent = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    const double cpu = static_cast<double>((cent(k1) - cent(k0)) + (cent(u1) - cent(u0))) / 1e7;
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(p.Processus.get(), &pmc, sizeof pmc);
    std::printf("2000 lignes /simultanes:256 : pic prive %.1f Mo, pic de travail %.1f Mo (objectif <= 25 Mo)\n",
                pmc.PeakPagefileUsage / 1048576.0, pmc.PeakWorkingSetSize / 1048576.0);
    std::printf("CPU du processus sur %.1f s (entre deux cycles au plus un cycle court) : %.3f %% d'un coeur "
                "(objectif < 1 %%)\n",
                Secondes(debut, fin), 100.0 * cpu / Secondes(debut, fin));
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(p.Processus.get(), 15000) != WAIT_OBJECT_0)
        ::TerminateProcess(p.Processus.get(), 1);
}

int Simultanes(const std::string &dossier, bool seulementCinqCents)
{
    // 1000 servers: every tenth accepts and never answers; the others answer. Few endpoints, each serving many
    // rows, so that the endpoints' own threads weigh little beside the console.
    std::vector<std::unique_ptr<TPointService>> points;
    TOptionsPointService muet;
    muet.Muet = true;
    for (int i = 0; i < 9; ++i) {
        points.push_back(std::make_unique<TPointService>());
        if (points.back()->Demarre("127.0.7." + std::to_string(i + 1), 5010, {}) != 0) {
            std::puts("points : echec");
            return 1;
        }
    }
    for (int i = 0; i < 2; ++i) {
        points.push_back(std::make_unique<TPointService>());
        if (points.back()->Demarre("127.0.8." + std::to_string(i + 1), 5010, muet) != 0) {
            std::puts("points : echec");
            return 1;
        }
    }
    if (seulementCinqCents)
        points.clear();
    std::vector<std::string> mille, part;
    for (int i = 0; i < 1000; ++i)
        mille.push_back(i % 10 == 9 ? "127.0.8." + std::to_string(i / 10 % 2 + 1)
                                    : "127.0.7." + std::to_string(i % 9 + 1));
    // The one-after-the-other cycle would take hours on the whole list: measured on its first 50 rows (5 silent).
    part.assign(mille.begin(), mille.begin() + 50);
    const std::string listeMille = EcritListe(dossier, "Mille", mille);
    if (!seulementCinqCents) {
        const std::string listePart = EcritListe(dossier, "Cinquante", part);
        const double n64 = CycleApresLePremier(dossier, {"/simultanes:64", listeMille});
        const double n128 = CycleApresLePremier(dossier, {"/simultanes:128", listeMille});
        const double unParUn = CycleApresLePremier(dossier, {listePart}) * 20;
        std::printf("1000 serveurs dont 100 muets, /simultanes:64  : cycle %.1f s = %.2f x 15 s (objectif <= 1.3 ; "
                    "borne : 100 x 15 s / 64 = 23.4 s)\n",
                    n64, n64 / 15);
        std::printf("1000 serveurs dont 100 muets, /simultanes:128 : cycle %.1f s = %.2f x 15 s\n", n128, n128 / 15);
        std::printf("1000 serveurs dont 100 muets, un par un       : cycle %.0f s (50 lignes mesurees, x 20)\n",
                    unParUn);
    }
    points.clear();

    // 500 answering servers, kept connections: N = 64 against N = 1; replies at once on loopback (the console and
    // the endpoints then share the machine's cores), and after 10 ms, as a service busy or across a network.
    for (const uint32_t retard : {0u, 10u}) {
        TOptionsPointService options;
        options.Retard = retard;
        std::vector<std::string> cinqCentsNoms;
        for (int i = 0; i < 10; ++i) {
            points.push_back(std::make_unique<TPointService>());
            if (points.back()->Demarre("127.0.7." + std::to_string(i + 11), 5010, options) != 0) {
                std::puts("points : echec");
                return 1;
            }
        }
        for (int i = 0; i < 500; ++i)
            cinqCentsNoms.push_back("127.0.7." + std::to_string(i % 10 + 11));
        const std::string cinqCents = EcritListe(dossier, "CinqCents", cinqCentsNoms);
        std::vector<double> un, soixanteQuatre, cpuUn, cpuSoixanteQuatre;
        for (int tour = 0; tour < 3; ++tour) {
            un.push_back(CycleApresLePremier(dossier, {cinqCents}));
            cpuUn.push_back(CpuFenetre);
            soixanteQuatre.push_back(CycleApresLePremier(dossier, {"/simultanes:64", cinqCents}));
            cpuSoixanteQuatre.push_back(CpuFenetre);
        }
        std::printf("500 serveurs, reponse %2u ms : CPU du fil de la fenetre un par un %.3f s, /simultanes:64 %.3f s\n",
                    retard, Mediane(cpuUn), Mediane(cpuSoixanteQuatre));
        std::printf("500 serveurs, reponse %2u ms : un par un %.3f s, /simultanes:64 %.3f s, rapport %.2f (objectif "
                    "<= 0.3, medianes de 3)\n",
                    retard, Mediane(un), Mediane(soixanteQuatre), Mediane(soixanteQuatre) / Mediane(un));
        points.clear();
    }

    if (!seulementCinqCents)
        MemoireEtRepos(dossier);
    return 0;
}
// The longest time a message sent to the window waits to be handled, probed every 20 ms from another thread.
class TSondeReponse
{
  public:
    explicit TSondeReponse(HWND fenetre)
        : Fil([this, fenetre] {
              while (!Fin) {
                  LARGE_INTEGER a, b;
                  ::QueryPerformanceCounter(&a);
                  DWORD_PTR r = 0;
                  ::SendMessageTimeoutA(fenetre, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &r);
                  ::QueryPerformanceCounter(&b);
                  const double ms = Secondes(a, b) * 1000;
                  if (ms > PireMs && !Fin)
                      PireMs = ms;
                  ::Sleep(20);
              }
              Fini = true;
          })
    {
    }
    ~TSondeReponse() { Arrete(); }
    // From another thread, while the window's thread handles its messages: the probe ends, what it measured kept.
    void Cesse()
    {
        Fin = true;
        while (!Fini)
            ::Sleep(1);
    }
    // The window's thread calls this: it keeps handling messages until the probe has ended, or a probe sent just
    // before would wait for it until its own time-out.
    double Arrete()
    {
        Fin = true;
        while (!Fini) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            ::Sleep(1);
        }
        if (Fil.joinable())
            Fil.join();
        return PireMs;
    }

  private:
    std::atomic<bool> Fin{false};
    std::atomic<bool> Fini{false};
    std::atomic<double> PireMs{0};
    std::thread Fil;
};

double CpuThread()
{
    FILETIME c, e, k, u;
    ::GetThreadTimes(::GetCurrentThread(), &c, &e, &k, &u);
    const auto cent = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(cent(k) + cent(u)) / 1e7;
}

// 10 000 rows: every tenth on a silent endpoint when muets, the others answering; or none listening (refusals).
std::vector<std::string> DixMille(bool refus)
{
    std::vector<std::string> serveurs;
    for (int i = 0; i < 10000; ++i) {
        if (refus)
            serveurs.push_back("127.0.12." + std::to_string(1 + i % 250));
        else if (i % 10 == 9)
            serveurs.push_back("127.0.11." + std::to_string(1 + i / 10 % 20));
        else
            serveurs.push_back("127.0.10." + std::to_string(1 + i % 100));
    }
    return serveurs;
}

// The first cycle of a window opened in this process on the list, with its figures.
void PremierCycle(const std::string &dossier, const char *titre, const std::string &liste, const char *simultanes,
                  const std::vector<std::string> &serveurs, double objectifS, bool secondCycle = false)
{
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
    TForm1 form({simultanes, liste});
    if (form.Cree(SW_SHOWNOACTIVATE) != 0)
        return;
    form.Surveillance->TimerDog.Arrete();
    const size_t lignesAvant = form.Memo1.Lignes().size();
    TSondeReponse sonde(form.Handle());
    const double cpu0 = CpuThread();
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    Pompe(0); // start message: the whole first cycle runs in it
    ::QueryPerformanceCounter(&fin);
    const double cpu = CpuThread() - cpu0;
    const double pire = sonde.Arrete();
    const double duree = Secondes(debut, fin);
    const std::vector<std::string> pane = form.Memo1.Lignes();
    std::vector<std::string> log;
    {
        std::ifstream f(dossier + "\\VavovirudEzedivu.log", std::ios::binary);
        std::string l;
        while (std::getline(f, l))
            log.push_back(l);
    }
    // The cycle's lines, in the pane and the log (both keep only their newest lines): each names its row, and they
    // must be the newest of the rows that journal, in row order.
    const auto nomsCycle = [](const std::vector<std::string> &lignesTexte, size_t debut) {
        std::vector<std::string> noms;
        for (size_t i = debut; i < lignesTexte.size(); ++i) {
            const size_t fin = lignesTexte[i].find("    [");
            // In the log, the date and a blank come before the name.
            const size_t nom = lignesTexte[i].find("127.");
            if (fin != std::string::npos && nom < fin)
                noms.push_back(lignesTexte[i].substr(nom, fin - nom));
        }
        return noms;
    };
    std::vector<std::string> attendus; // the rows that journal, in row order
    size_t enErreur = 0, repondants = 0;
    for (int ligne = 0; ligne < form.ListViewServeurs.NombreLignes(); ++ligne) {
        if (form.Surveillant(ligne)->NbErreurs == 0)
            continue;
        ++enErreur;
        attendus.push_back(serveurs[static_cast<size_t>(ligne)]);
    }
    const auto enOrdre = [&attendus, &repondants](const std::vector<std::string> &noms) {
        for (const std::string &n : noms)
            if (n.rfind("127.0.10.", 0) == 0)
                ++repondants;
        return noms.size() <= attendus.size() &&
               std::equal(noms.begin(), noms.end(), attendus.end() - static_cast<std::ptrdiff_t>(noms.size()));
    };
    const std::vector<std::string> nomsPane = nomsCycle(pane, lignesAvant);
    const std::vector<std::string> nomsLog = nomsCycle(log, 0);
    const bool ordrePane = enOrdre(nomsPane), ordreLog = enOrdre(nomsLog);
    const size_t lignes = enErreur;
    std::printf(
        "%s : premier cycle %.1f s (objectif <= %.1f s, rapport %.2f), %zu lignes journalisees, %zu de serveurs "
        "qui repondent ; les %zu dernieres du journal %s, les %zu dernieres du fichier LOG %s\n",
        titre, duree, objectifS, duree / objectifS, lignes, repondants, nomsPane.size(),
        ordrePane ? "dans l'ordre des lignes" : "PAS DANS L'ORDRE", nomsLog.size(),
        ordreLog ? "dans l'ordre des lignes" : "PAS DANS L'ORDRE");
    if (lignes == serveurs.size())
        std::printf("%s : fil de la fenetre %.1f s de CPU, %.3f ms par ligne journalisee (objectif <= 1 ms), plus "
                    "longue attente d'un message %.0f ms (objectif <= 250 ms)\n",
                    titre, cpu, cpu * 1000 / static_cast<double>(lignes), pire);
    else
        std::printf(
            "%s : fil de la fenetre %.1f s de CPU, %.3f ms par serveur, plus longue attente d'un message %.0f ms "
            "(objectif <= 250 ms)\n",
            titre, cpu, cpu * 1000 / static_cast<double>(serveurs.size()), pire);
    if (secondCycle) {
        // The connections are kept from now on: the cycles that follow the first one.
        TSondeReponse sondeSuivant(form.Handle());
        ::QueryPerformanceCounter(&debut);
        form.Surveillance->TimerDogTimer();
        ::QueryPerformanceCounter(&fin);
        std::printf("%s : cycle suivant %.1f s = %.2f x 15 s, plus longue attente d'un message %.0f ms\n", titre,
                    Secondes(debut, fin), Secondes(debut, fin) / 15, sondeSuivant.Arrete());
    }
    form.Detruit();
    Pompe(0);
}

int DixMilleServeurs(const std::string &dossier)
{
    // Start-up, nothing checked: 10 000 rows against an empty list.
    const std::string vide = EcritDomaines(dossier, 0);
    const std::string listeMuets = EcritListe(dossier, "DixMille", DixMille(false));
    const std::string listeRefus = EcritListe(dossier, "DixMilleRefus", DixMille(true));
    std::vector<double> tVide, tGrand;
    for (int i = 0; i < 3; ++i) {
        std::ofstream(dossier + "\\VavovirudEzedivu.dat", std::ios::binary | std::ios::trunc);
        tVide.push_back(LanceProgramme(vide, 300).Affichage);
        std::ofstream(dossier + "\\VavovirudEzedivu.dat", std::ios::binary | std::ios::trunc);
        tGrand.push_back(LanceProgramme(listeRefus, 300).Affichage);
    }
    std::printf("demarrage liste vide      : %.3f s (mediane de 3)\n", Mediane(tVide));
    std::printf("demarrage 10 000 serveurs : %.3f s (mediane de 3), rapport %.2f (objectif <= 2)\n", Mediane(tGrand),
                Mediane(tGrand) / Mediane(tVide));

    PremierCycle(dossier, "10 000 dont 1000 muets, /simultanes:1024", listeMuets, "/simultanes:1024", DixMille(false),
                 1.3 * 15, true);
    PremierCycle(dossier, "10 000 dont 1000 muets, /simultanes:256", listeMuets, "/simultanes:256", DixMille(false),
                 1.2 * 59);
    PremierCycle(dossier, "10 000 qui refusent, /simultanes:256", listeRefus, "/simultanes:256", DixMille(true), 30);

    // Private memory of the program with 10 000 monitored rows at /simultanes:1024, after two cycles.
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    std::string ligne = "\"";
    ligne.append(Programme()).append("\" /simultanes:1024 \"").append(listeMuets).append("\"");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    TInfoProcessus p;
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 1;
    p.Prend(pi);
    HWND h = nullptr;
    while (!(h = FenetreVisible(p.Pid)))
        ::Sleep(1);
    ::Sleep(45000);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(p.Processus.get(), &pmc, sizeof pmc);
    std::printf("10 000 lignes /simultanes:1024 : pic prive %.1f Mo (objectif <= 64 Mo), pic de travail %.1f Mo\n",
                pmc.PeakPagefileUsage / 1048576.0, pmc.PeakWorkingSetSize / 1048576.0);
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(p.Processus.get(), 30000) != WAIT_OBJECT_0)
        ::TerminateProcess(p.Processus.get(), 1);
    return 0;
}
// The close of a window whose 10 000 rows are all in an open error episode: what happens between the close and the
// window's end (the journal's last lines, the outage history, the end line), and the history's openings.
int Fermeture(const std::string &dossier)
{
    const std::string liste = EcritListe(dossier, "DixMilleRefus", DixMille(true));
    for (int essai = 0; essai < 3; ++essai) {
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.csv").c_str());
        TForm1 form({"/simultanes:1024", liste});
        if (form.Cree(SW_SHOWNOACTIVATE) != 0)
            return 1;
        form.Surveillance->TimerDog.Arrete();
        Pompe(0); // the first cycle: every row refused, 10 000 episodes open
        int ouverts = 0;
        for (int ligne = 0; ligne < form.ListViewServeurs.NombreLignes(); ++ligne)
            ouverts += form.Surveillant(ligne)->DebutErreur != 0 ? 1 : 0;
        const uint32_t ouverturesAvant = OuverturesHistorique();
        const double cpu0 = CpuThread();
        LARGE_INTEGER debut, fin;
        ::QueryPerformanceCounter(&debut);
        ::SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
        ::QueryPerformanceCounter(&fin);
        const double cpu = CpuThread() - cpu0;
        std::ifstream f(dossier + "\\VavovirudEzedivu.csv", std::ios::binary);
        size_t lignesHistorique = 0;
        for (std::string l; std::getline(f, l);)
            ++lignesHistorique;
        std::printf("fermeture avec %d episodes ouverts : %.3f s (CPU du fil de la fenetre %.3f s), %u ouverture(s) de "
                    "l'historique, %zu lignes dans l'historique (titres compris)\n",
                    ouverts, Secondes(debut, fin), cpu, OuverturesHistorique() - ouverturesAvant, lignesHistorique);
        Pompe(0);
    }
    return 0;
}

// 10 000 refusing servers at /simultanes:1024, with /panne-generale and without: the first cycle (the hold begins),
// then a cycle 121 s later where every restart is due (held with the switch; started, by a restart procedure that does
// nothing, without it): their length and the window thread's CPU per row.
TDateHeure HorlogeBench = 0;
TDateHeure HorlogeDuBench()
{
    return HorlogeBench;
}
uint32_t RedemarrageVide(const std::optional<std::string> &)
{
    return 0;
}

int PanneGenerale(const std::string &dossier)
{
    const std::string liste = EcritListe(dossier, "DixMilleRefus", DixMille(true));
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageVide);
    RemplaceSourceDateHeure(&HorlogeDuBench);
    // One run each: the restart threads started without the switch are never dismissed (the window goes), so a later
    // run in this process would not get as many.
    {
        for (const bool avecPanne : {false, true}) {
            ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
            ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
            HorlogeBench = DateHeureLocale();
            std::vector<std::string> arguments = {"/simultanes:1024", liste};
            if (avecPanne)
                arguments.insert(arguments.begin(), "/panne-generale");
            TForm1 form(arguments);
            if (form.Cree(SW_SHOWNOACTIVATE) != 0)
                return 1;
            form.Surveillance->TimerDog.Arrete();
            const int n = form.ListViewServeurs.NombreLignes();
            double duree[2], cpu[2];
            for (int cycle = 0; cycle < 2; ++cycle) {
                if (cycle == 1)
                    HorlogeBench += 121.0 / 86400.0;
                const double cpu0 = CpuThread();
                LARGE_INTEGER debut, fin;
                ::QueryPerformanceCounter(&debut);
                if (cycle == 0)
                    Pompe(0); // the start message runs the first cycle
                else
                    form.Surveillance->TimerDogTimer();
                ::QueryPerformanceCounter(&fin);
                duree[cycle] = Secondes(debut, fin);
                cpu[cycle] = CpuThread() - cpu0;
            }
            int threads = 0;
            for (int ligne = 0; ligne < n; ++ligne)
                threads += form.Surveillant(ligne)->ThreadRedemarrage ? 1 : 0;
            std::printf("%d refus, /simultanes:1024%s : premier cycle %.2f s (CPU %.1f us par ligne), cycle a 121 s "
                        "%.2f s (CPU %.1f us par ligne), %d redemarrage(s) lance(s)\n",
                        n, avecPanne ? " /panne-generale" : "", duree[0], cpu[0] * 1e6 / n, duree[1],
                        cpu[1] * 1e6 / n, threads);
            ::SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
            Pompe(0);
            // The restart threads end by themselves; give them a moment before the next form.
            ::Sleep(2000);
        }
    }
    RemplaceSourceDateHeure(nullptr);
    TThreadRedemarrer::RemplaceProcedure(nullptr);
    return 0;
}

// A maintenance file of 10 000 entries: MaintenanceServeur.exe's time per call, and what the console's cycle pays to
// read it when it changed, when it did not, and to look up 10 000 rows in it.
double Chrono(const std::function<void()> &travail)
{
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    travail();
    ::QueryPerformanceCounter(&fin);
    return Secondes(debut, fin);
}

int MaintenanceDixMille(const std::string &dossier)
{
    const std::string fichier = dossier + "\\maintenance-bench.txt";
    std::string contenu;
    const std::string fin = TexteInstantUtc(MaintenantUtc() + 86400);
    for (int i = 0; i < 10000; ++i)
        contenu += "SRV-" + std::to_string(i) + "\t" + fin + "\r\n";
    std::ofstream(fichier, std::ios::binary | std::ios::trunc) << contenu;

    char programme[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, programme, MAX_PATH);
    std::string outil = programme;
    outil = "\"" + outil.substr(0, outil.find_last_of('\\')) + "\\MaintenanceServeur.exe\" ";
    constexpr int Appels = 20;
    const double total = Chrono([&] {
        for (int i = 0; i < Appels; ++i) {
            std::string ligne = outil + "SRV-" + std::to_string(i * 7) + (i % 2 ? " 0" : " 30") + " \"" + fichier +
                                "\"";
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &si, &pi))
                continue;
            TInfoProcessus p;
            p.Prend(pi);
            ::WaitForSingleObject(p.Processus.get(), 60000);
        }
    });
    std::printf("MaintenanceServeur.exe, fichier de 10 000 entrees : %.1f ms par appel (%d appels)\n",
                total * 1000 / Appels, Appels);

    TMaintenanceConsole m(fichier);
    (void)m.Relit();
    constexpr int Lectures = 20;
    double change = 0;
    for (int i = 0; i < Lectures; ++i) {
        // A write time of its own for each read, whatever the file system's resolution.
        {
            THandle h(::CreateFileA(fichier.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
            FILETIME t{};
            ::GetSystemTimeAsFileTime(&t);
            t.dwHighDateTime += static_cast<DWORD>(i + 1);
            ::SetFileTime(h.get(), nullptr, nullptr, &t);
        }
        change += Chrono([&] { (void)m.Relit(); });
    }
    const double inchange = Chrono([&] {
        for (int i = 0; i < Lectures; ++i)
            (void)m.Relit();
    });
    const int64_t maintenant = MaintenantUtc();
    int trouves = 0;
    const double recherches = Chrono([&] {
        for (int i = 0; i < 10000; ++i)
            trouves += m.Fin("srv-" + std::to_string(i), maintenant) ? 1 : 0;
    });
    std::printf("cycle : lecture du fichier change %.2f ms, inchange %.3f ms ; 10 000 lignes cherchees %.2f ms "
                "(%d en maintenance) ; %u lectures\n",
                change * 1000 / Lectures, inchange * 1000 / Lectures, recherches * 1000, trouves, m.Lectures());
    return 0;
}

// 1024 names resolved at once by a name service that takes 2 s each: how many threads the process has at most, its
// private memory at its peak, and the first cycle's length.
uint32_t ResolveurLent(const std::string &, std::string &adresse)
{
    ::Sleep(2000);
    adresse = "127.0.12.1";
    return 0;
}

uint32_t ThreadsDuProcessus()
{
    TSnapshot instantane(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!instantane)
        return 0;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    uint32_t n = 0;
    for (BOOL ok = ::Thread32First(instantane.get(), &t); ok; ok = ::Thread32Next(instantane.get(), &t))
        n += t.th32OwnerProcessID == ::GetCurrentProcessId() ? 1 : 0;
    return n;
}

int Resolution(const std::string &dossier)
{
    std::vector<std::string> serveurs;
    for (int i = 0; i < 1024; ++i)
        serveurs.push_back("srv-" + std::to_string(i) + ".bench");
    const std::string liste = EcritListe(dossier, "MilleNoms", serveurs);
    ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
    RemplaceResolveur(&ResolveurLent);
    const uint32_t avant = ThreadsDuProcessus();
    std::atomic<bool> fini{false};
    std::atomic<uint32_t> threadsMax{0};
    std::thread guet([&] {
        while (!fini) {
            threadsMax = std::max(threadsMax.load(), ThreadsDuProcessus());
            ::Sleep(50);
        }
    });
    TForm1 form({"/simultanes:1024", liste});
    if (form.Cree(SW_SHOWNOACTIVATE) != 0)
        return 1;
    form.Surveillance->TimerDog.Arrete();
    LARGE_INTEGER debut, fin;
    ::QueryPerformanceCounter(&debut);
    Pompe(0); // the first cycle
    ::QueryPerformanceCounter(&fin);
    fini = true;
    guet.join();
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("1024 noms en 2 s chacun, /simultanes:1024 : %u threads au plus (%u avant la fenetre), pic prive "
                "%.1f Mo, premier cycle %.1f s\n",
                threadsMax.load(), avant, pmc.PeakPagefileUsage / 1048576.0, Secondes(debut, fin));
    form.Detruit();
    Pompe(0);
    RemplaceResolveur(nullptr);
    return 0;
}


// Peers that flood the console on port 5010 (served by tools/points-bench.py: 127.0.13.1 answers a request with bytes
// that are no message, without end; 127.0.13.2 answers, then repeats its answer unasked, without end) and two servers
// that answer, the console run by the program's own loop for 45 s (five cycles of 10 s): the longest wait of a message
// sent to the window, how many cycles asked the answering servers, and how long the close takes once posted; against
// the same console with nothing listening on the flooders' addresses.
int Flot(const std::string &dossier)
{
    for (const char *simultanes : {"/simultanes:1", "/simultanes:4"}) {
        for (const bool avecFlot : {true, false}) {
            ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
            ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
            TPointService premier, second;
            if (premier.Demarre("127.0.13.11", 5010, {}) != 0 || second.Demarre("127.0.13.12", 5010, {}) != 0)
                return 1;
            const std::string liste =
                EcritListe(dossier, "Flot", {avecFlot ? "127.0.13.1" : "127.0.13.3", avecFlot ? "127.0.13.2" : "127.0.13.4",
                                             "127.0.13.11", "127.0.13.12"});
            TForm1 form({simultanes, liste});
            if (form.Cree(SW_SHOWNOACTIVATE) != 0)
                return 1;
            const HWND h = form.Handle();
            TSondeReponse sonde(h);
            LARGE_INTEGER fermeture{}, fin{};
            std::thread guet([h, &fermeture, &sonde] {
                ::Sleep(45000);
                // The close is timed on its own: Wine takes 2 s to let a shown window go, whatever the window does.
                sonde.Cesse();
                ::QueryPerformanceCounter(&fermeture);
                ::PostMessageA(h, WM_CLOSE, 0, 0);
            });
            (void)TUiApplication().Execute();
            ::QueryPerformanceCounter(&fin);
            guet.join();
            const double pire = sonde.Arrete();
            std::printf("%s, %s : plus longue attente d'un message %.0f ms (objectif <= 250 ms), serveurs qui "
                        "repondent interroges %u et %u fois en 45 s, fermeture %.0f ms apres son envoi\n",
                        simultanes, avecFlot ? "deux pairs qui inondent" : "sans flot (refus)", pire,
                        premier.NombreDemandes(), second.NombreDemandes(), Secondes(fermeture, fin) * 1000);
            Pompe(200);
        }
    }
    return 0;
}

// A name service outage at 10 000 names (/simultanes:1024): the first cycle's length when the name service fails
// each name after 12 s, when it never answers, and when it answers each in 2 s (names of answering servers), against
// 10 000 silent servers given by their address (tools/points-bench.py, 127.0.11.1-20), as every name of a domain
// whose servers all hang would be. The system's lookup is stood in for by timers: as with the system's own, no thread
// waits for a name.
struct TRechercheBench
{
    TFinRechercheSysteme Fin;
    uint32_t Code = 0;
    std::string Adresse;
    HANDLE Minuterie = nullptr;
};
std::atomic<uint32_t> RetardRechercheMs{0};
std::atomic<uint32_t> CodeRecherche{0};
std::atomic<uint32_t> RecherchesCommencees{0};
std::atomic<uint32_t> RecherchesSimultanees{0};
std::atomic<uint32_t> RecherchesSimultaneesMax{0};
std::mutex VerrouJamais;
std::vector<TFinRechercheSysteme> Jamais;

void CALLBACK FinRechercheBench(void *contexte, BOOLEAN)
{
    auto *r = static_cast<TRechercheBench *>(contexte);
    --RecherchesSimultanees;
    r->Fin(r->Code, r->Adresse);
    // Freed by the timer queue's own thread once this callback has returned.
    (void)::DeleteTimerQueueTimer(nullptr, r->Minuterie, nullptr);
}

uint32_t RechercheBench(const std::string &nom, TFinRechercheSysteme fin) noexcept
{
    try {
        ++RecherchesCommencees;
        const uint32_t n = ++RecherchesSimultanees;
        for (uint32_t vu = RecherchesSimultaneesMax; n > vu && !RecherchesSimultaneesMax.compare_exchange_weak(vu, n);) {
        }
        if (RetardRechercheMs == 0) {
            const std::lock_guard<std::mutex> garde(VerrouJamais);
            Jamais.push_back(std::move(fin));
            return 0;
        }
        auto *r = new TRechercheBench;
        r->Fin = std::move(fin);
        r->Code = CodeRecherche;
        // The names of answering servers: 127.0.10.1 to 127.0.10.100 by their number.
        const size_t tiret = nom.find('-');
        r->Adresse = "127.0.10." + std::to_string(1 + std::stoi(nom.substr(tiret + 1)) % 100);
        if (!::CreateTimerQueueTimer(&r->Minuterie, nullptr, &FinRechercheBench, r, RetardRechercheMs, 0,
                                     WT_EXECUTEONLYONCE))
            return ::GetLastError();
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The name service on a thread: it fails each name after 12 s.
uint32_t ResolveurEchecDouze(const std::string &, std::string &)
{
    ::Sleep(12000);
    return WSATRY_AGAIN;
}

// The name service on a thread: it never answers, until the bench is over.
std::atomic<bool> FinJamais{false};
uint32_t ResolveurJamais(const std::string &, std::string &)
{
    while (!FinJamais)
        ::Sleep(50);
    return WSATRY_AGAIN;
}

int PanneDeNoms(const std::string &dossier)
{
    // Names of each case of their own: a name still being looked up from an earlier case would be joined, not asked.
    const auto listeDeNoms = [&dossier](const std::string &cas, int nombre) {
        std::vector<std::string> noms;
        for (int i = 0; i < nombre; ++i)
            noms.push_back("srv-" + std::to_string(i) + "." + cas + ".bench");
        return EcritListe(dossier, "Noms" + cas, noms);
    };
    std::vector<std::string> muets;
    for (int i = 0; i < 10000; ++i)
        muets.push_back("127.0.11." + std::to_string(1 + i % 20));
    const std::string listeMuets = EcritListe(dossier, "DixMilleMuets", muets);
    TResolutionAsynchrone::RemplaceRechercheSysteme(&RechercheBench);
    const struct
    {
        const char *Titre;
        std::string Liste;
        uint32_t RetardMs, Code;
        // The name service on threads of the console's, as where the system has no lookup of its own (nullptr:
        // the system's lookup stood in for).
        uint32_t (*ResolveurThreads)(const std::string &, std::string &);
    } cas[] = {
        {"10 000 serveurs muets donnes par leur adresse", listeMuets, 0, 0, nullptr},
        {"10 000 noms que le service de noms fait echouer en 12 s chacun", listeDeNoms("echec", 10000), 12000,
         WSATRY_AGAIN, nullptr},
        {"10 000 noms auxquels le service de noms ne repond jamais", listeDeNoms("jamais", 10000), 0, 0, nullptr},
        {"10 000 noms que le service de noms resout en 2 s chacun", listeDeNoms("lent", 10000), 2000, 0, nullptr},
        {"1024 noms que le service de noms fait echouer en 12 s chacun, sur 64 threads a la console",
         listeDeNoms("threads", 1024), 12000, WSATRY_AGAIN, &ResolveurEchecDouze},
        {"1024 noms auxquels le service de noms ne repond jamais, sur 64 threads a la console",
         listeDeNoms("threadsjamais", 1024), 0, 0, &ResolveurJamais},
    };
    for (const auto &c : cas) {
        RemplaceResolveur(c.ResolveurThreads);
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
        {
            const std::lock_guard<TVerrouStations> garde(VerrouStations);
            Stations.clear();
        }
        RetardRechercheMs = c.RetardMs;
        CodeRecherche = c.Code;
        RecherchesCommencees = 0;
        RecherchesSimultaneesMax = RecherchesSimultanees.load();
        const uint32_t threadsAvant = ThreadsDuProcessus();
        TForm1 form({"/simultanes:1024", c.Liste});
        if (form.Cree(SW_SHOWNOACTIVATE) != 0)
            return 1;
        form.Surveillance->TimerDog.Arrete();
        form.CheckBoxRedemarrer.DefinitCochee(false);
        form.CheckBoxRedemarrerClick();
        TSondeReponse sonde(form.Handle());
        LARGE_INTEGER debut, fin;
        ::QueryPerformanceCounter(&debut);
        Pompe(0); // the first cycle
        ::QueryPerformanceCounter(&fin);
        const double pire = sonde.Arrete();
        size_t enErreur = 0;
        for (int ligne = 0; ligne < form.ListViewServeurs.NombreLignes(); ++ligne)
            enErreur += form.Surveillant(ligne)->NbErreurs != 0 ? 1 : 0;
        std::printf("%s : premier cycle %.1f s, %zu serveurs en erreur, %u recherches de noms (%u au plus a la fois), "
                    "%u threads de plus qu'avant la fenetre a la fin, plus longue attente d'un message %.0f ms\n",
                    c.Titre, Secondes(debut, fin), enErreur, RecherchesCommencees.load(),
                    RecherchesSimultaneesMax.load(), ThreadsDuProcessus() - std::min(threadsAvant, ThreadsDuProcessus()),
                    pire);
        form.Detruit();
        Pompe(0);
    }
    FinJamais = true;
    TResolutionAsynchrone::RemplaceRechercheSysteme(nullptr);
    RemplaceResolveur(nullptr);
    return 0;
}
} // namespace

namespace {
size_t MemoirePrivee()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PagefileUsage;
}

// The timeline strips (/frise) with 10 000 rows: start-up and cycles against the same without it, the memory a row's
// strip holds, the 5 MB history read and shown, and one screen of rows drawn while scrolling.
int FriseDixMille(const std::string &dossier)
{
    // 10 000 servers of names of their own, none listening: each history episode names one row, as on a domain.
    std::vector<std::string> serveurs;
    for (int i = 0; i < 10000; ++i)
        serveurs.push_back("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
    const std::string liste = EcritListe(dossier, "DixMilleFrise", serveurs);
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageVide);
    RemplaceSourceDateHeure(&HorlogeDuBench);
    const std::string historique = dossier + "\\VavovirudEzedivu.csv";
    for (const bool avecFrise : {false, true}) {
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
        ::DeleteFileA(historique.c_str());
        HorlogeBench = DateHeureLocale();
        std::vector<std::string> arguments = {"/simultanes:1024", liste};
        if (avecFrise)
            arguments.insert(arguments.begin(), "/frise");
        const size_t memoireAvant = MemoirePrivee();
        LARGE_INTEGER t0, t1;
        ::QueryPerformanceCounter(&t0);
        auto form = std::make_unique<TForm1>(arguments);
        if (form->Cree(SW_SHOWNOACTIVATE) != 0)
            return 1;
        ::QueryPerformanceCounter(&t1);
        form->Surveillance->TimerDog.Arrete();
        // The rows fail for more than 120 s: no restart, whose threads would blur the figures.
        form->CheckBoxRedemarrer.DefinitCochee(false);
        form->CheckBoxRedemarrerClick();
        const int n = form->ListViewServeurs.NombreLignes();
        Pompe(0); // the first cycle
        double cpu = 0, duree = 0;
        const int cycles = 5;
        for (int c = 0; c < cycles; ++c) {
            // Ten seconds on, and one cycle in five crosses into the strip's next slot.
            HorlogeBench += (c == cycles - 1 ? 135.0 : 10.0) / 86400.0;
            const double cpu0 = CpuThread();
            LARGE_INTEGER d, f;
            ::QueryPerformanceCounter(&d);
            form->Surveillance->TimerDogTimer();
            Pompe(0);
            ::QueryPerformanceCounter(&f);
            cpu += CpuThread() - cpu0;
            duree += Secondes(d, f);
        }
        const size_t apres = MemoirePrivee();
        const size_t memoire = apres > memoireAvant ? apres - memoireAvant : 0;
        size_t octetsFrises = 0;
        for (int ligne = 0; ligne < n; ++ligne)
            octetsFrises += form->Surveillant(ligne)->Frise.Octets();
        std::printf("%d lignes%s : fenetre creee en %.2f s, cycle (refus, /simultanes:1024) %.2f s dont CPU du thread "
                    "de la fenetre %.3f s (%.1f us par ligne), memoire privee ajoutee %.1f Mo (%.0f octets par ligne), "
                    "frises %.0f octets par ligne\n",
                    n, avecFrise ? " /frise" : "", Secondes(t0, t1), duree / cycles, cpu / cycles,
                    cpu / cycles * 1e6 / n, static_cast<double>(memoire) / 1048576.0,
                    static_cast<double>(memoire) / n, static_cast<double>(octetsFrises) / n);

        // One screen of rows drawn, at twenty places of the list: the mean time in ms.
        const HWND h = form->ListViewServeurs.Handle();
        const auto ecranMoyenMs = [h, n] {
            const int ecrans = 20;
            double dessin = 0;
            for (int e = 0; e < ecrans; ++e) {
                ListView_EnsureVisible(h, n * e / ecrans, FALSE);
                dessin += Chrono([h] { ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
            }
            return dessin / ecrans * 1000;
        };
        std::printf("  un ecran de %d lignes dessine en %.2f ms en moyenne\n", ListView_GetCountPerPage(h),
                    ecranMoyenMs());

        if (avecFrise) {
            // A history of 5 MB: episodes of the 10 000 servers over the last day.
            std::string contenu = std::string(EnteteHistoriqueUtf8) + "\r\n";
            for (int i = 0; contenu.size() < TailleCoupeHistorique - 200; ++i) {
                TEpisodePanne ep;
                ep.Serveur = serveurs[static_cast<size_t>(i) % serveurs.size()];
                const TDateHeure debut = HorlogeBench - (i % 1440) / 1440.0;
                ep.Debut = TexteDateHeure(debut);
                ep.Fin = TexteDateHeure(debut + 120.0 / 86400);
                ep.DureeSecondes = 120;
                ep.CodePremiereErreur = 10061;
                ep.TexteErreur = "Aucune connexion n'a pu etre etablie car l'ordinateur cible l'a expressement refusee";
                contenu += ComposeLigneHistorique(ep);
            }
            { std::ofstream(historique, std::ios::binary) << contenu; }
            const auto format = TFormatDateLocale::Deduit(TexteDateHeure(ComposeDateHeure(MomentApresMidiFormat)),
                                                          TexteDateHeure(ComposeDateHeure(MomentMatinFormat)));
            if (!format)
                return 1;
            const int64_t maintenant = MillisecondesLocales(HorlogeBench);
            LARGE_INTEGER d, m, f;
            ::QueryPerformanceCounter(&d);
            std::string lu;
            (void)LitHistoriqueEntier(historique, lu);
            auto lecture = std::make_unique<TLectureHistorique>(
                LitHistorique(lu, *format, maintenant - 24 * 3600000LL, maintenant));
            ::QueryPerformanceCounter(&m);
            const size_t episodes = lecture->Episodes.size();
            ::SendMessageA(form->Surveillance->Handle(), TSurveillance::MessageHistoriqueFrise, 0, reinterpret_cast<LPARAM>(lecture.release()));
            ::UpdateWindow(h);
            ::QueryPerformanceCounter(&f);
            std::printf("  historique de %.1f Mo (%zu episodes des 24 h) : lu et analyse hors de la fenetre en %.2f s, "
                        "montre dans les frises en %.3f s par le thread de la fenetre\n",
                        static_cast<double>(contenu.size()) / 1048576.0, episodes, Secondes(d, m), Secondes(m, f));
            std::printf("  frises remplies par l'historique : un ecran dessine en %.2f ms en moyenne\n",
                        ecranMoyenMs());
        }
        ::SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
        Pompe(0);
        form.reset();
        ::Sleep(1000);
    }
    ::DeleteFileA(historique.c_str());
    RemplaceSourceDateHeure(nullptr);
    TThreadRedemarrer::RemplaceProcedure(nullptr);
    return 0;
}

// The strips' memory: 10 000 refusing rows with /frise after their first 6 cycles, then after a 24-hour outage of all
// of them simulated on the test clock (a failure noted every 10 s, a restart attempt every 180 s, at the strips' own
// pace); against the same console without /frise after its first 6 cycles.
int FriseMemoire(const std::string &dossier, bool avecFrise)
{
    std::vector<std::string> serveurs;
    for (int i = 0; i < 10000; ++i)
        serveurs.push_back("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
    const std::string liste = EcritListe(dossier, "DixMilleFrise", serveurs);
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageVide);
    RemplaceSourceDateHeure(&HorlogeDuBench);
    {
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.dat").c_str());
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.log").c_str());
        ::DeleteFileA((dossier + "\\VavovirudEzedivu.csv").c_str());
        HorlogeBench = DateHeureLocale();
        std::vector<std::string> arguments = {"/simultanes:1024", liste};
        if (avecFrise)
            arguments.insert(arguments.begin(), "/frise");
        const size_t avant = MemoirePrivee();
        auto form = std::make_unique<TForm1>(arguments);
        if (form->Cree(SW_SHOWNOACTIVATE) != 0)
            return 1;
        form->Surveillance->TimerDog.Arrete();
        form->CheckBoxRedemarrer.DefinitCochee(false);
        form->CheckBoxRedemarrerClick();
        Pompe(0); // the first cycle
        for (int c = 1; c < 6; ++c) {
            HorlogeBench += 10.0 / 86400.0;
            form->Surveillance->TimerDogTimer();
            Pompe(0);
        }
        const int n = form->ListViewServeurs.NombreLignes();
        const auto octetsFrises = [&form, n] {
            size_t octets = 0;
            for (int ligne = 0; ligne < n; ++ligne)
                octets += form->Surveillant(ligne)->Frise.Octets();
            return static_cast<double>(octets) / n;
        };
        const size_t apres6 = MemoirePrivee();
        std::printf("10 000 lignes%s apres 6 cycles : memoire privee ajoutee %.1f Mo (%.0f octets par ligne), frises "
                    "%.0f octets par ligne\n",
                    avecFrise ? " /frise" : "", static_cast<double>(apres6 - std::min(avant, apres6)) / 1048576.0,
                    static_cast<double>(apres6 - std::min(avant, apres6)) / n, octetsFrises());
        if (avecFrise) {
            // Every row fails for 24 hours, seen every 10 s, a restart attempted every 180 s.
            LARGE_INTEGER d, f;
            ::QueryPerformanceCounter(&d);
            int64_t t = static_cast<int64_t>(TicksMonotones());
            for (int pas = 1; pas <= 24 * 360; ++pas) {
                t += 10000;
                for (int ligne = 0; ligne < n; ++ligne) {
                    TFrise &frise = form->Surveillant(ligne)->Frise;
                    (void)frise.Note(*form->Surveillance->EchelleFrise(), t, TEtatFrise::Echec, 10061, true, 10000);
                    if (pas % 18 == 0)
                        (void)frise.Note(*form->Surveillance->EchelleFrise(), t, TEtatFrise::Redemarrage, 0, true, 10000);
                }
            }
            ::QueryPerformanceCounter(&f);
            const size_t apres24 = MemoirePrivee();
            std::printf("10 000 lignes /frise apres une panne de 24 h de toutes (simulee en %.1f s) : memoire privee "
                        "ajoutee %.1f Mo (%.0f octets par ligne), frises %.0f octets par ligne\n",
                        Secondes(d, f), static_cast<double>(apres24 - std::min(avant, apres24)) / 1048576.0,
                        static_cast<double>(apres24 - std::min(avant, apres24)) / n, octetsFrises());
        }
        ::SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
        Pompe(0);
        form.reset();
        ::Sleep(1000);
    }
    RemplaceSourceDateHeure(nullptr);
    TThreadRedemarrer::RemplaceProcedure(nullptr);
    return 0;
}

// Each case in a process of its own: memory a first case freed would make the second look smaller.
int FriseMemoireProcessus()
{
    char chemin[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    for (const char *cas : {"frisememoire-sans", "frisememoire-avec"}) {
        std::string ligne = "\"" + std::string(chemin) + "\" " + cas;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        TInfoProcessus p;
        if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
            return 1;
        p.Prend(pi);
        ::WaitForSingleObject(p.Processus.get(), INFINITE);
    }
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
    if (mode == "simultanes" || mode == "simultanes-cycle")
        return Simultanes(dossier, mode == "simultanes-cycle");
    if (mode == "dixmille")
        return DixMilleServeurs(dossier);
    if (mode == "fermeture")
        return Fermeture(dossier);
    if (mode == "resolution")
        return Resolution(dossier);
    if (mode == "panne")
        return PanneGenerale(dossier);
    if (mode == "maintenance")
        return MaintenanceDixMille(dossier);
    if (mode == "frise")
        return FriseDixMille(dossier);
    if (mode == "flot")
        return Flot(dossier);
    if (mode == "frisememoire")
        return FriseMemoireProcessus();
    if (mode == "frisememoire-sans" || mode == "frisememoire-avec")
        return FriseMemoire(dossier, mode == "frisememoire-avec");
    if (mode == "pannenoms")
        return PanneDeNoms(dossier);
    std::puts("Usage : BenchConsole demarrage|cycle|memoire|simultanes|simultanes-cycle|dixmille|fermeture|resolution|"
              "panne|maintenance|frise|flot|pannenoms|frisememoire");
    return 2;
}
