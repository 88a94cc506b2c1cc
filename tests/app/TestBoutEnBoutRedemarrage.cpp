// Restart of the service by the watch cycle, against the real service manager and the test service listening on
// 127.0.2.91:5010. Under Wine any machine name reaches this computer's manager, so a row named 127.0.2.91 drives
// the remote restart for real. The episode's 120 s are crossed by moving the monitor's clock, which starts at
// 05/03/2024 14:07:09; the window's timer is stopped, so that only the test runs cycles.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "recovery/OperationsService.h"
#include "recovery/ThreadRedemarrer.h"
#include "tests/recovery/Outils.h"

using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {
TDateHeure HeureTest = 0;
TDateHeure LitHeureTest()
{
    return HeureTest;
}
constexpr double Seconde = 1.0 / 86400.0;
const std::string NomService = "Zarazururaz";
const std::string NomExe = "Rezizaz.exe";

class TestBoutEnBoutRedemarrage : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        RetireService(NomService, NomExe);
        HeureTest = ComposeDateHeure({2024, 3, 5, 14, 7, 9, 0});
        RemplaceSourceDateHeure(&LitHeureTest);
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        RetireService(NomService, NomExe);
    }

    // Opens the window on one server and lets the first cycle fail on it.
    TForm1 &OuvrePremierEchec(const std::string &serveur)
    {
        TForm1 &f = Ouvre({EcritDomaines({serveur})}, 0);
        f.Surveillance->TimerDog.Arrete();
        EXPECT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 20000));
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
        EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneDateErreur), "05/03/2024 14:07:09");
        return f;
    }
    // The restart attempt of the cycle that runs 121 s into the episode, then the cycles until its thread ends.
    void TentePuisAttendFin(TForm1 &f, const std::string &serveur)
    {
        HeureTest += 121 * Seconde;
        f.Surveillance->TimerDogTimer();
        TSurveilleUnServeur *s = f.Surveillant(0);
        ASSERT_NE(s->ThreadRedemarrage, nullptr);
        EXPECT_EQ(TThreadRedemarrer::NombreVivants(), 1);
        EXPECT_EQ(s->DelaiRedemarrage, 121u + 180u);
        // Stamped with the clock's time, not the episode's start.
        EXPECT_EQ(LignesJournal().back(), serveur + A("    [05/03/2024 14:09:10] Tente le redémarrage du service"));

        // While the thread works the row shows image 1 and is not queried.
        const std::vector<std::string> avant = LignesJournal();
        f.Surveillance->TimerDogTimer();
        if (s->ThreadRedemarrage && s->ThreadRedemarrage->Occupe()) {
            EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageEnCours);
            EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneDateService), "???");
            EXPECT_EQ(LignesJournal(), avant);
        }
        // A missing service makes the thread wait out both of its 15 s waits.
        ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage || !s->ThreadRedemarrage->Occupe(); }, 90000));
        ASSERT_NE(s->ThreadRedemarrage, nullptr);
    }
    // Once the cycle has taken its result, the restart thread ends and frees itself.
    static bool AttendFinThread()
    {
        return PompeJusqua([] { return TThreadRedemarrer::NombreVivants() == 0; }, 10000);
    }
};

