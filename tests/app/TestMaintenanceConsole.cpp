// Servers under maintenance in the console (/maintenance), in both cycle modes: set and ended by
// MaintenanceServeur.exe while the console runs, their expiry, a file with faults, the row's menu; a server under
// maintenance is neither asked nor restarted (not even by a restart kept for the cycle's end), and its open episode
// ends.
#include "tests/app/TestFenetreOutils.h"

#include "watch/EtatConsole.h"
#include "watch/MaintenanceConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/FichierHistorique.h"
#include "env/FichierMaintenance.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/ThreadRedemarrer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {
// The console's UTC clock, moved on by the tests to cross an end time without waiting.
int64_t DecalageUtc = 0;
int64_t UtcTest()
{
    return MaintenantUtc() + DecalageUtc;
}

// A share that does not answer: the read holds until the test lets it go. The event is never closed: a reading
// thread may still wait on it after its test has ended.
HANDLE LibereLecture()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
uint32_t LectureBloquee(const std::string &chemin, std::string &contenu)
{
    ::WaitForSingleObject(LibereLecture(), 60000);
    return LitFichierMaintenance(chemin, contenu);
}

// A read that waits until the test lets it go, then says it has read. The events are never closed either.
HANDLE LectureFaite()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
uint32_t LectureSignalee(const std::string &chemin, std::string &contenu)
{
    const uint32_t code = LectureBloquee(chemin, contenu);
    ::SetEvent(LectureFaite());
    return code;
}

// Restarts that end at once, except the one of 127.0.6.62, which runs until the test lets it go.
HANDLE LibereRedemarrage()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
uint32_t RedemarrageRetenuPour62(const std::optional<std::string> &machine)
{
    if (machine && *machine == "127.0.6.62")
        ::WaitForSingleObject(LibereRedemarrage(), 60000);
    return 0;
}
uint32_t RedemarrageImmediat(const std::optional<std::string> &)
{
    return 0;
}

// Stands in for the list: when the first row is recorded in error, the test's gesture runs there, on the window's
// thread; in a cycle of that row alone nothing else is left to do but the cycle's end.
WNDPROC ProcedureListe = nullptr;
std::function<void()> GesteAuPremierEnregistrement;
LRESULT CALLBACK EspionListe(HWND h, UINT message, WPARAM w, LPARAM l)
{
    if (message == LVM_SETITEMA && GesteAuPremierEnregistrement) {
        const auto *item = reinterpret_cast<const LVITEMA *>(l);
        if ((item->mask & LVIF_IMAGE) != 0 && item->iItem == 0 && item->iImage == TForm1::ImageErreur) {
            const std::function<void()> geste = std::move(GesteAuPremierEnregistrement);
            GesteAuPremierEnregistrement = nullptr;
            geste();
        }
    }
    return ::CallWindowProcA(ProcedureListe, h, message, w, l);
}

// Runs MaintenanceServeur.exe from the test's folder and returns its exit code.
DWORD LanceOutil(const std::string &arguments)
{
    char programme[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, programme, MAX_PATH);
    std::string ligne = programme;
    ligne = "\"" + ligne.substr(0, ligne.find_last_of('\\')) + "\\MaintenanceServeur.exe\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return 1000 + ::GetLastError();
    TInfoProcessus p;
    p.Prend(pi);
    ::WaitForSingleObject(p.Processus.get(), 60000);
    DWORD code = 0;
    ::GetExitCodeProcess(p.Processus.get(), &code);
    return code;
}

