// Figures of the watch running as a Windows service under its real name, printed, never asserted. It runs in a Wine
// prefix of its own (tools/bench-service.sh): the service is installed through the library, as the installation tool
// would, with only the executable's and its folder's security answered through a seam (Wine holds none).
//   BenchService premier   N servers on loopback addresses where nothing listens (127.20.x.y, each refuses at once,
//                          each gives one error line in the log), N = 1000 and 10 000 (VE_BENCH_NOMBRES), at
//                          /simultanes:1 and 1024 (VE_BENCH_SIMULTANES): from the start (CreateProcess for the
//                          console, StartService for the service) to the moment the log holds the last row's error
//                          line (rows are journaled in their order), the console against the service on the same
//                          list. At 10 000 rows and /simultanes:1, the private memory of each process at the end of
//                          its first cycle, and the service's 30 s later
//   BenchService arret     1000 silent servers (127.0.21-24.1-250, served natively by tools/points-bench.py): the
//                          service's stop (ControlService STOP until STOPPED) 5 s after its start, at /simultanes:1
//                          and /simultanes:1024
//   BenchService attache   the service on 10 000 refusing servers (127.29.x.y), its first cycle done: a console
//                          window of this process, on the service's real pipe, from its creation to the 10 000 rows
//                          shown and painted (3 times); the snapshot's bytes; this process's memory
//   BenchService journal   the service's watch and its pipe on one thread of this process, a console on another: from
//                          a line handed over by the watch's journal (and from its row's failure) to the same line in
//                          the console's pane, over the cycle in which 10 000 servers that answered (127.28.x.y, from
//                          tools/points-bench.py) all refuse
//   BenchService periode   the service's cycle period and length as a measuring client reads them from the pipe,
//                          alone and beside 7 real console processes, on 1000 and 10 000 refusing servers
//   BenchService retirer   removes the service if an earlier run left it (the script's last step, whatever happened)
#include "app/FVavovirudEzedivu.h"
#include "app/HoteService.h"
#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "env/FichierLog.h"
#include "env/ServiceSurveillance.h"
#include "platform/AppelsDifferes.h"
#include "platform/ClientTuyau.h"
#include "platform/MessagesRetenus.h"
#include "service/DesinstallationService.h"
#include "service/InstallationService.h"
#include "tests/app/ServiceSousSonNom.h"
#include "watch/DiffusionSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/MessagesTuyau.h"

#include <windows.h>
#include <aclapi.h>
#include <psapi.h>
#include <commctrl.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::string ExecutableSur;
std::string DossierSur;
const TFonctionsSecurite Securite{&LitSecuriteProgrammeSur, &::SetNamedSecurityInfoA};

