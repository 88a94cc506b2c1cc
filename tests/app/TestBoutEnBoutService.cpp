// The watch's service end to end, under its real name, in a Wine prefix of this test's own
// (service-bout-en-bout-wine.sh): installed through the library with the real VavovirudEzedivu.exe, it watches
// loopback endpoints as the console would, leaves a console started beside it without a watch of its own, and serves
// its state on its real pipe to console windows of this process (real manager, real pipe name, real check of the
// pipe's server): their rows are its own, a console's tick and switch reach its files and log with the account
// behind them and the other console, a console that sends garbage or never reads is dropped or left behind without
// slowing the cycles, another version is refused; it restarts a server that stays unreachable for more than 120 s;
// stopped and started again through the Service Control Manager, the console says so and attaches again by itself;
// started while another program holds its pipe's name, it says so and the console refuses that pipe; it stops while
// replies are awaited, and is removed by the real ServiceSurveillance.exe; then the tool's refusals and the program
// started by hand with /service. The tests run in order and share the one service; the suite's end removes it
// whatever happened.
// Only the executable's and its folder's owner and access list are answered through the seam: Wine holds none.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/ServiceSurveillance.h"
#include "platform/ClientTuyau.h"
#include "service/DesinstallationService.h"
#include "service/InstallationService.h"
#include "tests/app/ServiceSousSonNom.h"
#include "tests/recovery/Outils.h"
#include "watch/MessagesTuyau.h"
#include "watch/MiroirSurveillance.h"
#include "watch/ObservateurSurveillance.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {
// Nothing listens on the first and the third; the second answers; the last two accept and never answer.
const std::string Refuse = "127.0.43.1";
const std::string Repond = "127.0.43.2";
const std::string Decoche = "127.0.43.3";
const std::string Muet1 = "127.0.43.4";
const std::string Muet2 = "127.0.43.5";
// The installing administrator's selection: every server but the third.
const std::string Selection = Refuse + "\r\n" + Repond + "\r\n" + Muet1 + "\r\n" + Muet2 + "\r\n";

std::string ExecutableSur;
std::string DossierSur;
// The text of a descriptor's owner and access list ("?" when it cannot be converted).
std::string Sddl(PSECURITY_DESCRIPTOR sd)
{
    LPSTR texte = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(
            sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &texte, nullptr))
        return "?";
    const TMemoireLocale libere(texte);
    return texte;
}

// What the installation wrote on the service's folder, then written for real.
std::string DossierService;
std::string EcritSurDossier;
DWORD WINAPI EcritSecurite(LPSTR nom, SE_OBJECT_TYPE genre, SECURITY_INFORMATION quoi, PSID proprietaire, PSID groupe,
                           PACL dacl, PACL sacl)
{
    if (EgalSansCasseAscii(nom, DossierService)) {
        SECURITY_DESCRIPTOR sd{};
        ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        if (quoi & OWNER_SECURITY_INFORMATION)
            ::SetSecurityDescriptorOwner(&sd, proprietaire, FALSE);
        if (quoi & DACL_SECURITY_INFORMATION)
            ::SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE);
        if (quoi & PROTECTED_DACL_SECURITY_INFORMATION)
            ::SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        EcritSurDossier = Sddl(&sd);
    }
    return ::SetNamedSecurityInfoA(nom, genre, quoi, proprietaire, groupe, dacl, sacl);
}
const TFonctionsSecurite Securite{&LitSecuriteProgrammeSur, &EcritSecurite};

// The folder's owner and access list as the system gives them back.
std::string SddlLu(const std::string &chemin)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD err =
        ::GetNamedSecurityInfoA(chemin.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &sd);
    if (err != ERROR_SUCCESS)
        return "erreur " + std::to_string(err);
    const TMemoireLocale libere(sd);
    return Sddl(sd);
}

// Whether the system gives back the owner and access list written on a folder: Wine derives both from the
// Unix owner and mode instead.
bool SystemeGardeSecurite(const std::string &travail)
{
    const std::string essai = travail + "\\essai-securite";
    ::CreateDirectoryA(essai.c_str(), nullptr);
    const char sddl[] = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr))
        return false;
    const TMemoireLocale libere(sd);
    PSID proprietaire = nullptr;
    PACL dacl = nullptr;
    BOOL defaut = FALSE, presente = FALSE;
    ::GetSecurityDescriptorOwner(sd, &proprietaire, &defaut);
    ::GetSecurityDescriptorDacl(sd, &presente, &dacl, &defaut);
    std::string nom = essai;
    const DWORD err = ::SetNamedSecurityInfoA(nom.data(), SE_FILE_OBJECT,
                                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                  PROTECTED_DACL_SECURITY_INFORMATION,
                                              proprietaire, nullptr, dacl, nullptr);
    const bool garde = err == ERROR_SUCCESS && SddlLu(essai) == sddl;
    ::RemoveDirectoryA(essai.c_str());
    return garde;
}

std::string Programme(const char *nom)
{
    return DossierBinaires() + "\\" + nom;
}