class TestMaintenanceConsole : public TFixtureFenetre, public ::testing::WithParamInterface<const char *>
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        FigeHorloge(DateHeureLocale());
        DecalageUtc = 0;
        TMaintenanceConsole::SourceUtc = &UtcTest;
        // A local file is read in a few ms; waited for as long as a busy machine needs, so that each cycle sees the
        // file as the test just left it.
        TMaintenanceConsole::AttenteMaxMs = 30000;
        ::ResetEvent(LibereLecture());
        ::ResetEvent(LectureFaite());
        ::ResetEvent(LibereRedemarrage());
        Fichier = Dossier + "\\maintenance.txt";
    }
    void TearDown() override
    {
        GesteAuPremierEnregistrement = nullptr;
        TFixtureFenetre::TearDown();
        ::SetEvent(LibereLecture());
        ::SetEvent(LibereRedemarrage());
        TMaintenanceConsole::SourceUtc = &MaintenantUtc;
        TMaintenanceConsole::Lecteur = &LitFichierMaintenance;
        TMaintenanceConsole::AttenteMaxMs = 200;
        TThreadRedemarrer::RemplaceProcedure(nullptr);
    }
    // The journal's lines after the start line (the file's path comes before it).
    std::vector<std::string> Lignes() const
    {
        std::vector<std::string> l = LignesJournal();
        const std::string debut = A("Début de la surveillance");
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].starts_with(debut))
                return std::vector<std::string>(l.begin() + static_cast<std::ptrdiff_t>(i) + 1, l.end());
        return {};
    }
    std::vector<std::string> LignesDepuis(size_t n) const
    {
        const std::vector<std::string> l = Lignes();
        return n < l.size() ? std::vector<std::string>(l.begin() + static_cast<std::ptrdiff_t>(n), l.end())
                            : std::vector<std::string>{};
    }
    std::string Fichier;
};

INSTANTIATE_TEST_SUITE_P(DeuxModes, TestMaintenanceConsole, ::testing::Values("/simultanes:1", "/simultanes:4"));

TEST_P(TestMaintenanceConsole, PoseeParLOutilPuisFinieParZeroEtParSonEcheance)
{
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.6.51", 5010, {}), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle(
        {GetParam(), "/maintenance:" + Fichier, EcritDomaines({"127.0.6.51", "127.0.6.52"})});
    // The second server is refused: an episode is open.
    ASSERT_EQ(Lignes().size(), 1u) << ::testing::PrintToString(Lignes());
    TSurveilleUnServeur *const refuse = f.Surveillant(1);
    ASSERT_NE(refuse->DebutErreur, 0);
    AvanceHorloge(30);

    // A deploy script puts both under maintenance for 30 minutes while the console runs.
    ASSERT_EQ(LanceOutil("127.0.6.51 30 \"" + Fichier + "\""), 0u);
    ASSERT_EQ(LanceOutil("127.0.6.52 30 \"" + Fichier + "\""), 0u);
    const uint32_t demandes = repond.NombreDemandes();
    const uint32_t ouvertures = OuverturesHistorique();
    Cycle();
    EXPECT_EQ(repond.NombreDemandes(), demandes); // not asked
    std::vector<std::string> lignes = LignesDepuis(1);
    ASSERT_EQ(lignes.size(), 2u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith("127.0.6.51    ["));
    EXPECT_THAT(lignes[1], StartsWith("127.0.6.52    ["));
    for (int ligne = 0; ligne < 2; ++ligne) {
        SCOPED_TRACE(ligne);
        const std::string date = f.ListViewServeurs.Texte(ligne, TForm1::ColonneDateService);
        EXPECT_THAT(date, StartsWith(A("Maintenance jusqu'au ")));
        EXPECT_THAT(lignes[static_cast<size_t>(ligne)], EndsWith("] " + date));
        EXPECT_EQ(f.ListViewServeurs.Image(ligne), TForm1::ImageMaintenance);
    }
    // The refused server's episode ended with the maintenance: into the history with its length, its type emptied,
    // its count and last error's date kept.
    EXPECT_EQ(refuse->DebutErreur, 0);
    EXPECT_EQ(refuse->DernierEpisode.Duree, 30u);
    EXPECT_EQ(OuverturesHistorique(), ouvertures + 1);
    EXPECT_EQ(f.ListViewServeurs.Texte(1, TForm1::ColonneTypeErreur), "");
    EXPECT_EQ(f.ListViewServeurs.Texte(1, TForm1::ColonneNbErreurs), "1");
    EXPECT_NE(f.ListViewServeurs.Texte(1, TForm1::ColonneDateErreur), "");

    // The file did not change: not read again, no line, nobody asked; 121 s later, no restart either.
    const uint32_t lectures = f.Surveillance->Maintenance->Lectures();
    AvanceHorloge(121);
    Cycle();
    EXPECT_EQ(f.Surveillance->Maintenance->Lectures(), lectures);
    EXPECT_EQ(LignesDepuis(3).size(), 0u) << ::testing::PrintToString(LignesDepuis(3));
    EXPECT_EQ(repond.NombreDemandes(), demandes);
    EXPECT_EQ(refuse->ThreadRedemarrage, nullptr);

    // Ended now with 0 minutes: its end, then it is asked; still refused, a new episode with its own line.
    ASSERT_EQ(LanceOutil("127.0.6.52 0 \"" + Fichier + "\""), 0u);
    Cycle();
    lignes = LignesDepuis(3);
    ASSERT_EQ(lignes.size(), 2u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith("127.0.6.52    ["));
    EXPECT_THAT(lignes[0], EndsWith("] Fin de maintenance"));
    EXPECT_THAT(lignes[1], HasSubstr(A("] Erreur n°10061")));
    EXPECT_EQ(f.ListViewServeurs.Texte(1, TForm1::ColonneNbErreurs), "2");
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageErreur);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageMaintenance);

    // The other one's end time passes: its end, it is asked and answers, with no "Service Ok" for before.
    DecalageUtc = 31 * 60;
    Cycle();
    lignes = LignesDepuis(5);
    ASSERT_EQ(lignes.size(), 1u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith("127.0.6.51    ["));
    EXPECT_THAT(lignes[0], EndsWith("] Fin de maintenance"));
    EXPECT_EQ(repond.NombreDemandes(), demandes + 1);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
}

