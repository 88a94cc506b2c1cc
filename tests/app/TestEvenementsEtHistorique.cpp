// Beyond the pane and the log file: every journal line of the monitoring also goes to the Windows event log with
// the id and type of its kind (seen through the reporter's seam), and every error episode to the outage history,
// when it ends or when the window closes with it still open.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/MaintenanceConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/FichierHistorique.h"
#include "env/FichierMaintenance.h"
#include "env/Maintenance.h"
#include "env/JournalEvenements.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/ThreadRedemarrer.h"
#include "tests/FichierTenu.h"

#include <mutex>
#include <string>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

struct TRapport
{
    WORD Type;
    DWORD Id;
    std::string Texte;
    bool operator==(const TRapport &) const = default;
};
std::mutex VerrouRapports;
std::vector<TRapport> Rapports;

HANDLE WINAPI EnregistreFactice(LPCSTR, LPCSTR)
{
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4242));
}
BOOL WINAPI RapporteFactice(HANDLE, WORD type, WORD, DWORD id, PSID, WORD nombre, DWORD, LPCSTR *textes, LPVOID)
{
    const std::lock_guard<std::mutex> garde(VerrouRapports);
    Rapports.push_back({type, id, nombre > 0 ? textes[0] : ""});
    return TRUE;
}
BOOL WINAPI DesenregistreFactice(HANDLE)
{
    return TRUE;
}
const TFonctionsEvenements Factices{&EnregistreFactice, &RapporteFactice, &DesenregistreFactice};

// An event log that hangs until the test lets it go.
HANDLE LibereJournal()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
BOOL WINAPI RapporteBloque(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCSTR *, LPVOID)
{
    ::WaitForSingleObject(LibereJournal(), 60000);
    return TRUE;
}
const TFonctionsEvenements Bloques{&EnregistreFactice, &RapporteBloque, &DesenregistreFactice};

// The restart of 127.0.5.51 fails with 1053; any other succeeds.
uint32_t RedemarrageTest(const std::optional<std::string> &machine)
{
    return machine && *machine == "127.0.5.51" ? 1053u : 0u;
}

class TestEvenementsEtHistorique : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        FigeHorloge(ComposeDateHeure({2024, 3, 5, 14, 7, 9, 0}));
        // Swapped only while no line is on its way.
        (void)TermineEvenements(5000);
        RemplaceFonctionsEvenements(&Factices);
        const std::lock_guard<std::mutex> garde(VerrouRapports);
        Rapports.clear();
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        (void)TermineEvenements(5000);
        RemplaceFonctionsEvenements(nullptr);
        TThreadRedemarrer::RemplaceProcedure(nullptr);
        FichierHistorique.clear();
    }
    std::string Historique() const { return Dossier + "\\VavovirudEzedivu.csv"; }
};

TEST_F(TestEvenementsEtHistorique, ChaqueLigneSonEvenementEtChaqueEpisodeSaLigne)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    TForm1 &f = Ouvre({EcritDomaines({"127.0.5.51", "127.0.5.52"})}, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 20000));
    f.Surveillance->TimerDog.Arrete();
    EXPECT_EQ(FichierHistorique, Historique());

    // 121 s into both episodes: an attempt for each; the first fails, the second succeeds.
    AvanceHorloge(121);
    f.Surveillance->TimerDogTimer();
    for (int ligne = 0; ligne < 2; ++ligne) {
        TSurveilleUnServeur *s = f.Surveillant(ligne);
        ASSERT_NE(s->ThreadRedemarrage, nullptr);
        ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 10000));
    }
    // The first server answers again: its failed restart, then its recovery, end its episode.
    AvanceHorloge(10);
    TPointService point;
    ASSERT_EQ(point.Demarre("127.0.5.51", 5010, {}), 0u);
    f.Surveillance->TimerDogTimer();
    const std::string entete =
        A("Serveur;Début;Fin;Durée (s);Code;Erreur;Tentatives de redémarrage;Résultat dernière tentative\r\n");
    const std::string premier =
        A("127.0.5.51;05/03/2024 14:07:09;05/03/2024 14:09:20;131;10061;Connexion refusée;1;1053\r\n");
    EXPECT_EQ(LitFichier(Historique()), entete + premier);
    // The open episode's length is the one at the close, not at the last cycle.
    AvanceHorloge(30);
    Ferme();

    // Every journal line of the monitoring, in order, with its kind's id and type.
    const std::vector<std::string> lignes = LignesLog();
    ASSERT_EQ(lignes.size(), 9u) << ::testing::PrintToString(lignes);
    const struct
    {
        WORD Type;
        DWORD Id;
    } attendus[] = {{4, 100}, {1, 200}, {1, 200}, {2, 201}, {2, 201}, {1, 203}, {4, 204}, {4, 202}, {4, 101}};
    std::vector<TRapport> vus;
    {
        const std::lock_guard<std::mutex> garde(VerrouRapports);
        vus = Rapports;
    }
    ASSERT_EQ(vus.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vus[i].Type, attendus[i].Type);
        EXPECT_EQ(vus[i].Id, attendus[i].Id);
        // The event's string is the journal line; the log file has the date and a blank before it.
        EXPECT_EQ(lignes[i].substr(lignes[i].size() - vus[i].Texte.size()), vus[i].Texte);
    }
    EXPECT_EQ(vus[1].Texte, A("127.0.5.51    [05/03/2024 14:07:09] Erreur n°10061 : Connexion refusée"));
    EXPECT_EQ(vus[5].Texte, A("127.0.5.51    [05/03/2024 14:09:20] Erreur en redémarrant le service 1053"));

    // The first server's episode went when it ended; the second one's, still open, when the window closed.
    EXPECT_EQ(LitFichier(Historique()),
              entete + premier + A("127.0.5.52;05/03/2024 14:07:09;;161;10061;Connexion refusée;1;0\r\n"));
}