void SupprimeArbre(const std::string &dossier)
{
    WIN32_FIND_DATAA f{};
    const HANDLE h = ::FindFirstFileA((dossier + "\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string nom = f.cFileName;
            if (nom == "." || nom == "..")
                continue;
            if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                SupprimeArbre(dossier + "\\" + nom);
            else
                ::DeleteFileA((dossier + "\\" + nom).c_str());
        } while (::FindNextFileA(h, &f));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(dossier.c_str());
}

size_t Compte(const std::vector<std::string> &lignes, const std::string &motif)
{
    return static_cast<size_t>(std::count_if(lignes.begin(), lignes.end(),
                                             [&](const std::string &l) { return l.find(motif) != std::string::npos; }));
}

// Polls until the condition holds, at most delaiMs; the condition's last value.
bool Attend(const std::function<bool()> &condition, DWORD delaiMs)
{
    const ULONGLONG debut = ::GetTickCount64();
    while (!condition()) {
        if (::GetTickCount64() - debut > delaiMs)
            return condition();
        ::Sleep(100);
    }
    return true;
}

struct TSortie
{
    DWORD Code = 0xFFFFFFFF;
    std::string Texte; // UTF-8
};

// Runs a program of the build with these arguments, its output to a file read once it has ended; a program that
// does not end within delaiMs fails the test and is ended.
TSortie Execute(const char *programme, const std::string &arguments, DWORD delaiMs = 60000)
{
    TSortie resultat;
    char temp[MAX_PATH]{};
    ::GetTempPathA(MAX_PATH, temp);
    const std::string fichier = std::string(temp) + "vebout-sortie" + std::to_string(::GetCurrentProcessId()) + ".txt";
    SECURITY_ATTRIBUTES heritable{sizeof heritable, nullptr, TRUE};
    THandleFichier f(::CreateFileA(fichier.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &heritable, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        ADD_FAILURE() << "CreateFile " << ::GetLastError();
        return resultat;
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = f.get();
    si.hStdError = f.get();
    std::string ligne = "\"" + Programme(programme) + "\" " + arguments;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "CreateProcess " << ::GetLastError() << " : " << ligne;
        return resultat;
    }
    TInfoProcessus p;
    p.Prend(pi);
    if (::WaitForSingleObject(p.Processus.get(), delaiMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << ligne << " : still running after " << delaiMs << " ms";
        ::TerminateProcess(p.Processus.get(), 1);
        ::WaitForSingleObject(p.Processus.get(), 5000);
    }
    ::GetExitCodeProcess(p.Processus.get(), &resultat.Code);
    f.reset();
    resultat.Texte = TexteUtf8(LitFichier(fichier));
    ::DeleteFileA(fichier.c_str());
    return resultat;
}

// A row as a console shows it: enough to tell two views of the service's watch apart.
struct TLigneVue
{
    std::string Nom;
    bool Coche = false;
    int Image = -1;
    std::array<std::string, TRepereLignes::NombreColonnesTexte> Textes;
    friend bool operator==(const TLigneVue &, const TLigneVue &) = default;
    friend std::ostream &operator<<(std::ostream &o, const TLigneVue &l)
    {
        o << l.Nom << (l.Coche ? " [x] " : " [ ] ") << l.Image;
        for (const std::string &t : l.Textes)
            o << " | " << t;
        return o;
    }
};

std::vector<TLigneVue> LignesDe(const TForm1 &f)
{
    std::vector<TLigneVue> lignes;
    const TUiListView &liste = f.ListViewServeurs;
    for (int i = 0; i < liste.NombreLignes(); ++i) {
        TLigneVue l;
        l.Nom = liste.Texte(i, TRepereLignes::ColonneNom);
        l.Coche = liste.Coche(i);
        l.Image = liste.Image(i);
        for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
            l.Textes[static_cast<size_t>(c - 1)] = liste.Texte(i, c);
        lignes.push_back(std::move(l));
    }
    return lignes;
}

std::vector<TLigneVue> LignesDe(const TMiroirSurveillance &m)
{
    std::vector<TLigneVue> lignes;
    for (int i = 0; i < m.NombreLignes(); ++i) {
        const TLigneMiroir &lm = m.Ligne(i);
        TLigneVue l;
        l.Nom = lm.Nom;
        l.Coche = lm.Coche;
        l.Image = lm.Image;
        for (size_t c = 0; c < l.Textes.size(); ++c)
            l.Textes[c] = lm.Textes[c];
        lignes.push_back(std::move(l));
    }
    return lignes;
}

std::vector<std::string> Volet(const TForm1 &f)
{
    return LignesCrLf(f.Memo1.Texte());
}

std::string Trame(const TMessageTuyau &message)
{
    std::vector<uint8_t> octets;
    EXPECT_EQ(EncodeMessage(message, octets), 0u);
    return {octets.begin(), octets.end()};
}

// A file the service replaces whole (its selection, its restart switch), read while it runs: shared for deletion, or
// the service's replacement would fail while the test holds it and that change would be lost.
std::string LitFichierService(const std::string &chemin)
{
    THandleFichier f(::CreateFileA(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string contenu;
    if (!f)
        return contenu;
    char tampon[4096];
    DWORD lus = 0;
    while (::ReadFile(f.get(), tampon, sizeof tampon, &lus, nullptr) && lus > 0)
        contenu.append(tampon, lus);
    return contenu;
}

// Waits, serving this thread's windows, until the service's file holds `attendu`, read once every quarter second:
// Wine refuses to replace a file another handle holds open, whatever it shares, so a test reading it in a tight loop
// would make the service lose the very change it waits for.
bool AttendFichierService(const std::string &chemin, const std::string &attendu, DWORD delaiMs)
{
    const ULONGLONG debut = ::GetTickCount64();
    for (;;) {
        Pompe(250);
        if (LitFichierService(chemin) == attendu)
            return true;
        if (::GetTickCount64() - debut > delaiMs)
            return false;
    }
}

// The service's process as the Service Control Manager names it: the pid every console checks its pipe against.
DWORD PidService()
{
    TEtatServiceSurveillance etat;
    return LitEtatServiceSurveillance(etat) == 0 && etat.Etat == SERVICE_RUNNING ? etat.Pid : 0;
}

// A console window of this process on the service's real pipe, as the user's would be: real manager, real pipe name,
// real check of the pipe's server.
std::unique_ptr<TForm1> OuvreConsole(const std::string &liste)
{
    OublieQuitter();
    auto f = std::make_unique<TForm1>(std::vector<std::string>{liste});
    // Hidden: without a window manager, Wine waits 2 s for a shown window to be unmapped when it goes.
    EXPECT_EQ(f->Cree(SW_HIDE), 0u);
    return f;
}

// Looks at the service again every half second, as the console's timer does every 10 s, until it is attached.
bool AttendAttache(TForm1 &f, DWORD delaiMs)
{
    const ULONGLONG debut = ::GetTickCount64();
    while (!f.AttacheAuService()) {
        if (::GetTickCount64() - debut > delaiMs)
            return false;
        f.TimerServiceTimer();
        (void)PompeJusqua([&f] { return f.AttacheAuService(); }, 500);
    }
    return true;
}

struct TVueMuette : TObservateurSurveillance
{
    void LigneVolet(const std::string &) override {}
    void LignesJournal(const std::vector<std::string> &) override {}
    void LignesCreees() override {}
    void LigneModifiee(int, uint32_t) override {}
    void FrisesModifiees() override {}
    void Affiche() override {}
    void RedemarrageModifie(bool) override {}
    void FinCycle(const TFinCycle &) override {}
    void ArretPret() override {}
};

// A console of the test's own on the service's pipe, bytes decoded as they come on the client's thread: the rows in
// a mirror, the journal lines, the refusal, and when each end of cycle arrived.
struct TConsoleBrute
{
    TClientTuyau Client;
    mutable std::mutex Verrou;
    bool Rompu = false;
    bool Illisible = false;
    TLecteurMessages Lecteur{TSensTuyau::VersConsole};
    TVueMuette Vue;
    TMiroirSurveillance Miroir;
    std::optional<TRefusTuyau> Refus;
    std::vector<std::string> Journal;
    std::vector<ULONGLONG> FinsCycle; // GetTickCount64 at each TFinCycleTuyau

    TConsoleBrute() = default;
    // The client's thread ends before the members its reports use.
    ~TConsoleBrute() { (void)Client.Ferme(); }
    TConsoleBrute(const TConsoleBrute &) = delete;
    TConsoleBrute &operator=(const TConsoleBrute &) = delete;

    // Connected to the service's pipe, its server checked against the service's pid; no hello sent.
    [[nodiscard]] uint32_t Connecte()
    {
        TRappelsTuyau rappels;
        rappels.SurOctets = [this](std::string octets) { Recoit(octets); };
        rappels.SurRupture = [this](uint32_t) {
            const std::lock_guard<std::mutex> garde(Verrou);
            Rompu = true;
        };
        return Client.Connecte(NomTuyauSurveillance, PidService(), std::move(rappels));
    }
    // Connected, hello sent, and the snapshot whole, within delaiMs.
    [[nodiscard]] bool Attache(DWORD delaiMs)
    {
        if (Connecte() != 0 || Client.Envoie(Trame(TBonjourConsoleTuyau{})) != 0)
            return false;
        return Attend([this] { return Etape() == TMiroirSurveillance::TEtape::Attache; }, delaiMs);
    }
    void Recoit(const std::string &octets)
    {
        const ULONGLONG maintenant = ::GetTickCount64();
        const std::lock_guard<std::mutex> garde(Verrou);
        std::span<const uint8_t> reste(reinterpret_cast<const uint8_t *>(octets.data()), octets.size());
        while (!reste.empty() && !Illisible) {
            TMessageTuyau message;
            const TLecteurTrames::TLecture lu = Lecteur.Prend(reste, message);
            if (lu == TLecteurTrames::TLecture::Incomplet)
                break;
            if (lu == TLecteurTrames::TLecture::Erreur) {
                Illisible = true;
                break;
            }
            if (const auto *r = std::get_if<TRefusTuyau>(&message)) {
                Refus = *r;
                continue;
            }
            if (std::holds_alternative<TAccueilTuyau>(message) || std::holds_alternative<TAccuseTuyau>(message))
                continue;
            if (std::holds_alternative<TFinCycleTuyau>(message))
                FinsCycle.push_back(maintenant);
            if (const auto *j = std::get_if<TLignesJournalTuyau>(&message))
                Journal.insert(Journal.end(), j->Lignes.begin(), j->Lignes.end());
            if (Miroir.Applique(message, Vue) != 0)
                Illisible = true;
        }
    }
    [[nodiscard]] TMiroirSurveillance::TEtape Etape() const
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Miroir.Etape();
    }
    [[nodiscard]] std::vector<TLigneVue> Lignes() const
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return LignesDe(Miroir);
    }
    [[nodiscard]] bool EstRompu() const
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Rompu;
    }
    [[nodiscard]] bool EstIllisible() const
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Illisible;
    }
    [[nodiscard]] std::optional<TRefusTuyau> RefusRecu() const
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Refus;
    }
    [[nodiscard]] std::vector<ULONGLONG> Fins() const
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return FinsCycle;
    }
};