TEST_P(TestMaintenanceConsole, ApresLaMaintenanceAucunServiceOkPourAvant)
{
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/maintenance:" + Fichier, EcritDomaines({"127.0.6.55"})});
    ASSERT_EQ(Lignes().size(), 1u); // its error, signalled
    ASSERT_EQ(LanceOutil("127.0.6.55 30 \"" + Fichier + "\""), 0u);
    Cycle();
    ASSERT_EQ(LanceOutil("127.0.6.55 0 \"" + Fichier + "\""), 0u);
    // Back from maintenance, it answers: its end, and nothing said about the failure that came before.
    TPointService p;
    ASSERT_EQ(p.Demarre("127.0.6.55", 5010, {}), 0u);
    Cycle();
    const std::vector<std::string> lignes = LignesDepuis(2);
    ASSERT_EQ(lignes.size(), 1u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], EndsWith("] Fin de maintenance"));
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneNbErreurs), "1");
}

TEST_P(TestMaintenanceConsole, UnRedemarrageEnCoursFinitEtAucunNeCommence)
{
    TForm1 &f =
        OuvreEtAttendPremierCycle({GetParam(), "/maintenance:" + Fichier, EcritDomaines({"127.0.6.61", "127.0.6.62"})});
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageRetenuPour62);
    AvanceHorloge(121);
    Cycle();
    TSurveilleUnServeur *const fini = f.Surveillant(0);
    TSurveilleUnServeur *const occupe = f.Surveillant(1);
    ASSERT_NE(fini->ThreadRedemarrage, nullptr);
    ASSERT_NE(occupe->ThreadRedemarrage, nullptr);
    // When their maintenance begins, the first one's restart has ended and the second one's still runs.
    ASSERT_TRUE(PompeJusqua([fini] { return !fini->ThreadRedemarrage->Occupe(); }, 10000));
    ASSERT_TRUE(occupe->ThreadRedemarrage->Occupe());
    ASSERT_EQ(LanceOutil("127.0.6.61 30 \"" + Fichier + "\""), 0u);
    ASSERT_EQ(LanceOutil("127.0.6.62 30 \"" + Fichier + "\""), 0u);
    AvanceHorloge(400);
    Cycle();
    // The ended restart's result as usual, then the maintenances; the running one is left to finish.
    std::vector<std::string> lignes = LignesDepuis(4);
    ASSERT_EQ(lignes.size(), 3u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith("127.0.6.61    ["));
    EXPECT_THAT(lignes[0], EndsWith(A("] Service redémarré")));
    EXPECT_THAT(lignes[1], StartsWith("127.0.6.61    ["));
    EXPECT_THAT(lignes[1], HasSubstr(A("] Maintenance jusqu'au ")));
    EXPECT_THAT(lignes[2], StartsWith("127.0.6.62    ["));
    EXPECT_THAT(lignes[2], HasSubstr(A("] Maintenance jusqu'au ")));
    EXPECT_EQ(fini->ThreadRedemarrage, nullptr);
    EXPECT_NE(occupe->ThreadRedemarrage, nullptr);

    // It ends during the maintenance: its result at the next cycle, and no attempt after it while the maintenance
    // lasts.
    ::SetEvent(LibereRedemarrage());
    ASSERT_TRUE(PompeJusqua([occupe] { return !occupe->ThreadRedemarrage->Occupe(); }, 10000));
    AvanceHorloge(400);
    Cycle();
    lignes = LignesDepuis(7);
    ASSERT_EQ(lignes.size(), 1u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith("127.0.6.62    ["));
    EXPECT_THAT(lignes[0], EndsWith(A("] Service redémarré")));
    EXPECT_EQ(occupe->ThreadRedemarrage, nullptr);
    AvanceHorloge(400);
    Cycle();
    EXPECT_EQ(LignesDepuis(8).size(), 0u) << ::testing::PrintToString(LignesDepuis(8));
    EXPECT_EQ(fini->ThreadRedemarrage, nullptr);
    EXPECT_EQ(occupe->ThreadRedemarrage, nullptr);
}

