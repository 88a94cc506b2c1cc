// The watch's service end to end, under its real name, in a Wine prefix of this test's own
// (service-bout-en-bout-wine.sh): installed through the library with the real VavovirudEzedivu.exe, it watches
// loopback endpoints as the console would, restarts a server that stays unreachable for more than 120 s, leaves a
// console started beside it without a watch of its own, stops through the Service Control Manager while replies are
// awaited, and is removed by the real ServiceSurveillance.exe; then the tool's refusals and the program started by
// hand with /service. The tests run in order and share the one service; the suite's end removes it whatever happened.
// Only the executable's and its folder's owner and access list are answered through the seam: Wine holds none.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/ServiceSurveillance.h"
#include "service/DesinstallationService.h"
#include "service/InstallationService.h"
#include "tests/app/ServiceSousSonNom.h"
#include "tests/recovery/Outils.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <functional>
#include <iostream>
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

// Stopped through the manager while replies are awaited from the silent servers: the watch ends as a session's end
// ends the console's.
TEST_F(BoutEnBoutService, SArreteParLeGestionnairePendantQueDesReponsesSontAttendues)
{
    ASSERT_TRUE(EnMarche) << "the service did not start";
    ASSERT_EQ(EtatService(), static_cast<DWORD>(SERVICE_RUNNING));
    ASSERT_EQ(Compte(LignesLogService(), A("Fin de la surveillance : ")), 0u);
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

    const std::vector<std::string> log = LignesLogService();
    EXPECT_EQ(Compte(log, A("Fin de la surveillance : ")), 1u);
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(log.back(), HasSubstr(A("Fin de la surveillance : ")));
    // The refusing server's episode, still open, in the history once: no end, its first code, the attempt made.
    std::vector<std::string> episodes;
    for (const std::string &l : LignesCrLf(LitFichier(Dossier + "\\" + NomFichierHistoriqueService)))
        if (l.rfind(Refuse + ";", 0) == 0)
            episodes.push_back(l);
    ASSERT_EQ(episodes.size(), 1u) << ::testing::PrintToString(episodes);
    std::vector<std::string> champs;
    for (size_t debut = 0, fin;; debut = fin + 1) {
        fin = episodes[0].find(';', debut);
        champs.push_back(episodes[0].substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos)
            break;
    }
    ASSERT_GE(champs.size(), 8u) << episodes[0];
    EXPECT_EQ(champs[2], "") << episodes[0];
    EXPECT_EQ(champs[4], "10061") << episodes[0];
    EXPECT_EQ(champs[champs.size() - 2], "1") << episodes[0];
    // The selection saved as it was copied; the restart switch, never changed, was never written.
    EXPECT_EQ(LitFichier(Dossier + "\\" + NomFichierSelectionService), Selection);
    EXPECT_FALSE(FichierPresent(Dossier + "\\VavovirudEzedivu-redemarrage.txt"));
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