// The intervals between consecutive ends of cycle from the index `depuis` on, in ms.
std::vector<ULONGLONG> Intervalles(const std::vector<ULONGLONG> &fins, size_t depuis)
{
    std::vector<ULONGLONG> ecarts;
    for (size_t i = std::max<size_t>(depuis, 1); i < fins.size(); ++i)
        ecarts.push_back(fins[i] - fins[i - 1]);
    return ecarts;
}

// Asks the manager to stop or start the service and waits for the state that follows; false on a refusal or when
// the state did not come within delaiMs.
bool PiloteService(bool demarrer, DWORD delaiMs = 60000)
{
    THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    THandleService service(::OpenServiceA(gestionnaire.get(), NomServiceSurveillance,
                                          SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service) {
        ADD_FAILURE() << "OpenService " << ::GetLastError();
        return false;
    }
    SERVICE_STATUS statut{};
    if (demarrer ? !::StartServiceA(service.get(), 0, nullptr)
                 : !::ControlService(service.get(), SERVICE_CONTROL_STOP, &statut)) {
        ADD_FAILURE() << (demarrer ? "StartService " : "ControlService ") << ::GetLastError();
        return false;
    }
    const DWORD attendu = demarrer ? SERVICE_RUNNING : SERVICE_STOPPED;
    return Attend([attendu] { return EtatService() == attendu; }, delaiMs);
}

void RetireService()
{
    if (!ServiceInstalle())
        return;
    TBilanDesinstallation bilan;
    (void)DesinstalleServiceSurveillance(NomServiceSurveillance, 30000, bilan);
}

class BoutEnBoutService : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ExecutableSur = Programme("VavovirudEzedivu.exe");
        DossierSur = DossierBinaires();
        DefinitProgrammeSur(ExecutableSur, DossierSur);
        // What an earlier run may have left in this prefix: the service, its folder, the Personal folder's files.
        RetireService();
        Dossier = DossierServiceSurveillance();
        DossierService = Dossier;
        SupprimeArbre(Dossier);
        Personnel = DossierPersonnelRegistre();
        for (const char *nom : {"VavovirudEzedivu.dat", "VavovirudEzedivu.log", "VavovirudEzedivu.csv"})
            ::DeleteFileA((Personnel + "\\" + nom).c_str());
        char temp[MAX_PATH]{};
        ::GetTempPathA(MAX_PATH, temp);
        Travail = std::string(temp) + "vebout-service " + std::to_string(::GetCurrentProcessId());
        SupprimeArbre(Travail);
        ::CreateDirectoryA(Travail.c_str(), nullptr);
        Liste = Travail + "\\Liste des serveurs.xml";
        EcritFichier(Liste, TexteDomaines({Refuse, Repond, Decoche, Muet1, Muet2}));
        if (!Personnel.empty())
            EcritFichier(Personnel + "\\VavovirudEzedivu.dat", Selection);
        PointRepond = new TPointService;
        PointMuet1 = new TPointService;
        PointMuet2 = new TPointService;
        TOptionsPointService muet;
        muet.Muet = true;
        Points = PointRepond->Demarre(Repond, 5010, {}) == 0 && PointMuet1->Demarre(Muet1, 5010, muet) == 0 &&
                 PointMuet2->Demarre(Muet2, 5010, muet) == 0;
    }
    static void TearDownTestSuite()
    {
        ConsoleA.reset();
        ConsoleB.reset();
        Brute.reset();
        // Never a service left behind in this prefix, whatever happened.
        RetireService();
        for (TPointService *p : {PointRepond, PointMuet1, PointMuet2})
            delete p;
        SupprimeArbre(Travail);
    }

    static std::vector<std::string> LignesLogService()
    {
        return LignesCrLf(LitFichier(Dossier + "\\" + NomFichierLogService));
    }
    // The first log line at or after `depuis` that holds the text, waited for at most delaiMs; -1 when none came.
    static int AttendLigne(const std::string &texte, DWORD delaiMs, int depuis = 0)
    {
        int trouvee = -1;
        (void)Attend(
            [&] {
                const std::vector<std::string> log = LignesLogService();
                for (size_t i = static_cast<size_t>(depuis); i < log.size(); ++i)
                    if (log[i].find(texte) != std::string::npos) {
                        trouvee = static_cast<int>(i);
                        return true;
                    }
                return false;
            },
            delaiMs);
        return trouvee;
    }

    // The log's lines from the last start line on: what the service running now journaled.
    static std::vector<std::string> LignesDepuisDernierDebut()
    {
        std::vector<std::string> log = LignesLogService();
        for (size_t i = log.size(); i-- > 0;)
            if (log[i].find(A("Début de la surveillance : ")) != std::string::npos)
                return {log.begin() + static_cast<std::ptrdiff_t>(i), log.end()};
        return {};
    }
    static std::string FichierRedemarrage() { return Dossier + "\\VavovirudEzedivu-redemarrage.txt"; }
    static std::string Redemarrage() { return LitFichierService(FichierRedemarrage()); }

    static std::string Dossier;   // the service's
    static std::string Personnel; // the installing user's
    static std::string Travail;   // scratch
    static std::string Liste;
    static bool Points;
    static TPointService *PointRepond;
    static TPointService *PointMuet1;
    static TPointService *PointMuet2;
    // Set by the tests that ran: what the later ones start from.
    static bool EnMarche;
    static bool Arrete;
    static ULONGLONG AvantDemarrage; // GetTickCount64 before the installation started the service
    // Two consoles and a console of the test's own, attached to the service from the first of the pipe's tests on.
    static std::unique_ptr<TForm1> ConsoleA;
    static std::unique_ptr<TForm1> ConsoleB;
    static std::unique_ptr<TConsoleBrute> Brute;
};
std::string BoutEnBoutService::Dossier;
std::string BoutEnBoutService::Personnel;
std::string BoutEnBoutService::Travail;
std::string BoutEnBoutService::Liste;
bool BoutEnBoutService::Points = false;
TPointService *BoutEnBoutService::PointRepond = nullptr;
TPointService *BoutEnBoutService::PointMuet1 = nullptr;
TPointService *BoutEnBoutService::PointMuet2 = nullptr;
bool BoutEnBoutService::EnMarche = false;
bool BoutEnBoutService::Arrete = false;
ULONGLONG BoutEnBoutService::AvantDemarrage = 0;
std::unique_ptr<TForm1> BoutEnBoutService::ConsoleA;
std::unique_ptr<TForm1> BoutEnBoutService::ConsoleB;
std::unique_ptr<TConsoleBrute> BoutEnBoutService::Brute;