TEST_F(TestBoutEnBoutRedemarrage, ServiceArreteRedemarrePuisRetourSilencieux)
{
    const std::string exe = DossierTest("ConsoleRedemarrage") + "\\" + NomExe;
    ASSERT_TRUE(CopieProgramme(NomExe, exe));
    ASSERT_EQ(InstalleService(exe, NomService), 0u);
    ASSERT_TRUE(EcritParametres(NomService, {"127.0.2.91", 5010, 0, 0}));
    // Installed but stopped: nothing listens, the query is refused.
    TForm1 &f = OuvrePremierEchec("127.0.2.91");
    ASSERT_NO_FATAL_FAILURE(TentePuisAttendFin(f, "127.0.2.91"));
    EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage->Resultat(), 0);

    HeureTest += 5 * Seconde;
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage, nullptr);
    EXPECT_TRUE(AttendFinThread());
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneTypeErreur), "");
    f.Surveillance->TimerDogTimer();

    std::vector<std::string> lignes = LignesJournal();
    lignes.erase(lignes.begin(), lignes.begin() + 2);
    ASSERT_EQ(lignes.size(), 3u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith(A("127.0.2.91    [05/03/2024 14:07:09] Erreur n°10061 : ")));
    EXPECT_EQ(lignes[1], A("127.0.2.91    [05/03/2024 14:09:10] Tente le redémarrage du service"));
    // After a successful restart the return to normal is silent: no "Service Ok".
    EXPECT_EQ(lignes[2], A("127.0.2.91    [05/03/2024 14:09:15] Service redémarré"));
    // And the same lines are in the log file.
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_THAT(log[3], EndsWith(lignes[2]));
}

TEST_F(TestBoutEnBoutRedemarrage, RedemarrageEchoueJournaliseLeCodePuisServiceOk)
{
    // No service of that name anywhere: the restart fails.
    TForm1 &f = OuvrePremierEchec("127.0.3.60");
    ASSERT_NO_FATAL_FAILURE(TentePuisAttendFin(f, "127.0.3.60"));
    const int32_t code = f.Surveillant(0)->ThreadRedemarrage->Resultat();
    EXPECT_NE(code, 0);

    HeureTest += 5 * Seconde;
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(LignesJournal().back(),
              A("127.0.3.60    [05/03/2024 14:09:15] Erreur en redémarrant le service ") + std::to_string(code));
    EXPECT_TRUE(AttendFinThread());
    EXPECT_TRUE(f.Surveillant(0)->ErreurSignalee);
    // The query still ran in that cycle, and the episode goes on.
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneNbErreurs), "1");

    // After a failed restart the recovery is journaled.
    TPointService point;
    ASSERT_EQ(point.Demarre("127.0.3.60", 5010, {}), 0u);
    HeureTest += 3 * Seconde;
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(LignesJournal().back(), "127.0.3.60    [05/03/2024 14:09:18] Service Ok");
}

TEST_F(TestBoutEnBoutRedemarrage, ServiceMuetRedemarreAvecLInterrupteurPuisRepond)
{
    // /redemarrer-si-muet: the test service accepts connections and never answers; it is restarted at the usual
    // pace, and started again it answers.
    const std::string exe = DossierTest("ConsoleMuet") + "\\" + NomExe;
    ASSERT_TRUE(CopieProgramme(NomExe, exe));
    ASSERT_EQ(InstalleService(exe, NomService), 0u);
    TParametresService parametres{"127.0.2.92", 5010};
    parametres.MuetUneFois = 1;
    ASSERT_TRUE(EcritParametres(NomService, parametres));
    ASSERT_EQ(DemarreService(NomService.c_str(), nullptr), 0u);
    ASSERT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));

    // The first cycle waits out the reply time-out: 1460.
    TForm1 &f = Ouvre({"/redemarrer-si-muet", EcritDomaines({"127.0.2.92"})}, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 30000));
    f.Surveillance->TimerDog.Arrete();
    EXPECT_THAT(LignesJournal().back(), ::testing::HasSubstr(A("] Erreur n°1460 : ")));

    // 121 s into the episode, still silent: the attempt, then the restart journaled at the next cycle.
    HeureTest += 121 * Seconde;
    f.Surveillance->TimerDogTimer();
    TSurveilleUnServeur *s = f.Surveillant(0);
    ASSERT_NE(s->ThreadRedemarrage, nullptr);
    EXPECT_THAT(LignesJournal().back(), EndsWith(A("] Tente le redémarrage du service")));
    ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 45000));
    EXPECT_EQ(s->ThreadRedemarrage->Resultat(), 0);
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(s->ThreadRedemarrage, nullptr);
    EXPECT_THAT(LignesJournal().back(), EndsWith(A("] Service redémarré")));
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneDateService), parametres.DateService);
}
} // namespace