TEST_P(TestMaintenanceConsole, LesServeursEnMaintenanceNeComptentPasDansLaPanneGenerale)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageImmediat);
    // Three refused and three under maintenance: 3 of the 3 monitored failed, an outage at 60 %. Were the three under
    // maintenance counted as monitored, 3 of 6 (50 %) would hold nothing and the three restarts would start.
    const std::string fin = TexteInstantUtc(MaintenantUtc() + 3600);
    EcritFichier(Fichier, "127.0.6.122\t" + fin + "\r\n127.0.6.124\t" + fin + "\r\n127.0.6.126\t" + fin + "\r\n");
    TForm1 &f = OuvreEtAttendPremierCycle(
        {GetParam(), "/panne-generale:60", "/maintenance:" + Fichier,
         EcritDomaines({"127.0.6.121", "127.0.6.122", "127.0.6.123", "127.0.6.124", "127.0.6.125", "127.0.6.126"})});
    ASSERT_TRUE(f.Surveillance->Panne.has_value());
    EXPECT_TRUE(f.Surveillance->Panne->Suspendu());
    EXPECT_EQ(Lignes().back(), A("Redémarrages suspendus : 3 serveur(s) en erreur sur 3 surveillé(s) (100 %)"));
    AvanceHorloge(121);
    Cycle();
    EXPECT_TRUE(f.Surveillance->Panne->Suspendu());
    for (int ligne = 0; ligne < 6; ++ligne)
        EXPECT_EQ(f.Surveillant(ligne)->ThreadRedemarrage, nullptr) << ligne;
}