TEST_F(BoutEnBoutService, InstalleSousSonNomReelEtDemarre)
{
    ASSERT_TRUE(Points) << "the test's endpoints could not listen on 127.0.43.x";
    ASSERT_FALSE(Dossier.empty());
    ASSERT_FALSE(Personnel.empty()) << "no Personal folder in the registry";
    ASSERT_FALSE(ServiceInstalle()) << "a service left behind could not be removed";

    TParametresInstallation parametres;
    parametres.NomService = NomServiceSurveillance;
    parametres.Dossier = Dossier;
    parametres.Executable = ExecutableSur;
    parametres.Arguments = {"/simultanes:4", Liste};
    parametres.SelectionAdministrateur = Personnel + "\\VavovirudEzedivu.dat";
    parametres.Securite = &Securite;
    TBilanInstallation bilan;
    AvantDemarrage = ::GetTickCount64();
    ASSERT_EQ(InstalleServiceSurveillance(parametres, bilan), 0u)
        << "step " << static_cast<int>(bilan.EtapeRefusee) << ", " << bilan.Dossier.Objet << " " << bilan.Dossier.Code;

    EXPECT_FALSE(bilan.ServiceExistait);
    EXPECT_TRUE(bilan.Dossier.Cree);
    EXPECT_EQ(bilan.Selection.Issue, TBilanSelection::TIssue::Copiee);
    EXPECT_EQ(bilan.Selection.Serveurs, 4u);
    EXPECT_EQ(LitFichier(Dossier + "\\" + NomFichierSelectionService), Selection);
    // The folder: the Administrators its owner, and an access list that does not inherit, for SYSTEM and the
    // Administrators alone (LocalSystem is SYSTEM), read back as the system holds them.
    EXPECT_EQ(EcritSurDossier, "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    if (SystemeGardeSecurite(Travail))
        EXPECT_EQ(SddlLu(Dossier), EcritSurDossier);
    else
        std::cout << "This system does not keep a folder's owner and access list (Wine): read back " << SddlLu(Dossier)
                  << "\n";
    // A setting the system refused is named with its reason; the description and the pre-shutdown time-out stand.
    const char *const connus[] = {"description", "démarrage automatique différé", "redémarrage après un échec",
                                  "redémarrage aussi après un arrêt avec un code d'erreur", "délai de pré-arrêt"};
    for (const TReglageRefuse &r : bilan.ReglagesRefuses) {
        SCOPED_TRACE(r.Reglage);
        EXPECT_NE(std::find(std::begin(connus), std::end(connus), r.Reglage), std::end(connus));
        EXPECT_NE(r.Reglage, "description");
        EXPECT_NE(r.Reglage, "délai de pré-arrêt");
        EXPECT_NE(r.Code, 0u);
    }
    const std::string chemin = "\"" + ExecutableSur + "\" /service /simultanes:4 \"" + Liste + "\"";
    EXPECT_EQ(bilan.CheminBinaire, chemin);
    EXPECT_EQ(bilan.CodeDemarrage, 0u);
    EXPECT_EQ(bilan.EtatFinal, static_cast<uint32_t>(SERVICE_RUNNING));

    THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    THandleService service(::OpenServiceA(gestionnaire.get(), NomServiceSurveillance, SERVICE_QUERY_CONFIG));
    ASSERT_TRUE(service) << ::GetLastError();
    std::vector<BYTE> tampon(8192);
    DWORD requis = 0;
    ASSERT_TRUE(::QueryServiceConfigA(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGA *>(tampon.data()),
                                      static_cast<DWORD>(tampon.size()), &requis))
        << ::GetLastError();
    const auto *config = reinterpret_cast<const QUERY_SERVICE_CONFIGA *>(tampon.data());
    EXPECT_EQ(std::string(config->lpBinaryPathName), chemin);
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(std::string(config->lpServiceStartName), "LocalSystem");
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    EnMarche = true;
}

TEST_F(BoutEnBoutService, SurveilleLesServeursCochesCommeLaConsole)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    // The start line, then the host's line; the refusing server's first failure.
    const int debut = AttendLigne(A("Début de la surveillance : "), 30000);
    ASSERT_GE(debut, 0) << "no start line in " << Dossier;
    const int erreur = AttendLigne(Refuse + A("    ["), 30000, debut);
    ASSERT_GT(erreur, debut);
    std::vector<std::string> log = LignesLogService();
    ASSERT_GT(log.size(), static_cast<size_t>(debut + 1));
    EXPECT_THAT(log[static_cast<size_t>(debut + 1)],
                ::testing::EndsWith(" Service VavovirudEzedivu, compte LocalSystem"));
    EXPECT_THAT(log[static_cast<size_t>(erreur)], HasSubstr(A("] Erreur n°10061 : ")));
    EXPECT_EQ(Compte(log, A("Début de la surveillance : ")), 1u);

    // The first cycle is over once the last row's silent server has timed out (rows are journaled in their order):
    // the unticked server was never asked, the answering one was, without a line.
    ASSERT_GT(AttendLigne(Muet2 + A("    ["), 60000, erreur), erreur);
    log = LignesLogService();
    EXPECT_EQ(Compte(log, Decoche), 0u) << ::testing::PrintToString(log);
    EXPECT_EQ(Compte(log, Repond), 0u) << ::testing::PrintToString(log);
    EXPECT_GT(PointRepond->NombreDemandes(), 0u);
    EXPECT_GT(PointMuet1->NombreDemandes(), 0u);
    EXPECT_EQ(Compte(log, A("Fin de la surveillance")), 0u);
}