TEST_F(TestEvenementsEtHistorique, SansDossierPersonnelPasDHistorique)
{
    DefinitPersonnel("");
    TForm1 &f = Ouvre({EcritDomaines({"127.0.5.53"})}, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 20000));
    EXPECT_TRUE(FichierHistorique.empty());
    Ferme();
    EXPECT_FALSE(FichierPresent(Historique()));
    // The event log has the lines all the same.
    const std::lock_guard<std::mutex> garde(VerrouRapports);
    ASSERT_EQ(Rapports.size(), 3u);
    EXPECT_EQ(Rapports[1].Id, 200u);
}

TEST_F(TestEvenementsEtHistorique, HistoriqueTenuParUnTableurNiAttenteNiPerte)
{
    const std::string entete =
        A("Serveur;Début;Fin;Durée (s);Code;Erreur;Tentatives de redémarrage;Résultat dernière tentative\r\n");
    EcritFichier(Historique(), entete); // shown by a spreadsheet since an earlier run
    TForm1 &f = Ouvre({EcritDomaines({"127.0.5.54"})}, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 20000));
    f.Surveillance->TimerDog.Arrete();

    // The server answers again while the spreadsheet holds the history: the cycle does not wait for the file.
    TPointService point;
    ASSERT_EQ(point.Demarre("127.0.5.54", 5010, {}), 0u);
    AvanceHorloge(10);
    {
        // Held for 2.5 s only: a cycle that waited for the file, even for less time than a spreadsheet keeps it,
        // would see it free again and write the episode instead of keeping it.
        TTientFichier tableur(Historique(), true, 2500);
        ASSERT_TRUE(tableur.Tenu);
        const uint32_t ouvertures = OuverturesHistorique();
        f.Surveillance->TimerDogTimer();
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
        EXPECT_EQ(LitFichier(Historique()), entete);
        // Kept for later after one try, not written after a wait for the file.
        EXPECT_EQ(OuverturesHistorique() - ouvertures, 1u);
        EXPECT_EQ(LignesHistoriqueEnAttente(), 1u);
    }
    // Once the spreadsheet lets go, the next cycle writes the episode.
    f.Surveillance->TimerDogTimer();
    const std::string episode =
        A("127.0.5.54;05/03/2024 14:07:09;05/03/2024 14:07:19;10;10061;Connexion refusée;0;\r\n");
    EXPECT_EQ(LitFichier(Historique()), entete + episode);

    // A new episode still open when the window closes while the spreadsheet holds the file: the close gives it a
    // second at most, then the episode goes to a dated file beside it, and the journal says where.
    point.Arrete();
    ASSERT_TRUE(PompeJusqua([&f] { return !f.Surveillant(0)->InfoServeur->Client.Active(); }, 10000));
    AvanceHorloge(10);
    f.Surveillance->TimerDogTimer();
    ASSERT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
    AvanceHorloge(5);
    // Held for 3 s: the close's second runs out first; a close that waited longer would find the file free.
    TTientFichier tableur(Historique(), true, 3000);
    ASSERT_TRUE(tableur.Tenu);
    Ferme();
    // The close tried a second at most, then wrote the dated file before the end line: a close that waited for the
    // file as the log file is waited for would have written the episode to the history once free, or after the end
    // line.
    const std::string date = Dossier + "\\VavovirudEzedivu-20240305-140734.csv";
    EXPECT_EQ(LitFichier(date), entete + A("127.0.5.54;05/03/2024 14:07:29;;5;10061;Connexion refusée;0;\r\n"));
    EXPECT_EQ(LitFichier(Historique()), entete + episode);
    const std::vector<std::string> log = LignesLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(log[log.size() - 2],
                ::testing::EndsWith(A(" Historique des pannes inaccessible : 1 épisode(s) écrit(s) dans ") + date));
    EXPECT_THAT(log.back(), ::testing::HasSubstr(A("Fin de la surveillance : ")));
    ::DeleteFileA(date.c_str());
}