// A refused server whose restart is due is kept for the cycle's end (/panne-generale); right after its result, it is
// put under maintenance, by a deploy script or from its row's menu: the cycle's end starts no restart.
TEST_P(TestMaintenanceConsole, MiseEnMaintenancePendantLeCycleAucunRedemarrageALaFin)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageImmediat);
    enum class TGeste
    {
        Outil,
        Menu, // its outcome still queued when the cycle ends
    };
    enum class TPartage
    {
        Repond,
        Muet,           // from the cycle's end on, the file cannot be read
        LectureTardive, // the read the cycle began with ends during the cycle, before the change
    };
    const struct
    {
        const char *Nom;
        TGeste Geste;
        TPartage Partage;
    } cas[] = {
        {"outil", TGeste::Outil, TPartage::Repond},
        {"menu", TGeste::Menu, TPartage::Repond},
        {"outil, lecture du debut du cycle finie pendant le cycle", TGeste::Outil, TPartage::LectureTardive},
        // Last: its read stays blocked until the test ends.
        {"menu, partage muet", TGeste::Menu, TPartage::Muet},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        ::ResetEvent(LibereLecture());
        ::ResetEvent(LectureFaite());
        TMaintenanceConsole::Lecteur = &LitFichierMaintenance;
        TMaintenanceConsole::AttenteMaxMs = 30000;
        TForm1 &f = OuvreEtAttendPremierCycle(
            {GetParam(), "/panne-generale", "/maintenance:" + Fichier, EcritDomaines({"127.0.6.131"})});
        ASSERT_EQ(Lignes().size(), 1u) << ::testing::PrintToString(Lignes());
        AvanceHorloge(121);
        if (c.Partage == TPartage::Muet) {
            TMaintenanceConsole::Lecteur = &LectureBloquee;
            TMaintenanceConsole::AttenteMaxMs = 100;
        } else if (c.Partage == TPartage::LectureTardive) {
            // Another server's entry: the next cycle's first read has a file to read, and is left behind.
            EcritFichier(Fichier, "autre\t" + TexteInstantUtc(MaintenantUtc() + 3600) + "\r\n");
            TMaintenanceConsole::Lecteur = &LectureSignalee;
            TMaintenanceConsole::AttenteMaxMs = 100;
        }
        bool fait = false, lue = true, enFile = true;
        DWORD codeOutil = 0;
        GesteAuPremierEnregistrement = [&] {
            fait = true;
            if (c.Partage == TPartage::LectureTardive) {
                ::SetEvent(LibereLecture());
                lue = ::WaitForSingleObject(LectureFaite(), 20000) == WAIT_OBJECT_0;
            }
            if (c.Geste == TGeste::Outil) {
                codeOutil = LanceOutil("127.0.6.131 30 \"" + Fichier + "\"");
            } else {
                f.Surveillance->DemandeMaintenance(0, 60);
                // Written; its outcome waits in the queue, and nothing is dispatched here.
                MSG m;
                enFile = false;
                for (int i = 0; i < 2000 && !enFile; ++i) {
                    enFile = ::PeekMessageA(&m, f.Surveillance->Handle(), TSurveillance::MessageMaintenanceEcrite,
                                            TSurveillance::MessageMaintenanceEcrite, PM_NOREMOVE) != 0;
                    if (!enFile)
                        ::Sleep(10);
                }
            }
            if (c.Partage == TPartage::LectureTardive)
                TMaintenanceConsole::AttenteMaxMs = 30000;
        };
        ProcedureListe = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(f.ListViewServeurs.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EspionListe)));
        Cycle();
        ::SetWindowLongPtrA(f.ListViewServeurs.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProcedureListe));
        ASSERT_TRUE(fait);
        EXPECT_TRUE(lue);
        EXPECT_TRUE(enFile);
        EXPECT_EQ(codeOutil, 0u);
        EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage, nullptr);
        if (c.Geste == TGeste::Menu)
            EXPECT_THAT(LignesDepuis(1),
                        ElementsAre(EndsWith(A("] Maintenance de 60 minute(s) demandée dans ") + Fichier)));
        else
            EXPECT_THAT(LignesDepuis(1), IsEmpty());

        // The row follows at the next cycle.
        Cycle();
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageMaintenance);
        EXPECT_THAT(Lignes().back(), HasSubstr(A("] Maintenance jusqu'au ")));
        EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage, nullptr);
        Ferme();
        ::DeleteFileA(Log().c_str());
        ::DeleteFileA(Fichier.c_str());
    }
}