// While the service runs, a console started on this computer watches nothing and leaves the user's files alone.
TEST_F(BoutEnBoutService, UneConsoleACoteNeSurveillePasEtNeSauvePasDeSelection)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    TInfoProcessus console = LanceConsole(Liste, Travail);
    ASSERT_NE(console.Pid, 0u) << ::GetLastError();
    const TGardeProcessus garde{console};
    HWND fenetre = nullptr;
    ASSERT_TRUE(Attend([&] { return (fenetre = FenetreDe(console.Pid)) != nullptr; }, 30000))
        << "the console's window never came";
    // A few seconds, in which a console that watched would have read the list, started its cycle and journaled.
    ::Sleep(4000);
    ASSERT_TRUE(EnVie(console));
    ::PostMessageA(fenetre, WM_CLOSE, 0, 0);
    DWORD code = 0xFFFFFFFF;
    ASSERT_TRUE(AttendFin(console, 30000, code)) << "the console did not close";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(LitFichier(Personnel + "\\VavovirudEzedivu.dat"), Selection);
    EXPECT_FALSE(FichierPresent(Personnel + "\\VavovirudEzedivu.log"));
    EXPECT_FALSE(FichierPresent(Personnel + "\\VavovirudEzedivu.csv"));
    EXPECT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
}

// Two console windows of this process attach to the real service through its pipe, checked against the pid the manager
// gives: their rows are the service's, as a console of the test's own decodes them from the same pipe.
TEST_F(BoutEnBoutService, DeuxConsolesAttacheesMontrentLesLignesDuService)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    Brute = std::make_unique<TConsoleBrute>();
    ASSERT_TRUE(Brute->Attache(30000)) << "no snapshot on the service's pipe";
    ConsoleA = OuvreConsole(Liste);
    ConsoleB = OuvreConsole(Liste);
    TForm1 &a = *ConsoleA;
    TForm1 &b = *ConsoleB;
    ASSERT_TRUE(PompeJusqua([&] { return a.AttacheAuService() && b.AttacheAuService(); }, 30000))
        << ::testing::PrintToString(Volet(a));
    EXPECT_EQ(a.Surveillance, nullptr);
    EXPECT_EQ(b.Surveillance, nullptr);
    // A cycle may end between two snapshots: the three views are compared once the live changes have reached all.
    (void)PompeJusqua([&] { return LignesDe(a) == Brute->Lignes() && LignesDe(b) == Brute->Lignes(); }, 20000);
    const std::vector<TLigneVue> lignes = Brute->Lignes();
    EXPECT_EQ(LignesDe(a), lignes);
    EXPECT_EQ(LignesDe(b), lignes);
    ASSERT_EQ(lignes.size(), 5u);
    const std::string noms[] = {Refuse, Repond, Decoche, Muet1, Muet2};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lignes[i].Nom, noms[i]) << i;
        EXPECT_EQ(lignes[i].Coche, i != 2) << i;
    }
    EXPECT_EQ(lignes[0].Image, TRepereLignes::ImageErreur);
    EXPECT_EQ(lignes[1].Image, TRepereLignes::ImageOk);
    EXPECT_EQ(lignes[2].Image, TRepereLignes::ImageNonCoche);
    for (TForm1 *f : {&a, &b}) {
        EXPECT_EQ(f->StatusBar1.Texte(0), A("Service affiché, compte LocalSystem"));
        EXPECT_TRUE(f->CheckBoxRedemarrer.Cochee());
        EXPECT_TRUE(::IsWindowEnabled(f->ButtonToutCocher.Handle()));
        // The pane's tail: the refusing server's failures, journaled by the service before the console came.
        EXPECT_GE(Compte(Volet(*f), Refuse + A("    [")), 1u) << ::testing::PrintToString(Volet(*f));
    }
}