std::string DossierBinaires()
{
    char chemin[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    const std::string d = chemin;
    return d.substr(0, d.find_last_of('\\'));
}

double Secondes(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

LARGE_INTEGER Instant()
{
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t;
}

double Mediane(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string EcritListe(const std::string &chemin, const std::vector<std::string> &serveurs)
{
    std::string texte = "<Servers>\r\n";
    for (const std::string &s : serveurs)
        texte += "  <Server Name=\"" + s + "\" />\r\n";
    texte += "</Servers>\r\n";
    std::ofstream(chemin, std::ios::binary) << texte;
    return chemin;
}

// The loopback blocks of the lists: 127.20 for the first cycles, 127.29 for the consoles' figures, 127.28 for the
// servers of the journal's outage (served natively while the others refuse).
constexpr int BlocPremier = 20;
constexpr int BlocConsoles = 29;
constexpr int BlocJournal = 28;

// Row i of a refusing list: a loopback address of its own, so that its line in the log names it alone.
std::string AdresseRefus(int i, int bloc = BlocPremier)
{
    return "127." + std::to_string(bloc) + "." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
}
// The row of such an address, -1 for any other name.
int RangRefus(const std::string &nom, int bloc = BlocPremier)
{
    unsigned c = 0, a = 0, b = 0;
    char reste = 0;
    if (std::sscanf(nom.c_str(), "127.%u.%u.%u%c", &c, &a, &b, &reste) != 3 || static_cast<int>(c) != bloc || b < 1 ||
        b > 250)
        return -1;
    return static_cast<int>(a * 250 + b - 1);
}

void RetireService()
{
    if (!ServiceInstalle())
        return;
    TBilanDesinstallation bilan;
    const uint32_t code = DesinstalleServiceSurveillance(NomServiceSurveillance, 30000, bilan);
    if (code != 0)
        std::printf("desinstallation du service : erreur %u (arret %u)\n", code, bilan.CodeArret);
}

// Waits, at most 60 s, until the manager takes a connection again (1723 while it is too busy).
void AttendGestionnaire()
{
    const ULONGLONG debut = ::GetTickCount64();
    for (DWORD erreur = 0;; ::Sleep(500)) {
        THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (gestionnaire) {
            if (erreur != 0)
                std::printf("gestionnaire de services de nouveau joignable apres %.1f s (erreur %lu avant)\n",
                            static_cast<double>(::GetTickCount64() - debut) / 1000, erreur);
            return;
        }
        erreur = ::GetLastError();
        if (::GetTickCount64() - debut > 60000) {
            std::printf("gestionnaire de services injoignable depuis 60 s : %lu\n", erreur);
            return;
        }
    }
}

// The service installed for one measure, removed when this goes, whatever happened meanwhile.
class TServiceInstalle
{
  public:
    TServiceInstalle() = default;
    TServiceInstalle(const TServiceInstalle &) = delete;
    TServiceInstalle &operator=(const TServiceInstalle &) = delete;
    ~TServiceInstalle() { RetireService(); }

    // Installs (or updates) the service on these arguments; the installation starts it. 0 or the failing step's code.
    uint32_t Installe(std::vector<std::string> arguments)
    {
        AttendGestionnaire();
        TParametresInstallation parametres;
        parametres.NomService = NomServiceSurveillance;
        parametres.Dossier = DossierServiceSurveillance();
        parametres.Executable = ExecutableSur;
        parametres.Arguments = std::move(arguments);
        parametres.Securite = &Securite;
        TBilanInstallation bilan;
        const uint32_t code = InstalleServiceSurveillance(parametres, bilan);
        if (code != 0)
            std::printf("installation refusee : etape %d, code %u, %s %u\n", static_cast<int>(bilan.EtapeRefusee), code,
                        bilan.Dossier.Objet.c_str(), bilan.Dossier.Code);
        else if (bilan.EtatFinal != SERVICE_RUNNING)
            std::printf("installe, mais pas en marche : demarrage %u, etat %u, sortie %u\n", bilan.CodeDemarrage,
                        bilan.EtatFinal, bilan.CodeSortie);
        return code;
    }
};

// The manager's handle on the service, for the measured start and stop.
THandleService OuvreService(THandleService &gestionnaire)
{
    gestionnaire.reset(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!gestionnaire) {
        std::printf("OpenSCManager : %lu\n", ::GetLastError());
        return THandleService();
    }
    THandleService service(::OpenServiceA(gestionnaire.get(), NomServiceSurveillance,
                                          SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
        std::printf("OpenService : %lu\n", ::GetLastError());
    return service;
}

// Polls until the service is in that state, at most delaiMs; whether it is.
bool AttendEtat(SC_HANDLE service, DWORD etat, DWORD delaiMs)
{
    const ULONGLONG debut = ::GetTickCount64();
    for (;;) {
        SERVICE_STATUS statut{};
        if (::QueryServiceStatus(service, &statut) && statut.dwCurrentState == etat)
            return true;
        if (::GetTickCount64() - debut > delaiMs)
            return false;
        ::Sleep(10);
    }
}

// Whether ControlService's failure still let the stop through: the service had already stopped. Any other refusal
// is printed (109 is a service that ended without answering its stop request: it crashed).
bool ArretTransmis(DWORD erreur)
{
    if (erreur == ERROR_SERVICE_NOT_ACTIVE)
        return true;
    std::printf("ControlService STOP : %lu\n", erreur);
    return false;
}

// Stops the service, untimed, and waits for STOPPED.
bool Arrete(SC_HANDLE service)
{
    SERVICE_STATUS statut{};
    if (::QueryServiceStatus(service, &statut) && statut.dwCurrentState == SERVICE_STOPPED)
        return true;
    if (!::ControlService(service, SERVICE_CONTROL_STOP, &statut) && !ArretTransmis(::GetLastError()))
        return false;
    return AttendEtat(service, SERVICE_STOPPED, 60000);
}

// Follows a log file as it grows, across the cuts that keep it short: the rows whose error line has been seen.
class TSuiviLog
{
  public:
    TSuiviLog(std::string chemin, int nombre, int bloc = BlocPremier)
        : Chemin(std::move(chemin)), Bloc(bloc), Vues(static_cast<size_t>(nombre), false)
    {
    }

    // Reads what was added since the last call. True once the last row's error line has been seen.
    bool Lit()
    {
        THandleFichier f(::CreateFileA(Chemin.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            return DernierVu;
        LARGE_INTEGER taille{};
        if (!::GetFileSizeEx(f.get(), &taille))
            return DernierVu;
        // A cut moves everything: what stood just before the last read's end is no longer there.
        if (static_cast<uint64_t>(taille.QuadPart) < Position || !MemeFin(f.get())) {
            Position = 0;
            Reste.clear();
            Fin.clear();
            ++Coupes;
        }
        const uint64_t aLire = static_cast<uint64_t>(taille.QuadPart) - Position;
        if (aLire == 0)
            return DernierVu;
        std::string octets(static_cast<size_t>(aLire), '\0');
        LARGE_INTEGER depuis{};
        depuis.QuadPart = static_cast<LONGLONG>(Position);
        DWORD lus = 0;
        if (!::SetFilePointerEx(f.get(), depuis, nullptr, FILE_BEGIN) ||
            !::ReadFile(f.get(), octets.data(), static_cast<DWORD>(octets.size()), &lus, nullptr))
            return DernierVu;
        octets.resize(lus);
        Position += lus;
        Fin += octets;
        if (Fin.size() > 32)
            Fin.erase(0, Fin.size() - 32);
        Reste += octets;
        size_t debut = 0;
        for (size_t fin; (fin = Reste.find('\n', debut)) != std::string::npos; debut = fin + 1)
            Ligne(std::string_view(Reste).substr(debut, fin - debut));
        Reste.erase(0, debut);
        return DernierVu;
    }

    [[nodiscard]] size_t Distinctes() const noexcept { return NombreVues; }
    [[nodiscard]] bool DernierEstVu() const noexcept { return DernierVu; }
    [[nodiscard]] int NombreCoupes() const noexcept { return Coupes; }

  private:
    bool MemeFin(HANDLE f) const
    {
        if (Fin.empty())
            return true;
        LARGE_INTEGER depuis{};
        depuis.QuadPart = static_cast<LONGLONG>(Position - Fin.size());
        std::string octets(Fin.size(), '\0');
        DWORD lus = 0;
        return ::SetFilePointerEx(f, depuis, nullptr, FILE_BEGIN) &&
               ::ReadFile(f, octets.data(), static_cast<DWORD>(octets.size()), &lus, nullptr) && lus == Fin.size() &&
               octets == Fin;
    }
    // "<date> <name>    [<date>] Erreur n°10061 : ..."
    void Ligne(std::string_view ligne)
    {
        const size_t crochet = ligne.find("    [");
        if (crochet == std::string_view::npos || ligne.find("10061 : ", crochet) == std::string_view::npos)
            return;
        const size_t blanc = ligne.rfind(' ', crochet - 1);
        const size_t debutNom = blanc == std::string_view::npos ? 0 : blanc + 1;
        const int rang = RangRefus(std::string(ligne.substr(debutNom, crochet - debutNom)), Bloc);
        if (rang < 0 || static_cast<size_t>(rang) >= Vues.size() || Vues[static_cast<size_t>(rang)])
            return;
        Vues[static_cast<size_t>(rang)] = true;
        ++NombreVues;
        if (static_cast<size_t>(rang) + 1 == Vues.size())
            DernierVu = true;
    }

    std::string Chemin;
    int Bloc;
    std::vector<bool> Vues;
    size_t NombreVues = 0;
    bool DernierVu = false;
    uint64_t Position = 0;
    std::string Reste; // a line not yet complete
    std::string Fin;   // the last bytes read, to tell a cut
    int Coupes = 0;
};

struct TPremierCycle
{
    double Duree = -1; // start to the last row's line, in s; -1 when it never came
    size_t Vues = 0;   // distinct rows whose line was seen by then
    int Coupes = 0;    // cuts of the log seen meanwhile
};

// Polls the log every 10 ms from `debut` until its last row's line comes, at most delaiS.
TPremierCycle AttendPremierCycle(const std::string &log, int nombre, LARGE_INTEGER debut, double delaiS,
                                 int bloc = BlocPremier)
{
    TSuiviLog suivi(log, nombre, bloc);
    TPremierCycle r;
    for (;;) {
        if (suivi.Lit()) {
            r.Duree = Secondes(debut, Instant());
            break;
        }
        if (Secondes(debut, Instant()) > delaiS)
            break;
        ::Sleep(10);
    }
    r.Vues = suivi.Distinctes();
    r.Coupes = suivi.NombreCoupes();
    return r;
}

struct TMemoire
{
    double Prive = -1, PicPrive = -1, Travail = -1, PicTravail = -1; // Mo
};
TMemoire Memoire(HANDLE processus)
{
    TMemoire m;
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (!::GetProcessMemoryInfo(processus, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&pmc), sizeof pmc)) {
        std::printf("GetProcessMemoryInfo : %lu\n", ::GetLastError());
        return m;
    }
    // Wine leaves PrivateUsage at 0; Windows gives the same commit charge in both.
    m.Prive = static_cast<double>(pmc.PrivateUsage != 0 ? pmc.PrivateUsage : pmc.PagefileUsage) / 1048576.0;
    m.PicPrive = static_cast<double>(pmc.PeakPagefileUsage) / 1048576.0;
    m.Travail = static_cast<double>(pmc.WorkingSetSize) / 1048576.0;
    m.PicTravail = static_cast<double>(pmc.PeakWorkingSetSize) / 1048576.0;
    return m;
}
void AfficheMemoire(const char *qui, const char *quand, int nombre, const TMemoire &m)
{
    std::printf("%-8s %d lignes, %-26s : prive %.1f Mo (pic %.1f Mo), travail %.1f Mo (pic %.1f Mo)\n", qui, nombre,
                quand, m.Prive, m.PicPrive, m.Travail, m.PicTravail);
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
    if (pid == r->Pid && std::string(classe) == TForm1::NomClasse) {
        r->Trouvee = h;
        return FALSE;
    }
    return TRUE;
}
HWND FenetreDe(DWORD pid)
{
    TRecherche r{pid, nullptr};
    ::EnumWindows(&Compare, reinterpret_cast<LPARAM>(&r));
    return r.Trouvee;
}

void Supprime(const std::string &dossier)
{
    for (const char *nom : {"VavovirudEzedivu.dat", "VavovirudEzedivu.log", "VavovirudEzedivu.csv"})
        ::DeleteFileA((dossier + "\\" + nom).c_str());
}

// The console's first cycle on the list, measured from CreateProcess; its memory then and 30 s later when asked.
double PremierCycleConsole(const std::string &liste, const std::string &simultanes, int nombre, bool memoire)
{
    const std::string personnel = DossierPersonnelRegistre();
    if (personnel.empty()) {
        std::puts("pas de dossier Personnel dans le registre");
        return -1;
    }
    // Every row checked, a log of this run's own.
    Supprime(personnel);
    std::string ligne = "\"" + ExecutableSur + "\" " + simultanes + " \"" + liste + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    TInfoProcessus p;
    const LARGE_INTEGER debut = Instant();
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("CreateProcess : %lu\n", ::GetLastError());
        return -1;
    }
    p.Prend(pi);
    const TPremierCycle r = AttendPremierCycle(personnel + "\\VavovirudEzedivu.log", nombre, debut, 900);
    if (r.Duree < 0)
        std::printf("console  %d lignes, %s : pas de fin de premier cycle en 900 s (%zu lignes vues)\n", nombre,
                    simultanes.c_str(), r.Vues);
    else
        std::printf("console  %d lignes, %s : premier cycle %.2f s (%zu/%d lignes vues, %d coupes du fichier)\n",
                    nombre, simultanes.c_str(), r.Duree, r.Vues, nombre, r.Coupes);
    // Closed at once: a first cycle longer than 120 s makes the next one try to restart every row, and under Wine
    // each machine name opens this prefix's own manager, which then stays too busy (1723) for the service's turn.
    if (memoire && r.Duree >= 0)
        AfficheMemoire("console", "fin du premier cycle", nombre, Memoire(p.Processus.get()));
    const HWND fenetre = FenetreDe(p.Pid);
    if (fenetre)
        ::PostMessageA(fenetre, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(p.Processus.get(), 60000) != WAIT_OBJECT_0) {
        std::puts("la console ne s'est pas fermee en 60 s : terminee");
        ::TerminateProcess(p.Processus.get(), 1);
        ::WaitForSingleObject(p.Processus.get(), 10000);
    }
    return r.Duree;
}

// The service's first cycle on the list, measured from StartService; its memory then and 30 s later when asked.
double PremierCycleService(SC_HANDLE service, const std::string &simultanes, int nombre, bool memoire)
{
    const std::string dossier = DossierServiceSurveillance();
    if (!Arrete(service))
        return -1;
    // A first start: every row checked (no selection), a log of this run's own.
    Supprime(dossier);
    const LARGE_INTEGER debut = Instant();
    if (!::StartServiceA(service, 0, nullptr)) {
        std::printf("StartService : %lu\n", ::GetLastError());
        return -1;
    }
    const double lance = Secondes(debut, Instant());
    const TPremierCycle r = AttendPremierCycle(dossier + "\\" + NomFichierLogService, nombre, debut, 900);
    if (r.Duree < 0)
        std::printf("service  %d lignes, %s : pas de fin de premier cycle en 900 s (%zu lignes vues)\n", nombre,
                    simultanes.c_str(), r.Vues);
    else
        std::printf("service  %d lignes, %s : premier cycle %.2f s (StartService rendu en %.2f s ; %zu/%d lignes "
                    "vues, %d coupes du fichier)\n",
                    nombre, simultanes.c_str(), r.Duree, lance, r.Vues, nombre, r.Coupes);
    if (memoire && r.Duree >= 0) {
        DWORD pid = 0;
        (void)EtatService(nullptr, &pid);
        THandle processus(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
        if (!processus) {
            std::printf("OpenProcess %lu : %lu\n", pid, ::GetLastError());
        } else {
            AfficheMemoire("service", "fin du premier cycle", nombre, Memoire(processus.get()));
            ::Sleep(30000);
            AfficheMemoire("service", "30 s plus tard", nombre, Memoire(processus.get()));
        }
    }
    return r.Duree;
}

// Whole numbers from an environment variable, blank-separated, or the default's.
std::vector<int> Entiers(const char *variable, const char *defaut)
{
    std::vector<int> nombres;
    const char *texte = std::getenv(variable);
    const std::string s = texte && *texte ? texte : defaut;
    for (size_t debut = 0; debut < s.size();) {
        const size_t fin = std::min(s.find(' ', debut), s.size());
        if (fin > debut)
            nombres.push_back(std::atoi(s.substr(debut, fin - debut).c_str()));
        debut = fin + 1;
    }
    return nombres;
}

int Repetitions(int nombre)
{
    const char *texte = std::getenv("VE_BENCH_REPETITIONS");
    if (texte && *texte)
        return std::max(1, std::atoi(texte));
    return nombre <= 1000 ? 3 : 1;
}

std::string Travail()
{
    char temp[MAX_PATH]{};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string d = std::string(temp) + "vebench-service";
    ::CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

int PremierCycle()
{
    const std::string travail = Travail();
    for (const int nombre : Entiers("VE_BENCH_NOMBRES", "1000 10000")) {
        std::vector<std::string> serveurs;
        for (int i = 0; i < nombre; ++i)
            serveurs.push_back(AdresseRefus(i));
        const std::string liste = EcritListe(travail + "\\Refus" + std::to_string(nombre) + ".xml", serveurs);
        const int repetitions = Repetitions(nombre);
        bool memoire = nombre >= 10000;
        for (const int n : Entiers("VE_BENCH_SIMULTANES", "1 1024")) {
            const std::string simultanes = "/simultanes:" + std::to_string(n);
            // The console first: it watches nothing while the service is in place.
            RetireService();
            std::vector<double> console;
            for (int i = 0; i < repetitions; ++i)
                console.push_back(PremierCycleConsole(liste, simultanes, nombre, memoire && i == 0));

            std::vector<double> service;
            {
                TServiceInstalle installe;
                if (installe.Installe({simultanes, liste}) != 0)
                    return 1;
                THandleService gestionnaire;
                const THandleService s = OuvreService(gestionnaire);
                if (!s)
                    return 1;
                for (int i = 0; i < repetitions; ++i)
                    service.push_back(PremierCycleService(s.get(), simultanes, nombre, memoire && i == 0));
                (void)Arrete(s.get());
            }
            std::printf("== %d serveurs qui refusent, %s : premier cycle console %.2f s, service %.2f s (medianes de "
                        "%d), rapport service/console %.2f\n",
                        nombre, simultanes.c_str(), Mediane(console), Mediane(service), repetitions,
                        Mediane(service) / Mediane(console));
            std::fflush(stdout);
            // The memory at the shipped default only.
            memoire = false;
        }
    }
    return 0;
}

// Whether the service's log holds its start line (this run's own: the log was deleted before the start).
bool LogADebute(const std::string &log)
{
    std::ifstream f(log, std::ios::binary);
    std::string l;
    while (std::getline(f, l))
        if (l.find("but de la surveillance : ") != std::string::npos)
            return true;
    return false;
}

// The log's last line is the end line, and the only one.
bool LogFini(const std::string &log)
{
    std::ifstream f(log, std::ios::binary);
    std::string l, derniere;
    int fins = 0;
    while (std::getline(f, l)) {
        if (l.find("Fin de la surveillance : ") != std::string::npos)
            ++fins;
        if (!l.empty() && l != "\r")
            derniere = l;
    }
    return fins == 1 && derniere.find("Fin de la surveillance : ") != std::string::npos;
}

int Arret()
{
    std::vector<std::string> serveurs;
    for (int plage = 21; plage <= 24; ++plage)
        for (int n = 1; n <= 250; ++n)
            serveurs.push_back("127.0." + std::to_string(plage) + "." + std::to_string(n));
    const std::string liste = EcritListe(Travail() + "\\Muets1000.xml", serveurs);
    const std::string dossier = DossierServiceSurveillance();
    const int repetitions = Repetitions(1000);
    for (const char *simultanes : {"/simultanes:1", "/simultanes:1024"}) {
        std::vector<double> arrets, fins;
        TServiceInstalle installe;
        if (installe.Installe({simultanes, liste}) != 0)
            return 1;
        THandleService gestionnaire;
        const THandleService s = OuvreService(gestionnaire);
        if (!s)
            return 1;
        for (int i = 0; i < repetitions; ++i) {
            if (!Arrete(s.get()))
                return 1;
            Supprime(dossier);
            if (!::StartServiceA(s.get(), 0, nullptr)) {
                std::printf("StartService : %lu\n", ::GetLastError());
                return 1;
            }
            const ULONGLONG debut = ::GetTickCount64();
            while (!LogADebute(dossier + "\\" + NomFichierLogService) && ::GetTickCount64() - debut < 30000)
                ::Sleep(50);
            // Requests sent, their replies awaited (silent servers answer never, the wait for one is 15 s).
            ::Sleep(5000);
            DWORD pid = 0;
            if (EtatService(nullptr, &pid) != SERVICE_RUNNING) {
                std::puts("le service n'est pas en marche 5 s apres son demarrage");
                return 1;
            }
            THandle processus(::OpenProcess(SYNCHRONIZE, FALSE, pid));
            const DWORD erreurProcessus = processus ? 0 : ::GetLastError();
            SERVICE_STATUS statut{};
            const LARGE_INTEGER t0 = Instant();
            const DWORD erreurArret = ::ControlService(s.get(), SERVICE_CONTROL_STOP, &statut) ? 0 : ::GetLastError();
            const double rendu = Secondes(t0, Instant());
            if (erreurArret != 0 && !ArretTransmis(erreurArret))
                return 1;
            const bool arrete = AttendEtat(s.get(), SERVICE_STOPPED, 120000);
            const double duree = Secondes(t0, Instant());
            if (!arrete) {
                std::printf("%s : toujours pas STOPPED %.1f s apres l'arret demande\n", simultanes, duree);
                return 1;
            }
            arrets.push_back(duree);
            double fin = -1;
            if (processus && ::WaitForSingleObject(processus.get(), 60000) == WAIT_OBJECT_0)
                fin = Secondes(t0, Instant());
            else if (!processus)
                std::printf("OpenProcess %lu : %lu\n", pid, erreurProcessus);
            fins.push_back(fin);
            std::printf("%s, 1000 serveurs muets : arret %.3f s, fin du processus %.3f s, ControlService rendu en "
                        "%.3f s (%lu), ligne de fin %s\n",
                        simultanes, duree, fin, rendu, erreurArret,
                        LogFini(dossier + "\\" + NomFichierLogService) ? "une fois, la derniere" : "ABSENTE");
            std::fflush(stdout);
        }
        std::printf("== %s, 1000 serveurs muets : arret (STOP a STOPPED) %.3f s, fin du processus %.3f s "
                    "(medianes de %d), pire arret %.3f s\n",
                    simultanes, Mediane(arrets), Mediane(fins), repetitions,
                    *std::max_element(arrets.begin(), arrets.end()));
        std::fflush(stdout);
    }
    return 0;
}
// What the consoles' figures share: a refusing list in a block of its own, the restarts kept off (after 120 s of
// failure every row would try its restart, and under Wine each machine name opens this prefix's own manager).
std::vector<std::string> ServeursConsoles(int nombre, int bloc = BlocConsoles)
{
    std::vector<std::string> serveurs;
    for (int i = 0; i < nombre; ++i)
        serveurs.push_back(AdresseRefus(i, bloc));
    return serveurs;
}
void CoupeRedemarrage(const std::string &dossier)
{
    std::ofstream(dossier + "\\" + THoteService::NomFichierRedemarrage, std::ios::binary) << "0\r\n";
}

// Serves this thread's messages for at most delaiMs, until the condition holds; its last value. The condition is
// read after each message: a queue the pipe keeps filling may never be empty. A quit request is dropped: a window
// that goes and the watch's cycle both post one.
bool PompeJusqua(const std::function<bool()> &condition, DWORD delaiMs)
{
    const ULONGLONG debut = ::GetTickCount64();
    for (;;) {
        MSG msg{};
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                ::DispatchMessageA(&msg);
            if (condition())
                return true;
            if (::GetTickCount64() - debut > delaiMs)
                return false;
        }
        if (condition())
            return true;
        if (::GetTickCount64() - debut > delaiMs)
            return condition();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A console reduced to its end of the pipe: it says hello and stamps, on the pipe's own I/O thread, what the
// figures need (the snapshot's bytes and end, each cycle's first row change and end), nothing shown.
class TClientMesure
{
  public:
    TClientMesure() = default;
    TClientMesure(const TClientMesure &) = delete;
    TClientMesure &operator=(const TClientMesure &) = delete;
    ~TClientMesure() { (void)Client.Ferme(); }

    // Opens the pipe, its server proven to be `pid`, and says hello: 0 or the error.
    uint32_t Connecte(const std::string &nom, DWORD pid)
    {
        TRappelsTuyau rappels;
        rappels.SurOctets = [this](std::string octets) { Recus(octets); };
        rappels.SurRupture = [this](uint32_t) { Rompu = true; };
        Debut = Instant();
        if (const uint32_t code = Client.Connecte(nom, pid, std::move(rappels), 5000))
            return code;
        std::vector<uint8_t> bonjour;
        if (EncodeMessage(TBonjourConsoleTuyau{}, bonjour) != 0)
            return ERROR_INVALID_DATA;
        return Client.Envoie(std::string(bonjour.begin(), bonjour.end()));
    }

    struct TReleve
    {
        bool Instantane = false; // its end has come
        uint64_t OctetsInstantane = 0; // from the welcome to the snapshot's end, both included
        double DureeInstantane = -1;   // from Connecte to the snapshot's end, in s
        std::vector<LARGE_INTEGER> Debuts, Fins; // cycles: first row change after an end, end
        bool Refuse = false, Illisible = false, Rompu = false;
    };
    TReleve Releve()
    {
        std::lock_guard<std::mutex> garde(Verrou);
        TReleve r = Etat;
        r.Rompu = Rompu;
        return r;
    }

  private:
    void Recus(const std::string &octets)
    {
        const LARGE_INTEGER t = Instant();
        std::lock_guard<std::mutex> garde(Verrou);
        std::span<const uint8_t> reste(reinterpret_cast<const uint8_t *>(octets.data()), octets.size());
        while (!reste.empty() && !Etat.Illisible) {
            TMessageTuyau message;
            const TLecteurTrames::TLecture lecture = Lecteur.Prend(reste, message);
            if (lecture == TLecteurTrames::TLecture::Incomplet)
                break;
            if (lecture == TLecteurTrames::TLecture::Erreur) {
                Etat.Illisible = true;
                break;
            }
            if (std::holds_alternative<TFinInstantane>(message) && !Etat.Instantane) {
                Etat.Instantane = true;
                Etat.OctetsInstantane += octets.size() - reste.size();
                Etat.DureeInstantane = Secondes(Debut, t);
            } else if (std::holds_alternative<TLigneModifieeTuyau>(message) && Etat.Instantane &&
                       Etat.Debuts.size() <= Etat.Fins.size()) {
                // The service announces no cycle's start: its first row change after an end stands for it.
                Etat.Debuts.push_back(t);
            } else if (std::holds_alternative<TFinCycleTuyau>(message)) {
                Etat.Fins.push_back(t);
            } else if (std::holds_alternative<TRefusTuyau>(message)) {
                Etat.Refuse = true;
            }
        }
        if (!Etat.Instantane)
            Etat.OctetsInstantane += octets.size();
    }

    TClientTuyau Client;
    TLecteurMessages Lecteur{TSensTuyau::VersConsole};
    std::mutex Verrou;
    TReleve Etat;
    std::atomic<bool> Rompu{false};
    LARGE_INTEGER Debut{};
};

// The service (re)started on a fresh folder with the restarts off; its manager's handle, or none.
THandleService DemarreServiceConsoles(THandleService &gestionnaire)
{
    THandleService s = OuvreService(gestionnaire);
    if (!s || !Arrete(s.get()))
        return THandleService();
    const std::string dossier = DossierServiceSurveillance();
    Supprime(dossier);
    CoupeRedemarrage(dossier);
    if (!::StartServiceA(s.get(), 0, nullptr)) {
        std::printf("StartService : %lu\n", ::GetLastError());
        return THandleService();
    }
    if (!AttendEtat(s.get(), SERVICE_RUNNING, 30000)) {
        std::puts("le service n'est pas en marche 30 s apres son demarrage");
        return THandleService();
    }
    return s;
}

// A measuring client on the running service's pipe, once it opens (the service opens it after reading its list).
bool ConnecteMesure(TClientMesure &client, DWORD delaiMs)
{
    DWORD pid = 0;
    (void)EtatService(nullptr, &pid);
    const ULONGLONG debut = ::GetTickCount64();
    for (;;) {
        const uint32_t code = client.Connecte(NomTuyauSurveillance, pid);
        if (code == 0)
            return true;
        if (::GetTickCount64() - debut > delaiMs) {
            std::printf("tuyau du service (processus %lu) : erreur %u\n", pid, code);
            return false;
        }
        ::Sleep(100);
    }
}

// Time to attach: the service watching 10 000 refusing servers, its first cycle done; a console (TForm1, in this
// process, the service's real pipe) from its creation to its rows shown and painted; the snapshot's size as a
// measuring client reads it; the console's process memory.
int Attache()
{
    constexpr int nombre = 10000;
    const std::string liste = EcritListe(Travail() + "\\Consoles10000.xml", ServeursConsoles(nombre));
    TServiceInstalle installe;
    if (installe.Installe({liste}) != 0)
        return 1;
    THandleService gestionnaire;
    const THandleService s = DemarreServiceConsoles(gestionnaire);
    if (!s)
        return 1;
    const TPremierCycle premier = AttendPremierCycle(DossierServiceSurveillance() + "\\" + NomFichierLogService,
                                                     nombre, Instant(), 900, BlocConsoles);
    if (premier.Duree < 0) {
        std::printf("service : pas de fin de premier cycle en 900 s (%zu lignes vues)\n", premier.Vues);
        return 1;
    }
    std::printf("service  %d lignes : premier cycle fini %.1f s apres RUNNING\n", nombre, premier.Duree);
    // Kept open through the consoles' attaches: whether the service was in a cycle meanwhile.
    TClientMesure client;
    {
        if (!ConnecteMesure(client, 10000))
            return 1;
        const ULONGLONG debut = ::GetTickCount64();
        while (!client.Releve().Instantane && ::GetTickCount64() - debut < 120000)
            ::Sleep(10);
        const TClientMesure::TReleve r = client.Releve();
        if (r.Instantane)
            std::printf("instantane de %d lignes : %llu octets, lu en %.3f s par un client de mesure\n", nombre,
                        static_cast<unsigned long long>(r.OctetsInstantane), r.DureeInstantane);
        else
            std::printf("instantane de %d lignes : pas de fin en 120 s (%llu octets lus)\n", nombre,
                        static_cast<unsigned long long>(r.OctetsInstantane));
    }
    const int repetitions = std::max(1, Repetitions(1000));
    std::vector<double> durees;
    for (int i = 0; i < repetitions; ++i) {
        const TMemoire avant = Memoire(::GetCurrentProcess());
        const TClientMesure::TReleve cycles = client.Releve();
        const bool enCycle = cycles.Debuts.size() > cycles.Fins.size();
        const LARGE_INTEGER debut = Instant();
        auto form = std::make_unique<TForm1>(std::vector<std::string>{});
        if (form->Cree(SW_SHOWNOACTIVATE) != 0) {
            std::puts("la console n'a pas pu creer sa fenetre");
            return 1;
        }
        const bool attachee = PompeJusqua(
            [&form] { return form->AttacheAuService() && form->ListViewServeurs.NombreLignes() == nombre; }, 300000);
        ::UpdateWindow(form->Handle());
        const double duree = Secondes(debut, Instant());
        const TMemoire apres = Memoire(::GetCurrentProcess());
        if (!attachee) {
            std::printf("console : pas attachee en 300 s (%d lignes)\n", form->ListViewServeurs.NombreLignes());
            return 1;
        }
        durees.push_back(duree);
        const TClientMesure::TReleve ensuite = client.Releve();
        std::printf("console  %d lignes : de la creation de la fenetre aux lignes du service montrees et peintes "
                    "%.3f s (service %s au debut, %zu fins de cycle pendant) ; memoire privee du processus "
                    "%.1f Mo avant, %.1f Mo apres (pic %.1f Mo), travail %.1f Mo\n",
                    nombre, duree, enCycle ? "en cycle" : "entre deux cycles", ensuite.Fins.size() - cycles.Fins.size(),
                    avant.Prive, apres.Prive, apres.PicPrive, apres.Travail);
        std::fflush(stdout);
        form.reset();
        (void)PompeJusqua([] { return false; }, 500);
    }
    std::printf("== attache d'une console au service de %d serveurs qui refusent : %.3f s (mediane de %d)\n", nombre,
                Mediane(durees), repetitions);
    (void)Arrete(s.get());
    return 0;
}

// The server a failure's line names: "<date> <name>    [<date>] Erreur ...".
std::string NomDeLigne(const std::string &ligne)
{
    const size_t crochet = ligne.find("    [");
    if (crochet == std::string::npos || crochet == 0)
        return {};
    const size_t blanc = ligne.rfind(' ', crochet - 1);
    const size_t debut = blanc == std::string::npos ? 0 : blanc + 1;
    return ligne.substr(debut, crochet - debut);
}

// The service's side of the in-process journal figure: the watch's reports forwarded to the pipe as the service's
// host forwards them, each journaled line stamped before it goes.
struct THoteMesure : TObservateurSurveillance
{
    TDiffusionSurveillance *Diffusion = nullptr;
    bool Mesure = false; // the watch's thread alone
    std::mutex Verrou;
    std::vector<std::string> Lignes;   // stamped lines, in journal order
    std::vector<LARGE_INTEGER> Instants;
    // A row's last reported change while measuring, and for each stamped line naming a row that row's last change
    // before the line was handed over: the moment its failure was seen, the journal holding the line meanwhile.
    std::vector<LARGE_INTEGER> ChangementLigne;
    std::vector<LARGE_INTEGER> Echecs;
    std::atomic<int> Cycles{0};

    void LigneVolet(const std::string &ligne) override
    {
        EcritLog(ligne);
        if (Diffusion)
            Diffusion->LigneVolet(ligne);
    }
    void LignesJournal(const std::vector<std::string> &lignes) override
    {
        if (Mesure) {
            const LARGE_INTEGER t = Instant();
            std::lock_guard<std::mutex> garde(Verrou);
            for (const std::string &l : lignes) {
                Lignes.push_back(l);
                Instants.push_back(t);
                const int rang = RangRefus(NomDeLigne(l), BlocJournal);
                Echecs.push_back(rang >= 0 && static_cast<size_t>(rang) < ChangementLigne.size()
                                     ? ChangementLigne[static_cast<size_t>(rang)]
                                     : LARGE_INTEGER{});
            }
        }
        if (Diffusion)
            Diffusion->LignesJournal(lignes);
    }
    void LignesCreees() override {}
    void LigneModifiee(int ligne, uint32_t changements) override
    {
        if (Mesure && ligne >= 0 && static_cast<size_t>(ligne) < ChangementLigne.size())
            ChangementLigne[static_cast<size_t>(ligne)] = Instant();
        if (Diffusion)
            Diffusion->LigneModifiee(ligne, changements);
    }
    void FrisesModifiees() override
    {
        if (Diffusion)
            Diffusion->FrisesModifiees();
    }
    void Affiche() override
    {
        if (Diffusion)
            Diffusion->Affiche();
    }
    void RedemarrageModifie(bool actif) override
    {
        if (Diffusion)
            Diffusion->RedemarrageModifie(actif);
    }
    void FinCycle(const TFinCycle &fin) override
    {
        ++Cycles;
        if (Diffusion)
            Diffusion->FinCycle(fin);
    }
    void ArretPret() override {}
};

struct TBancJournal
{
    std::string Dossier, NomTuyau;
    int Nombre = 0;
    THoteMesure Hote;
    // Thread A, the service's.
    std::unique_ptr<TSurveillance> Service;
    std::unique_ptr<TDiffusionSurveillance> Diffusion;
    std::atomic<HWND> RecepteurService{nullptr};
    std::atomic<int> EtatService{0}; // 1 serving, -1 failed
    std::atomic<bool> FinService{false};
    std::atomic<double> DureeCycle{-1};
    // Thread B, the console's.
    std::atomic<int> EtatConsole{0}; // 1 attached, -1 failed
    std::atomic<bool> FinConsole{false};
    std::atomic<size_t> Arrivees{0};      // stamped lines seen in the pane, from the first
    std::vector<LARGE_INTEGER> Arrivee;    // thread B's until it ends
    int LignesPane = 0;                    // the pane's lines at the end
    double DureeReleves = 0;               // thread B's time spent looking at the pane, in s
    long long Releves = 0;                 // its looks at the pane's last line
    std::atomic<HANDLE> ThreadConsole{nullptr};
};

// The service's loop, as its host's: posted messages first, timers and input held back behind them.
void BoucleService(const std::atomic<bool> &fin)
{
    MSG msg{};
    DWORD depuis = ::GetTickCount();
    while (!fin.load()) {
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            depuis = ::GetTickCount();
            ::MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            continue;
        }
        if (msg.message != WM_QUIT)
            ::DispatchMessageA(&msg);
        if (::GetTickCount() - depuis >= PeriodeMessagesRetenusMs) {
            (void)TraiteMessagesRetenus();
            depuis = ::GetTickCount();
        }
    }
}

DWORD WINAPI FilService(void *p)
{
    auto &b = *static_cast<TBancJournal *>(p);
    b.RecepteurService = RecepteurAppelsDuThread();
    EcritListe(b.Dossier + "\\Domaines.xml", ServeursConsoles(b.Nombre, BlocJournal));
    FichierLog = b.Dossier + "\\" + NomFichierLogService;
    b.Service = std::make_unique<TSurveillance>(b.Hote);
    if (b.Service->Cree() != 0) {
        b.EtatService = -1;
        return 1;
    }
    b.Service->Prepare({b.Dossier + "\\Domaines.xml"});
    b.Service->Demarre(b.Dossier, "Banc : service dans le processus du banc");
    b.Service->DefinitRedemarrage(false);
    if (!b.Service->Demarree() || !PompeJusqua([&b] { return b.Hote.Cycles.load() > 0; }, 900000)) {
        b.EtatService = -1;
        return 1;
    }
    b.Diffusion = std::make_unique<TDiffusionSurveillance>(*b.Service, b.NomTuyau, nullptr, "NT AUTHORITY\\LocalService");
    if (b.Diffusion->Demarre() != 0) {
        b.EtatService = -1;
        return 1;
    }
    b.Hote.Diffusion = b.Diffusion.get();
    b.EtatService = 1;
    BoucleService(b.FinService);
    b.Hote.Diffusion = nullptr;
    b.Diffusion.reset();
    b.Service->Libere();
    b.Service.reset();
    return 0;
}

// CPU time of a thread so far, in s.
double TempsThread(HANDLE thread)
{
    FILETIME c, s, k, u;
    if (!thread || !::GetThreadTimes(thread, &c, &s, &k, &u))
        return -1;
    const auto cent = [](FILETIME f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(cent(k) + cent(u)) / 1e7;
}

// The pane's last line that holds text.
std::string DerniereLigne(HWND memo)
{
    const LRESULT nombre = ::SendMessageA(memo, EM_GETLINECOUNT, 0, 0);
    for (LRESULT i = nombre - 1; i >= 0 && i >= nombre - 2; --i) {
        const LRESULT debut = ::SendMessageA(memo, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        const LRESULT longueur = ::SendMessageA(memo, EM_LINELENGTH, static_cast<WPARAM>(debut), 0);
        if (longueur <= 0)
            continue;
        std::string ligne(static_cast<size_t>(longueur) + 2, '\0');
        *reinterpret_cast<WORD *>(ligne.data()) = static_cast<WORD>(ligne.size());
        const LRESULT lus = ::SendMessageA(memo, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(ligne.data()));
        ligne.resize(static_cast<size_t>(std::max<LRESULT>(0, lus)));
        return ligne;
    }
    return {};
}

DWORD WINAPI FilConsole(void *p)
{
    auto &b = *static_cast<TBancJournal *>(p);
    auto form = std::make_unique<TForm1>(std::vector<std::string>{});
    // VE_BENCH_CONSOLE_CACHEE=1: the window hidden, to tell its drawing from the rest of its work.
    const char *cachee = std::getenv("VE_BENCH_CONSOLE_CACHEE");
    const bool montree = !(cachee && std::string(cachee) == "1");
    if (form->Cree(montree ? SW_SHOWNOACTIVATE : SW_HIDE) != 0 ||
        !PompeJusqua([&form] { return form->AttacheAuService(); }, 300000)) {
        b.EtatConsole = -1;
        return 1;
    }
    HANDLE soi = nullptr;
    (void)::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &soi, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
    b.ThreadConsole = soi;
    b.EtatConsole = 1;
    const HWND memo = form->Memo1.Handle();
    std::string vue;
    size_t position = 0;
    LRESULT lignes = -1;
    LARGE_INTEGER vuLe{};
    // Between two messages: a pane whose last line changed has it looked up among the service's stamped lines;
    // lines come in order, so every one up to it has arrived. The line count is cheap and read every time; the last
    // line (a walk over the pane's lines) when the count moved, or 2 ms after the last look, for a cut that kept
    // the count. The pane's whole length would cost a pass over its text under Wine.
    const auto releve = [&] {
        const LARGE_INTEGER t = Instant();
        const LRESULT n = ::SendMessageA(memo, EM_GETLINECOUNT, 0, 0);
        if (n == lignes && Secondes(vuLe, t) < 0.002) {
            b.DureeReleves += Secondes(t, Instant());
            return;
        }
        lignes = n;
        vuLe = t;
        ++b.Releves;
        std::string derniere = DerniereLigne(memo);
        if (derniere == vue) {
            b.DureeReleves += Secondes(t, Instant());
            return;
        }
        vue = std::move(derniere);
        const std::string &ligne = vue;
        std::lock_guard<std::mutex> garde(b.Hote.Verrou);
        for (size_t j = position; j < b.Hote.Lignes.size(); ++j)
            if (b.Hote.Lignes[j] == ligne) {
                b.Arrivee.resize(j + 1, t);
                position = j + 1;
                b.Arrivees = position;
                break;
            }
        b.DureeReleves += Secondes(t, Instant());
    };
    while (!b.FinConsole.load()) {
        MSG msg{};
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                ::DispatchMessageA(&msg);
            releve();
        }
        releve();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    b.LignesPane = static_cast<int>(::SendMessageA(memo, EM_GETLINECOUNT, 0, 0));
    form.reset();
    (void)PompeJusqua([] { return false; }, 300);
    return 0;
}

// From a line journaled in the service to the same line in a console's pane, over one cycle where all 10 000
// servers fail: the service's watch with its pipe on one thread and a console on another, in this process. The
// servers (127.28.0-39.1-250, served natively by tools/points-bench.py) answer the first cycle, then all close at
// once when the file VE_BENCH_PANNE appears.
int Journal()
{
    const char *panne = std::getenv("VE_BENCH_PANNE");
    if (!panne || !*panne) {
        std::puts("journal : VE_BENCH_PANNE ne nomme pas le fichier de la panne (tools/bench-service.sh le donne)");
        return 2;
    }
    TBancJournal b;
    b.Nombre = 10000;
    b.Hote.ChangementLigne.resize(static_cast<size_t>(b.Nombre));
    b.Dossier = Travail() + "\\journal";
    ::CreateDirectoryA(b.Dossier.c_str(), nullptr);
    Supprime(b.Dossier);
    b.NomTuyau = "\\\\.\\pipe\\VavovirudEzedivu-banc-journal-" + std::to_string(::GetCurrentProcessId());
    static TEtatServiceSurveillance etat;
    etat.Installe = true;
    etat.TypeDemarrage = SERVICE_AUTO_START;
    etat.Etat = SERVICE_RUNNING;
    etat.Pid = ::GetCurrentProcessId();
    etat.Compte = "NT AUTHORITY\\LocalService";
    TForm1::SourceEtatService = [](TEtatServiceSurveillance &e) -> uint32_t {
        e = etat;
        return 0;
    };
    TForm1::NomTuyauService = b.NomTuyau.c_str();
    // The measured cycle is the one this bench asks for.
    TSurveillance::PeriodeCycleMs = 3600000;

    THandle filService(::CreateThread(nullptr, 0, &FilService, &b, 0, nullptr));
    const ULONGLONG debut = ::GetTickCount64();
    while (b.EtatService.load() == 0 && ::GetTickCount64() - debut < 900000)
        ::Sleep(50);
    if (b.EtatService.load() != 1) {
        std::puts("journal : le service du banc n'a pas demarre");
        return 1;
    }
    std::printf("journal : premier cycle du service fini en %.1f s\n",
                static_cast<double>(::GetTickCount64() - debut) / 1000);
    THandle filConsole(::CreateThread(nullptr, 0, &FilConsole, &b, 0, nullptr));
    while (b.EtatConsole.load() == 0)
        ::Sleep(50);
    if (b.EtatConsole.load() != 1) {
        std::puts("journal : la console ne s'est pas attachee");
        b.FinService = true;
        ::WaitForSingleObject(filService.get(), 60000);
        return 1;
    }
    // The outage: every server closes; the measured cycle finds each one refusing.
    std::ofstream(panne, std::ios::binary) << "panne\r\n";
    ::Sleep(1000);
    (void)PosteAppel(b.RecepteurService.load(), [&b] {
        b.Hote.Mesure = true;
        b.Service->Journalise("Banc : debut du cycle mesure");
        const LARGE_INTEGER t0 = Instant();
        b.Service->TimerDogTimer();
        b.DureeCycle = Secondes(t0, Instant());
        b.Service->Journalise("Banc : fin du cycle mesure");
        b.Hote.Mesure = false;
    });
    const ULONGLONG debutCycle = ::GetTickCount64();
    const double cpuAvant = TempsThread(b.ThreadConsole.load());
    ULONGLONG dit = debutCycle;
    for (;;) {
        ::Sleep(50);
        size_t total = 0;
        {
            std::lock_guard<std::mutex> garde(b.Hote.Verrou);
            total = b.Hote.Lignes.size();
        }
        if (b.DureeCycle.load() >= 0 && b.Arrivees.load() == total)
            break;
        if (::GetTickCount64() - dit >= 15000) {
            dit = ::GetTickCount64();
            std::printf("journal : %.0f s, %zu/%zu lignes vues dans le volet, cycle %s\n",
                        static_cast<double>(dit - debutCycle) / 1000, b.Arrivees.load(), total,
                        b.DureeCycle.load() >= 0 ? "fini" : "en cours");
            std::fflush(stdout);
        }
        if (::GetTickCount64() - debutCycle > 600000) {
            std::puts("journal : le cycle mesure ou ses lignes ne sont pas venus en 600 s");
            break;
        }
    }
    const double suivi = static_cast<double>(::GetTickCount64() - debutCycle) / 1000;
    const double cpuConsole = TempsThread(b.ThreadConsole.load()) - cpuAvant;
    b.FinConsole = true;
    ::WaitForSingleObject(filConsole.get(), 60000);
    b.FinService = true;
    ::WaitForSingleObject(filService.get(), 60000);

    std::vector<double> delais, depuisEchec;
    size_t erreurs = 0;
    for (size_t i = 0; i < b.Arrivee.size() && i < b.Hote.Lignes.size(); ++i) {
        delais.push_back(Secondes(b.Hote.Instants[i], b.Arrivee[i]) * 1000);
        if (b.Hote.Echecs[i].QuadPart != 0)
            depuisEchec.push_back(Secondes(b.Hote.Echecs[i], b.Arrivee[i]) * 1000);
        if (b.Hote.Lignes[i].find("10061 : ") != std::string::npos)
            ++erreurs;
    }
    std::printf("journal : cycle mesure %.2f s, %zu lignes journalisees (dont %zu erreurs 10061), %zu vues dans le "
                "volet de la console (%d lignes a la fin, le volet coupe ses plus anciennes)\n",
                b.DureeCycle.load(), b.Hote.Lignes.size(), erreurs, b.Arrivee.size(), b.LignesPane);
    const char *cachee = std::getenv("VE_BENCH_CONSOLE_CACHEE");
    std::printf("journal : fenetre de la console %s\n",
                cachee && std::string(cachee) == "1" ? "cachee (VE_BENCH_CONSOLE_CACHEE=1)" : "montree");
    std::printf("journal : thread de la console, du cycle demande a la derniere ligne vue (%.1f s) : CPU %.1f s, dont "
                "%.2f s a lire son volet pour la mesure (%lld lectures de la derniere ligne)\n",
                suivi, cpuConsole, b.DureeReleves, b.Releves);
    if (delais.empty())
        return 1;
    const auto centile = [](std::vector<double> v, size_t pour) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * pour / 100)];
    };
    std::printf("== de la ligne remise par le journal du service (a son fichier et a son tuyau) a la meme ligne dans "
                "le volet de la console, %d serveurs en panne (un processus, service et console sur deux threads, "
                "QueryPerformanceCounter) : mediane %.1f ms, 90e centile %.1f ms, maximum %.1f ms (%zu lignes)\n",
                b.Nombre, Mediane(delais), centile(delais, 90), *std::max_element(delais.begin(), delais.end()),
                delais.size());
    if (!depuisEchec.empty())
        std::printf("== de l'echec d'un serveur vu par le service (dernier changement de sa ligne avant la remise de la "
                    "ligne du journal) a sa ligne dans le volet : mediane %.1f ms, 90e centile %.1f ms, maximum %.1f ms "
                    "(%zu lignes)\n",
                    Mediane(depuisEchec), centile(depuisEchec, 90),
                    *std::max_element(depuisEchec.begin(), depuisEchec.end()), depuisEchec.size());
    return 0;
}

// The console windows of these processes that show every row of the service's.
int ConsolesAttachees(const std::vector<DWORD> &pids, int nombre)
{
    int attachees = 0;
    for (const DWORD pid : pids) {
        const HWND fenetre = FenetreDe(pid);
        const HWND liste = fenetre ? ::FindWindowExA(fenetre, nullptr, WC_LISTVIEWA, nullptr) : nullptr;
        DWORD_PTR lignes = 0;
        if (liste && ::SendMessageTimeoutA(liste, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &lignes) &&
            static_cast<int>(lignes) == nombre)
            ++attachees;
    }
    return attachees;
}

struct TPeriodes
{
    std::vector<double> Periodes, Cycles; // s
    size_t Fins = 0;                      // cycle ends seen meanwhile
    bool Rompu = false;                   // the service dropped the measuring client
};
// The next `nombre` periods (cycle end to cycle end) after the next cycle's end, and each such cycle's length from
// its first row change.
TPeriodes MesurePeriodes(TClientMesure &client, int nombre, DWORD delaiMs)
{
    const size_t depart = client.Releve().Fins.size() + 1;
    const ULONGLONG debut = ::GetTickCount64();
    TClientMesure::TReleve r;
    for (;;) {
        r = client.Releve();
        if (r.Fins.size() >= depart + static_cast<size_t>(nombre) || r.Rompu ||
            ::GetTickCount64() - debut > delaiMs)
            break;
        ::Sleep(50);
    }
    TPeriodes p;
    p.Fins = r.Fins.size() + 1 - depart;
    p.Rompu = r.Rompu;
    for (size_t i = depart; i < r.Fins.size() && i < depart + static_cast<size_t>(nombre); ++i) {
        p.Periodes.push_back(Secondes(r.Fins[i - 1], r.Fins[i]));
        LARGE_INTEGER ouverture{};
        for (const LARGE_INTEGER d : r.Debuts)
            if (d.QuadPart < r.Fins[i].QuadPart)
                ouverture = d;
        if (ouverture.QuadPart > r.Fins[i - 1].QuadPart)
            p.Cycles.push_back(Secondes(ouverture, r.Fins[i]));
    }
    return p;
}

// The watch's cycle period with 8 consoles attached against none: the real service on refusing servers, the
// periods read by a measuring client from the cycles' ends on the pipe; the consoles are 7 real console processes,
// the measuring client the eighth (the service serves 8).
int Periode()
{
    const int periodes = Entiers("VE_BENCH_PERIODES", "4").front();
    for (const int nombre : Entiers("VE_BENCH_NOMBRES_PERIODE", "1000 10000")) {
        const std::string liste =
            EcritListe(Travail() + "\\Consoles" + std::to_string(nombre) + ".xml", ServeursConsoles(nombre));
        TServiceInstalle installe;
        if (installe.Installe({liste}) != 0)
            return 1;
        THandleService gestionnaire;
        const THandleService s = DemarreServiceConsoles(gestionnaire);
        if (!s)
            return 1;
        TClientMesure client;
        if (!ConnecteMesure(client, 900000))
            return 1;
        const DWORD delai = static_cast<DWORD>(periodes + 3) * 900000;
        const TPeriodes seul = MesurePeriodes(client, periodes, delai);

        std::vector<TInfoProcessus> consoles(7);
        std::vector<DWORD> pids;
        for (TInfoProcessus &c : consoles) {
            std::string ligne = "\"" + ExecutableSur + "\"";
            STARTUPINFOA si{};
            si.cb = sizeof si;
            // VE_BENCH_CONSOLES_REDUITES=1: the consoles minimized, to tell their drawing from the rest of their work.
            if (const char *r = std::getenv("VE_BENCH_CONSOLES_REDUITES"); r && std::string(r) == "1") {
                si.dwFlags = STARTF_USESHOWWINDOW;
                si.wShowWindow = SW_SHOWMINNOACTIVE;
            }
            PROCESS_INFORMATION pi{};
            if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
                std::printf("CreateProcess : %lu\n", ::GetLastError());
                return 1;
            }
            c.Prend(pi);
            pids.push_back(c.Pid);
        }
        const ULONGLONG debut = ::GetTickCount64();
        int attachees = 0;
        while ((attachees = ConsolesAttachees(pids, nombre)) < 7 && ::GetTickCount64() - debut < 300000)
            ::Sleep(200);
        std::printf("%d serveurs : %d consoles sur 7 montrent les lignes du service apres %.1f s\n", nombre,
                    attachees, static_cast<double>(::GetTickCount64() - debut) / 1000);
        const TPeriodes huit = MesurePeriodes(client, periodes, delai);
        const int encore = ConsolesAttachees(pids, nombre);
        for (const DWORD pid : pids)
            if (const HWND f = FenetreDe(pid))
                ::PostMessageA(f, WM_CLOSE, 0, 0);
        for (TInfoProcessus &c : consoles)
            if (::WaitForSingleObject(c.Processus.get(), 30000) != WAIT_OBJECT_0) {
                ::TerminateProcess(c.Processus.get(), 1);
                ::WaitForSingleObject(c.Processus.get(), 10000);
            }
        const auto bilan = [](const TPeriodes &p) {
            return p.Rompu ? " ; client de mesure deconnecte par le service (voir son journal)" : "";
        };
        const auto texte = [](const std::vector<double> &v) {
            if (v.empty())
                return std::string("aucune");
            char t[96];
            std::snprintf(t, sizeof t, "%.3f s (min %.3f, max %.3f, %zu)", Mediane(v),
                          *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size());
            return std::string(t);
        };
        std::printf("%d serveurs, le client de mesure seul      : periode %s ; cycle %s%s\n", nombre,
                    texte(seul.Periodes).c_str(), texte(seul.Cycles).c_str(), bilan(seul));
        std::printf("%d serveurs, 7 consoles + client de mesure : periode %s ; cycle %s (%d consoles montrant encore "
                    "toutes les lignes a la fin%s)\n",
                    nombre, texte(huit.Periodes).c_str(), texte(huit.Cycles).c_str(), encore, bilan(huit));
        std::printf("== periode du cycle du service, %d serveurs qui refusent : %.3f s sans console, %.3f s avec 8 "
                    "(7 consoles + le client de mesure), rapport %.3f\n",
                    nombre, Mediane(seul.Periodes), Mediane(huit.Periodes),
                    Mediane(huit.Periodes) / Mediane(seul.Periodes));
        std::fflush(stdout);
        (void)Arrete(s.get());
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    ExecutableSur = DossierBinaires() + "\\VavovirudEzedivu.exe";
    DossierSur = DossierBinaires();
    DefinitProgrammeSur(ExecutableSur, DossierSur);
    if (mode == "retirer") {
        RetireService();
        return ServiceInstalle() ? 1 : 0;
    }
    if (mode == "premier")
        return PremierCycle();
    if (mode == "arret")
        return Arret();
    if (mode == "attache")
        return Attache();
    if (mode == "journal")
        return Journal();
    if (mode == "periode")
        return Periode();
    std::puts("Usage : BenchService premier|arret|attache|journal|periode|retirer");
    return 2;
}
