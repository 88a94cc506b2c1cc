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
//   BenchService retirer   removes the service if an earlier run left it (the script's last step, whatever happened)
#include "app/FVavovirudEzedivu.h"
#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "env/ServiceSurveillance.h"
#include "service/DesinstallationService.h"
#include "service/InstallationService.h"
#include "tests/app/ServiceSousSonNom.h"

#include <windows.h>
#include <aclapi.h>
#include <psapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Row i of a refusing list: a loopback address of its own, so that its line in the log names it alone.
std::string AdresseRefus(int i)
{
    return "127.20." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
}
// The row of such an address, -1 for any other name.
int RangRefus(const std::string &nom)
{
    unsigned a = 0, b = 0;
    char reste = 0;
    if (std::sscanf(nom.c_str(), "127.20.%u.%u%c", &a, &b, &reste) != 2 || b < 1 || b > 250)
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
    TSuiviLog(std::string chemin, int nombre) : Chemin(std::move(chemin)), Vues(static_cast<size_t>(nombre), false) {}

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
        const int rang = RangRefus(std::string(ligne.substr(debutNom, crochet - debutNom)));
        if (rang < 0 || static_cast<size_t>(rang) >= Vues.size() || Vues[static_cast<size_t>(rang)])
            return;
        Vues[static_cast<size_t>(rang)] = true;
        ++NombreVues;
        if (static_cast<size_t>(rang) + 1 == Vues.size())
            DernierVu = true;
    }

    std::string Chemin;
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
TPremierCycle AttendPremierCycle(const std::string &log, int nombre, LARGE_INTEGER debut, double delaiS)
{
    TSuiviLog suivi(log, nombre);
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
    std::puts("Usage : BenchService premier|arret|retirer");
    return 2;
}