// A row unticked and the restart switch turned off in one console: the service applies both, saves its selection
// and its switch at once, journals who asked, and the other console follows; both are then put back.
TEST_F(BoutEnBoutService, LesActionsDUneConsoleAtteignentLeServiceEtLAutreConsole)
{
    ASSERT_TRUE(ConsoleA && ConsoleB && ConsoleA->AttacheAuService() && ConsoleB->AttacheAuService())
        << "the consoles are not attached";
    TForm1 &a = *ConsoleA;
    TForm1 &b = *ConsoleB;
    const std::string selection = Dossier + "\\" + NomFichierSelectionService;
    ASSERT_EQ(LitFichierService(selection), Selection);
    const size_t debut = LignesLogService().size();

    a.ListViewServeurs.DefinitCoche(1, false);
    EXPECT_TRUE(AttendFichierService(selection, Refuse + "\r\n" + Muet1 + "\r\n" + Muet2 + "\r\n", 10000))
        << LitFichierService(selection);
    const std::string decoche = A("Serveur ") + Repond + A(" décoché depuis la console de ");
    const int ligne = AttendLigne(decoche, 10000, static_cast<int>(debut));
    ASSERT_GE(ligne, 0) << ::testing::PrintToString(LignesLogService());
    EXPECT_THAT(LignesLogService()[static_cast<size_t>(ligne)], ::testing::Not(HasSubstr(A("compte inconnu"))));
    EXPECT_TRUE(PompeJusqua([&] { return !b.ListViewServeurs.Coche(1) && !Brute->Lignes()[1].Coche; }, 10000));

    a.CheckBoxRedemarrer.DefinitCochee(false);
    a.CheckBoxRedemarrerClick();
    EXPECT_TRUE(AttendFichierService(FichierRedemarrage(), "0\r\n", 10000)) << Redemarrage();
    EXPECT_GE(AttendLigne(A("Redémarrage du service désactivé depuis la console de "), 10000, static_cast<int>(debut)),
              0);
    EXPECT_TRUE(PompeJusqua([&] { return !b.CheckBoxRedemarrer.Cochee(); }, 10000));

    // Back as the later tests expect them: the restart of the refusing server is due soon.
    a.CheckBoxRedemarrer.DefinitCochee(true);
    a.CheckBoxRedemarrerClick();
    EXPECT_TRUE(AttendFichierService(FichierRedemarrage(), "1\r\n", 10000)) << Redemarrage();
    b.ListViewServeurs.DefinitCoche(1, true);
    EXPECT_TRUE(AttendFichierService(selection, Selection, 10000))
        << LitFichierService(selection) << ::testing::PrintToString(Volet(b));
    EXPECT_TRUE(PompeJusqua([&] { return a.ListViewServeurs.Coche(1) && b.CheckBoxRedemarrer.Cochee(); }, 10000));
}

// What the service journals reaches every console attached: the lines of the actions above, once each, in both panes
// and in the raw console's.
TEST_F(BoutEnBoutService, UneLigneDuJournalDuServiceParaitDansLesDeuxConsoles)
{
    ASSERT_TRUE(ConsoleA && ConsoleB) << "the consoles are not there";
    const std::string decoche = A("Serveur ") + Repond + A(" décoché depuis la console de ");
    const std::string desactive = A("Redémarrage du service désactivé depuis la console de ");
    ASSERT_EQ(Compte(LignesLogService(), decoche), 1u);
    for (TForm1 *f : {ConsoleA.get(), ConsoleB.get()}) {
        EXPECT_TRUE(
            PompeJusqua([&] { return Compte(Volet(*f), decoche) == 1 && Compte(Volet(*f), desactive) == 1; }, 10000))
            << ::testing::PrintToString(Volet(*f));
    }
    std::vector<std::string> journal;
    {
        const std::lock_guard<std::mutex> garde(Brute->Verrou);
        journal = Brute->Journal;
    }
    EXPECT_EQ(Compte(journal, decoche), 1u);
    EXPECT_EQ(Compte(journal, desactive), 1u);
    ConsoleA.reset();
    ConsoleB.reset();
    Pompe(200);
}