TEST_P(TestMaintenanceConsole, FichierMalFormeChaqueDefautDitUneFois)
{
    const std::string fin = TexteInstantUtc(MaintenantUtc() + 3600);
    EcritFichier(Fichier, "127.0.6.71\t" + fin + "\r\nsans-tabulation\r\nSRV-X\t2026-13-01T00:00:00Z\r\n"
                          "127.0.6.72\t" + fin + "\r\n127.0.6.72\t" + fin + "\r\n");
    TPointService p71, p72, p73;
    ASSERT_EQ(p71.Demarre("127.0.6.71", 5010, {}), 0u);
    ASSERT_EQ(p73.Demarre("127.0.6.73", 5010, {}), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle(
        {GetParam(), "/maintenance:" + Fichier, EcritDomaines({"127.0.6.71", "127.0.6.72", "127.0.6.73"})});
    const std::vector<std::string> lignes = Lignes();
    ASSERT_EQ(lignes.size(), 5u) << ::testing::PrintToString(lignes);
    const std::string prefixe = A("Fichier de maintenance ") + Fichier;
    EXPECT_EQ(lignes[0], prefixe + A(" : ligne 2 ignorée (pas de tabulation entre le nom et la date)"));
    EXPECT_THAT(lignes[1], StartsWith(prefixe + A(" : ligne 3 ignorée (date illisible")));
    EXPECT_EQ(lignes[2], prefixe + A(" : 127.0.6.72 y figure plusieurs fois, sa dernière ligne compte"));
    // The readable lines still count.
    EXPECT_THAT(lignes[3], StartsWith("127.0.6.71    ["));
    EXPECT_THAT(lignes[4], StartsWith("127.0.6.72    ["));
    EXPECT_EQ(p71.NombreDemandes(), 0u);
    EXPECT_EQ(f.ListViewServeurs.Image(2), TForm1::ImageOk);

    // Written again with the same faults and one more line: only what is new is said.
    EcritFichier(Fichier, "127.0.6.71\t" + fin + "\r\nsans-tabulation\r\nSRV-X\t2026-13-01T00:00:00Z\r\n"
                          "127.0.6.72\t" + fin + "\r\n127.0.6.72\t" + fin + "\r\n\t" + fin + "\r\n");
    FILETIME plusTard{};
    ::GetSystemTimeAsFileTime(&plusTard);
    {
        THandle h(::CreateFileA(Fichier.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr));
        ULARGE_INTEGER t{{plusTard.dwLowDateTime, plusTard.dwHighDateTime}};
        t.QuadPart += 10000000ULL * 60; // a write time of its own, whatever the file system's resolution
        plusTard = {t.LowPart, t.HighPart};
        ASSERT_TRUE(::SetFileTime(h.get(), nullptr, nullptr, &plusTard));
    }
    Cycle();
    const std::vector<std::string> apres = LignesDepuis(5);
    ASSERT_EQ(apres.size(), 1u) << ::testing::PrintToString(apres);
    EXPECT_EQ(apres[0], prefixe + A(" : ligne 6 ignorée (nom vide)"));
}

TEST_P(TestMaintenanceConsole, MenuDeLaLigneEcritLoinDeLaFenetre)
{
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/maintenance:" + Fichier, EcritDomaines({"127.0.6.81"})});
    const size_t avant = Lignes().size();

    // The menu's two commands.
    const HMENU menu = f.CreeMenuLigne();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(::GetMenuItemCount(menu), 2);
    char texte[64]{};
    ::GetMenuStringA(menu, TForm1::IdMenuMaintenanceHeure, texte, sizeof texte, MF_BYCOMMAND);
    EXPECT_EQ(std::string(texte), "Maintenance 1 heure");
    ::GetMenuStringA(menu, TForm1::IdMenuFinMaintenance, texte, sizeof texte, MF_BYCOMMAND);
    EXPECT_EQ(std::string(texte), "Fin de maintenance");
    ::DestroyMenu(menu);

    // Asked while another tool holds the file's lock: the window goes on, the outcome comes once the lock is free.
    {
        THandleFichier verrou(::CreateFileA(CheminVerrouMaintenance(Fichier).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, OPEN_ALWAYS, 0, nullptr));
        ASSERT_TRUE(verrou);
        f.Surveillance->DemandeMaintenance(0, 60);
        Pompe(300);
        EXPECT_EQ(Lignes().size(), avant);
    }
    ASSERT_TRUE(PompeJusqua([&] { return Lignes().size() > avant; }, 20000));
    EXPECT_THAT(Lignes().back(), EndsWith(A("] Maintenance de 60 minute(s) demandée dans ") + Fichier));
    Cycle();
    EXPECT_THAT(Lignes().back(), HasSubstr(A("] Maintenance jusqu'au ")));
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageMaintenance);

    f.Surveillance->DemandeMaintenance(0, 0);
    ASSERT_TRUE(PompeJusqua([&] { return Lignes().back().ends_with(A("] Fin de maintenance demandée dans ") + Fichier); },
                            20000));
    Cycle();
    const std::vector<std::string> lignes = Lignes();
    ASSERT_GE(lignes.size(), 2u);
    EXPECT_THAT(lignes[lignes.size() - 2], EndsWith("] Fin de maintenance"));
    EXPECT_THAT(lignes.back(), HasSubstr(A("] Erreur n°10061")));
}