TEST_F(TestEvenementsEtHistorique, LignesPerduesPourLeJournalDesEvenementsDitesALaFermeture)
{
    (void)TermineEvenements(5000);
    ::ResetEvent(LibereJournal());
    RemplaceFonctionsEvenements(&Bloques);
    // The event log hangs from the start line on: beyond the queue's bound, lines are dropped.
    Ouvre({EcritDomaines({})});
    for (size_t i = 0; i < CapaciteEvenements + 5; ++i)
        SignaleEvenement(TGenreEvenement::ServiceOk, "ligne");
    const uint32_t perdues = EvenementsPerdus();
    ASSERT_GE(perdues, 5u);
    Ferme();
    const std::vector<std::string> log = LignesLog();
    ASSERT_GE(log.size(), 3u);
    // The end line's event, dropped as well, is counted.
    EXPECT_THAT(log[log.size() - 2],
                ::testing::EndsWith(" " + std::to_string(perdues + 1) +
                                    A(" ligne(s) du journal n'ont pas pu être envoyée(s) au journal des événements "
                                      "Windows")));
    EXPECT_THAT(log.back(), ::testing::HasSubstr(A("Fin de la surveillance : ")));
    ::SetEvent(LibereJournal());
    EXPECT_EQ(TermineEvenements(60000), 0u);
    RemplaceFonctionsEvenements(&Factices);
}
// The lines of the general outage, the restart limit and the maintenance reach the event log with their own ids and
// types: an alerting rule can match them.
TEST_F(TestEvenementsEtHistorique, SuspensionAbandonEtMaintenanceOntLeursEvenements)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    // The file read as each cycle starts, however busy the machine.
    TMaintenanceConsole::AttenteMaxMs = 30000;
    const std::string maintenance = Dossier + "\\maintenance.txt";
    EcritFichier(maintenance, "127.0.5.74\t" + TexteInstantUtc(MaintenantUtc() + 3600) + "\r\n");
    TForm1 &f = OuvreEtAttendPremierCycle({"/panne-generale", "/tentatives:1", "/maintenance:" + maintenance,
                                           EcritDomaines({"127.0.5.71", "127.0.5.72", "127.0.5.73", "127.0.5.74"})});
    // Three refused and one under maintenance: the hold begins.
    TPointService p72, p73;
    ASSERT_EQ(p72.Demarre("127.0.5.72", 5010, {}), 0u);
    ASSERT_EQ(p73.Demarre("127.0.5.73", 5010, {}), 0u);
    // Two answer again, the maintenance is removed: the hold ends, the maintenance ends.
    EcritFichier(maintenance, "");
    {
        THandle h(::CreateFileA(maintenance.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr));
        FILETIME t{};
        ::GetSystemTimeAsFileTime(&t);
        t.dwHighDateTime += 1; // a write time of its own, whatever the file system's resolution
        ASSERT_TRUE(::SetFileTime(h.get(), nullptr, nullptr, &t));
    }
    AvanceHorloge(121);
    Cycle();
    // The one attempt allowed, its result, then giving up.
    ASSERT_TRUE(PompeJusqua(
        [&f] { return f.Surveillant(0)->ThreadRedemarrage && !f.Surveillant(0)->ThreadRedemarrage->Occupe(); }, 10000));
    AvanceHorloge(10);
    Cycle();
    ASSERT_EQ(TermineEvenements(60000), 0u);
    std::vector<TRapport> nouveaux;
    {
        const std::lock_guard<std::mutex> garde(VerrouRapports);
        for (const TRapport &r : Rapports)
            if (r.Id >= 205)
                nouveaux.push_back(r);
    }
    ASSERT_EQ(nouveaux.size(), 5u);
    EXPECT_EQ(nouveaux[0].Id, 208u);
    EXPECT_EQ(nouveaux[0].Type, EVENTLOG_INFORMATION_TYPE);
    EXPECT_THAT(nouveaux[0].Texte, HasSubstr(A("127.0.5.74    [")));
    EXPECT_EQ(nouveaux[1], (TRapport{EVENTLOG_WARNING_TYPE, 205,
                                     A("Redémarrages suspendus : 3 serveur(s) en erreur sur 3 surveillé(s) (100 %)")}));
    EXPECT_EQ(nouveaux[2].Id, 209u);
    EXPECT_THAT(nouveaux[2].Texte, EndsWith("] Fin de maintenance"));
    EXPECT_EQ(nouveaux[3], (TRapport{EVENTLOG_INFORMATION_TYPE, 206,
                                     A("Redémarrages repris : 2 serveur(s) en erreur sur 4 surveillé(s) (50 %)")}));
    EXPECT_EQ(nouveaux[4].Id, 207u);
    EXPECT_EQ(nouveaux[4].Type, EVENTLOG_WARNING_TYPE);
    EXPECT_THAT(nouveaux[4].Texte, EndsWith(A("] Redémarrage abandonné après 1 tentative(s)")));
    TMaintenanceConsole::AttenteMaxMs = 200;
}
} // namespace