// A console that sends garbage is dropped at once; one that says hello and never reads stays without holding the
// watch back: the cycles keep their pace at a console that reads well.
TEST_F(BoutEnBoutService, UneConsoleQuiEcritNImporteQuoiOuNeLitPasNeRetientPasLeService)
{
    ASSERT_TRUE(Brute && Brute->Etape() == TMiroirSurveillance::TEtape::Attache) << "the raw console is not attached";
    const size_t avant = Brute->Fins().size();
    ASSERT_TRUE(Attend([&] { return Brute->Fins().size() >= std::max<size_t>(avant, 3); }, 90000))
        << "no cycle's end reached the console";
    const size_t debutMuette = Brute->Fins().size();

    TConsoleBrute bavarde;
    ASSERT_EQ(bavarde.Connecte(), 0u);
    ASSERT_EQ(bavarde.Client.Envoie("n'importe quoi, pas une trame"), 0u);
    EXPECT_TRUE(Attend([&] { return bavarde.EstRompu(); }, 10000));
    const std::string etrangers =
        A(" (processus ") + std::to_string(::GetCurrentProcessId()) + A(") déconnectée : octets étrangers au tuyau");
    EXPECT_GE(AttendLigne(etrangers, 10000), 0) << ::testing::PrintToString(LignesLogService());

    THandleFichier muette(
        ::CreateFileA(NomTuyauSurveillance, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(muette) << ::GetLastError();
    const std::string bonjour = Trame(TBonjourConsoleTuyau{});
    DWORD ecrits = 0;
    ASSERT_TRUE(::WriteFile(muette.get(), bonjour.data(), static_cast<DWORD>(bonjour.size()), &ecrits, nullptr))
        << ::GetLastError();
    // Its snapshot stays unread in the pipe, then every live change after it.
    ASSERT_TRUE(Attend([&] { return Brute->Fins().size() >= debutMuette + 2; }, 90000))
        << "the cycles stopped once a console no longer read";
    const std::vector<ULONGLONG> fins = Brute->Fins();
    std::cout << "Ends of cycle at the reading console, intervals in ms: before "
              << ::testing::PrintToString(Intervalles(
                     std::vector<ULONGLONG>(fins.begin(), fins.begin() + static_cast<std::ptrdiff_t>(debutMuette)), 0))
              << ", while a console never reads " << ::testing::PrintToString(Intervalles(fins, debutMuette)) << "\n";
    EXPECT_FALSE(Brute->EstRompu());
    EXPECT_FALSE(Brute->EstIllisible());
    EXPECT_EQ(Brute->Etape(), TMiroirSurveillance::TEtape::Attache);
    EXPECT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
}

// A console speaking another version gets the refusal that says so, and the service's log names it.
TEST_F(BoutEnBoutService, UneConsoleDUneAutreVersionEstRefusee)
{
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    TConsoleBrute autre;
    ASSERT_EQ(autre.Connecte(), 0u);
    std::string bonjour = "VETU";
    const auto u16 = [](std::string &s, uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    u16(bonjour, VersionTuyau + 1);
    u16(bonjour, static_cast<uint16_t>(TTypeTuyau::BonjourConsole));
    u16(bonjour, 2);
    u16(bonjour, 0);
    u16(bonjour, VersionTuyau + 1);
    ASSERT_EQ(autre.Client.Envoie(bonjour), 0u);
    ASSERT_TRUE(Attend([&] { return autre.RefusRecu().has_value(); }, 10000)) << "no refusal";
    EXPECT_EQ(autre.RefusRecu()->Raison, TRaisonRefus::AutreVersion);
    EXPECT_EQ(autre.RefusRecu()->Version, VersionTuyau);
    EXPECT_NE(autre.Etape(), TMiroirSurveillance::TEtape::Attache);
    EXPECT_TRUE(Attend([&] { return autre.EstRompu(); }, 10000)) << "the service kept the pipe open";
    EXPECT_GE(AttendLigne(A(" (processus ") + std::to_string(::GetCurrentProcessId()) + A(") refusée : autre version"),
                          10000),
              0)
        << ::testing::PrintToString(LignesLogService());
}

// More than 120 s into its failure the refusing server is restarted; the attempt's result comes at a later cycle.
// Under Wine any machine name opens this computer's manager, where Zarazururaz is not installed: the result is
// then an error.
TEST_F(BoutEnBoutService, RedemarreUnServeurInjoignablePlusDe120Secondes)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    const int tente =
        AttendLigne(Refuse + A("    ["), 0) < 0 ? -1 : AttendLigne(A("] Tente le redémarrage du service"), 240000);
    ASSERT_GE(tente, 0) << "no restart attempt: " << ::testing::PrintToString(LignesLogService());
    // The episode began after the service was started; its clock steps 10-16 ms.
    EXPECT_GE(::GetTickCount64() - AvantDemarrage, 120000u - 32u);
    const std::vector<std::string> avant = LignesLogService();
    EXPECT_THAT(avant[static_cast<size_t>(tente)], HasSubstr(Refuse + A("    [")));
    int resultat = -1;
    ASSERT_TRUE(Attend(
        [&] {
            const std::vector<std::string> log = LignesLogService();
            for (size_t i = static_cast<size_t>(tente) + 1; i < log.size(); ++i)
                if (log[i].find(Refuse + A("    [")) != std::string::npos &&
                    (log[i].find(A("] Erreur en redémarrant le service ")) != std::string::npos ||
                     log[i].find(A("] Service redémarré")) != std::string::npos)) {
                    resultat = static_cast<int>(i);
                    return true;
                }
            return false;
        },
        120000))
        << "no result of the restart: " << ::testing::PrintToString(LignesLogService());
    const std::vector<std::string> log = LignesLogService();
    EXPECT_THAT(log[static_cast<size_t>(resultat)], HasSubstr(A("] Erreur en redémarrant le service 1060")))
        << "Zarazururaz is not installed in this prefix";
    EXPECT_EQ(Compte(log, A("] Tente le redémarrage du service")), 1u) << "one attempt: the next comes 180 s later";
}

// The service stopped through the manager under an attached console: the console says so and keeps the rows with the
// question mark; the service started again, the console attaches by itself at its next look, the rows the service's.
TEST_F(BoutEnBoutService, ArreteEtRedemarreLaConsoleLeDitPuisSeRattache)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    std::unique_ptr<TForm1> console = OuvreConsole(Liste);
    TForm1 &f = *console;
    ASSERT_TRUE(PompeJusqua([&f] { return f.AttacheAuService(); }, 30000)) << ::testing::PrintToString(Volet(f));
    ASSERT_EQ(f.ListViewServeurs.NombreLignes(), 5);

    ASSERT_TRUE(PiloteService(false)) << "still " << EtatService() << " after the stop";
    EXPECT_TRUE(PompeJusqua([&f] { return !f.AttacheAuService(); }, 10000));
    Pompe(200);
    EXPECT_EQ(Compte(Volet(f), A("Service de surveillance : liaison perdue (service arrêté ou redémarré)")), 1u)
        << ::testing::PrintToString(Volet(f));
    ASSERT_EQ(f.ListViewServeurs.NombreLignes(), 5);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TRepereLignes::ColonneNom), Refuse);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.ListViewServeurs.Image(i), TRepereLignes::ImageEnCours) << i;
    EXPECT_THAT(f.StatusBar1.Texte(0), ::testing::StartsWith(A("Service arrêté — état du ")));

    ASSERT_TRUE(PiloteService(true)) << "still " << EtatService() << " after the start";
    ASSERT_TRUE(AttendAttache(f, 60000)) << ::testing::PrintToString(Volet(f));
    TConsoleBrute brute;
    ASSERT_TRUE(brute.Attache(30000));
    // The new service's first cycle may still be running: both follow it to the same rows.
    EXPECT_TRUE(PompeJusqua(
        [&] {
            const std::vector<TLigneVue> l = brute.Lignes();
            return LignesDe(f) == l && l.size() == 5 && l[0].Image == TRepereLignes::ImageErreur &&
                   l[1].Image == TRepereLignes::ImageOk;
        },
        60000))
        << ::testing::PrintToString(LignesDe(f)) << "\n"
        << ::testing::PrintToString(brute.Lignes());
    EXPECT_EQ(f.StatusBar1.Texte(0), A("Service affiché, compte LocalSystem"));
    EXPECT_EQ(Compte(Volet(f), A("liaison perdue")), 1u);
}