TEST_F(TestMaintenanceConsole, SansLInterrupteurLeFichierNeComptePas)
{
    EcritFichier(Dossier + "\\VavovirudEzedivu-maintenance.txt",
                 "127.0.6.91\t" + TexteInstantUtc(MaintenantUtc() + 3600) + "\r\n");
    TPointService p;
    ASSERT_EQ(p.Demarre("127.0.6.91", 5010, {}), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle({EcritDomaines({"127.0.6.91"})});
    EXPECT_EQ(p.NombreDemandes(), 1u);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_FALSE(f.Surveillance->Maintenance.has_value());
    // With it, the file beside the log file.
    Ferme();
    TForm1 &g = OuvreEtAttendPremierCycle({"/maintenance", EcritDomaines({"127.0.6.91"})});
    EXPECT_EQ(p.NombreDemandes(), 1u);
    EXPECT_EQ(g.ListViewServeurs.Image(0), TForm1::ImageMaintenance);
}
TEST_P(TestMaintenanceConsole, UnPartageQuiNeRepondPasNeRetientPasLaFenetre)
{
    EcritFichier(Fichier, "127.0.6.95\t" + TexteInstantUtc(MaintenantUtc() + 3600) + "\r\n");
    TMaintenanceConsole::Lecteur = &LectureBloquee;
    TMaintenanceConsole::AttenteMaxMs = 100;
    TPointService p;
    ASSERT_EQ(p.Demarre("127.0.6.95", 5010, {}), 0u);
    // The read hangs: the first cycle goes on without it, and so does the next, which does not wait for it again.
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/maintenance:" + Fichier, EcritDomaines({"127.0.6.95"})});
    EXPECT_EQ(p.NombreDemandes(), 1u);
    Cycle();
    EXPECT_EQ(p.NombreDemandes(), 2u);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    // The share answers at last: the next cycle takes what it read.
    ::SetEvent(LibereLecture());
    Pompe(500);
    Cycle();
    EXPECT_EQ(p.NombreDemandes(), 2u);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageMaintenance);
}
} // namespace