// While the service is stopped another program takes its pipe's name, holding its only instance: the service starts
// without a pipe and says so, and a console refuses the pipe, whose server is not the service's process. The name
// released, the service is started again with its pipe for the later tests.
TEST_F(BoutEnBoutService, UnTuyauQueLeServiceNeTientPasEstRefuse)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    ASSERT_TRUE(PiloteService(false)) << "still " << EtatService() << " after the stop";
    THandleFichier usurpateur(
        ::CreateNamedPipeA(NomTuyauSurveillance, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(usurpateur) << ::GetLastError();
    const size_t debut = LignesLogService().size();
    ASSERT_TRUE(PiloteService(true)) << "still " << EtatService() << " after the start";
    EXPECT_GE(AttendLigne(A("Tuyau des consoles non ouvert ("), 30000, static_cast<int>(debut)), 0)
        << ::testing::PrintToString(LignesLogService());
    EXPECT_GE(AttendLigne(A(") : aucune console ne montrera ce service."), 1000, static_cast<int>(debut)), 0);

    std::unique_ptr<TForm1> console = OuvreConsole(Liste);
    TForm1 &f = *console;
    const std::string refus = A(" n'est pas tenu par le service (processus ") + std::to_string(PidService());
    EXPECT_TRUE(PompeJusqua([&] { return Compte(Volet(f), refus) == 1; }, 15000)) << ::testing::PrintToString(Volet(f));
    // Looked at again: the same refusal, not told twice, and nothing shown.
    f.TimerServiceTimer();
    Pompe(300);
    EXPECT_EQ(Compte(Volet(f), refus), 1u);
    EXPECT_FALSE(f.AttacheAuService());
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
    console.reset();
    usurpateur.reset();

    ASSERT_TRUE(PiloteService(false)) << "still " << EtatService() << " after the stop";
    ASSERT_TRUE(PiloteService(true)) << "still " << EtatService() << " after the start";
    TConsoleBrute brute;
    EXPECT_TRUE(Attend([&] { return brute.Attache(2000); }, 30000)) << "the service's pipe did not come back";
}

// Stopped through the manager while replies are awaited from the silent servers: the watch ends as a session's end
// ends the console's.
TEST_F(BoutEnBoutService, SArreteParLeGestionnairePendantQueDesReponsesSontAttendues)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    ASSERT_EQ(Compte(LignesDepuisDernierDebut(), A("Fin de la surveillance : ")), 0u);
    // A request has just reached a silent server: its reply is awaited for the next 15 s.
    const uint32_t demandes = PointMuet1->NombreDemandes();
    ASSERT_TRUE(Attend([&] { return PointMuet1->NombreDemandes() > demandes; }, 60000))
        << "the silent servers are no longer asked";
    THandleService gestionnaire(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    THandleService service(
        ::OpenServiceA(gestionnaire.get(), NomServiceSurveillance, SERVICE_STOP | SERVICE_QUERY_STATUS));
    ASSERT_TRUE(service) << ::GetLastError();
    SERVICE_STATUS statut{};
    ASSERT_TRUE(::ControlService(service.get(), SERVICE_CONTROL_STOP, &statut)) << ::GetLastError();
    ASSERT_TRUE(Attend([] { return EtatService() == SERVICE_STOPPED; }, 60000))
        << "still " << EtatService() << " 60 s after the stop";
    Arrete = true;
    ASSERT_TRUE(::QueryServiceStatus(service.get(), &statut)) << ::GetLastError();
    EXPECT_EQ(statut.dwWin32ExitCode, 0u);

    const std::vector<std::string> log = LignesDepuisDernierDebut();
    EXPECT_EQ(Compte(log, A("Fin de la surveillance : ")), 1u);
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(log.back(), HasSubstr(A("Fin de la surveillance : ")));
    // The refusing server's episode, still open at each stop of the service (the earlier tests stopped it too), in
    // the history once per stop: no end, its first code; the first one, the one of the restart above, with the
    // attempt made.
    std::vector<std::string> episodes;
    for (const std::string &l : LignesCrLf(LitFichier(Dossier + "\\" + NomFichierHistoriqueService)))
        if (l.rfind(Refuse + ";", 0) == 0)
            episodes.push_back(l);
    ASSERT_GE(episodes.size(), 1u) << ::testing::PrintToString(episodes);
    for (size_t e = 0; e < episodes.size(); ++e) {
        std::vector<std::string> champs;
        for (size_t debut = 0, fin;; debut = fin + 1) {
            fin = episodes[e].find(';', debut);
            champs.push_back(episodes[e].substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
            if (fin == std::string::npos)
                break;
        }
        ASSERT_GE(champs.size(), 8u) << episodes[e];
        EXPECT_EQ(champs[2], "") << episodes[e];
        EXPECT_EQ(champs[4], "10061") << episodes[e];
        if (e == 0) {
            EXPECT_EQ(champs[champs.size() - 2], "1") << episodes[e];
        }
    }
    // The selection as it was copied, a console's change undone; the restart switch as a console turned it back on.
    EXPECT_EQ(LitFichier(Dossier + "\\" + NomFichierSelectionService), Selection);
    EXPECT_EQ(Redemarrage(), "1\r\n");
}

TEST_F(BoutEnBoutService, LOutilLeDesinstalleEtGardeSonDossier)
{
    ASSERT_TRUE(ServiceInstalle()) << "nothing to remove";
    const TSortie desinstallation = Execute("ServiceSurveillance.exe", "desinstaller");
    EXPECT_EQ(desinstallation.Code, 0u) << desinstallation.Texte;
    EXPECT_THAT(desinstallation.Texte, HasSubstr("Service VavovirudEzedivu supprimé")) << desinstallation.Texte;
    EXPECT_THAT(desinstallation.Texte, HasSubstr(TexteUtf8(Dossier))) << desinstallation.Texte;
    DWORD erreur = 0;
    (void)EtatService(&erreur);
    EXPECT_EQ(erreur, static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_TRUE(FichierPresent(Dossier + "\\" + NomFichierLogService));
    EXPECT_EQ(LitFichier(Dossier + "\\" + NomFichierSelectionService), Selection);

    const TSortie etat = Execute("ServiceSurveillance.exe", "etat");
    EXPECT_EQ(etat.Code, 0u);
    EXPECT_EQ(etat.Texte, "Le service VavovirudEzedivu n'est pas installé\r\n");
}

// The real tool's refusals: bad arguments (1, with the usage), and an installation refused because the
// executable's owner under Wine is the user, who is no administrator of Windows' kind (2); nothing is installed.
TEST_F(BoutEnBoutService, LOutilRefuseAvecSesCodesDeSortie)
{
    ASSERT_FALSE(ServiceInstalle());
    const struct
    {
        std::string Arguments;
        DWORD Code;
        std::vector<std::string> Textes;
    } cas[] = {
        {"", 1, {"installer, desinstaller ou etat", "Usage : ServiceSurveillance installer"}},
        {"installer", 1, {"liste des serveurs", "Usage : ServiceSurveillance installer"}},
        {"installer /simultanes:2000 \"" + Liste + "\"", 1, {"/simultanes:2000", "Usage : ServiceSurveillance"}},
        {"installer \"" + Liste + "\"", 2, {" est modifiable par ", "exécute son code sous le compte du service"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Arguments);
        const TSortie s = Execute("ServiceSurveillance.exe", c.Arguments);
        EXPECT_EQ(s.Code, c.Code) << s.Texte;
        for (const std::string &texte : c.Textes)
            EXPECT_THAT(s.Texte, HasSubstr(texte));
        if (c.Code == 2) {
            EXPECT_TRUE(s.Texte.find(TexteUtf8(DossierBinaires()) + " est modifiable par ") != std::string::npos ||
                        s.Texte.find(TexteUtf8(ExecutableSur) + " est modifiable par ") != std::string::npos)
                << s.Texte;
        }
        EXPECT_FALSE(ServiceInstalle());
    }
}

TEST_F(BoutEnBoutService, LanceALaMainAvecSlashServiceIlSortAvecUn)
{
    // Wine's dispatcher refuses at once here (1063), some of its versions after about 10 s: both are allowed.
    const TSortie s = Execute("VavovirudEzedivu.exe", "/service \"" + Liste + "\"", 120000);
    EXPECT_EQ(s.Code, 1u);
    EXPECT_EQ(s.Texte, "VavovirudEzedivu.exe /service n'est démarré que par le Gestionnaire de contrôle des services : "
                       "installez le service avec ServiceSurveillance.exe.\r\n");
    EXPECT_FALSE(ServiceInstalle());
}
} // namespace
