// /redemarrer-si-muet end to end: the test service accepts connections and never answers; with the switch the
// console restarts it at the usual pace, as it restarts a service that refuses connections, and the service started
// again answers. Against the real service manager and the test service on 127.0.0.1:5010 (under Wine any machine
// name reaches this computer's manager). The episode's 120 s are crossed by moving the monitors' clock.
#include "tests/app/TestFenetreOutils.h"

#include "app/CycleSurveillance.h"
#include "app/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "recovery/OperationsService.h"
#include "recovery/ThreadRedemarrer.h"
#include "tests/recovery/Outils.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {
TDateHeure HeureTest = 0;
TDateHeure LitHeureTest()
{
    return HeureTest;
}
constexpr double Seconde = 1.0 / 86400.0;
const std::string NomService = "Zarazururaz";
const std::string NomExe = "Rezizaz.exe";

class TestBoutEnBoutMuet : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        RetireService(NomService, NomExe);
        HeureTest = DateHeureLocale();
        RemplaceSourceDateHeure(&LitHeureTest);
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        RetireService(NomService, NomExe);
    }
};

TEST_F(TestBoutEnBoutMuet, ServiceMuetRedemarrePuisRepond)
{
    const std::string exe = DossierTest("ConsoleMuet") + "\\" + NomExe;
    ASSERT_TRUE(CopieProgramme(NomExe, exe));
    ASSERT_EQ(InstalleService(exe, NomService), 0u);
    TParametresService parametres{"127.0.0.1", 5010};
    parametres.MuetUneFois = 1;
    ASSERT_TRUE(EcritParametres(NomService, parametres));
    ASSERT_EQ(DemarreService(NomService.c_str(), nullptr), 0u);
    ASSERT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));

    // The first cycle waits out the reply time-out: 1460.
    TForm1 &f = Ouvre({"/redemarrer-si-muet", EcritDomaines({"127.0.0.1"})}, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 30000));
    f.TimerDog.Arrete();
    EXPECT_THAT(LignesJournal().back(), HasSubstr(A("] Erreur n°1460 : ")));

    // 121 s into the episode, still silent: the attempt.
    HeureTest += 121 * Seconde;
    f.TimerDogTimer();
    TSurveilleUnServeur *s = f.Surveillant(0);
    ASSERT_NE(s->ThreadRedemarrage, nullptr);
    EXPECT_THAT(LignesJournal().back(), EndsWith(A("] Tente le redémarrage du service")));
    ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 45000));
    EXPECT_EQ(s->ThreadRedemarrage->Resultat(), 0);

    // The next cycle journals the restart, and the service started again answers.
    f.TimerDogTimer();
    EXPECT_EQ(s->ThreadRedemarrage, nullptr);
    std::vector<std::string> lignes = LignesJournal();
    EXPECT_THAT(lignes.back(), EndsWith(A("] Service redémarré")));
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TForm1::ColonneDateService), parametres.DateService);
}

TEST_F(TestBoutEnBoutMuet, SansLInterrupteurUnServeurMuetNEstPasRedemarre)
{
    // The restart table is the usual one: 1460 never leads to an attempt, however long the episode lasts.
    TForm1 &f = Ouvre({EcritDomaines({"127.0.5.70"})}, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 30000));
    TSurveilleUnServeur *s = f.Surveillant(0);
    EXPECT_FALSE(s->RedemarreSiMuet);
    s->DebuteErreur();
    HeureTest += 3600 * Seconde;
    EXPECT_FALSE(s->TesteRedemarrage(1460));
    EXPECT_EQ(s->ThreadRedemarrage, nullptr);
    s->RedemarreSiMuet = true;
    TThreadRedemarrer::RemplaceProcedure([](const std::optional<std::string> &) { return 0u; });
    EXPECT_TRUE(s->TesteRedemarrage(1460));
    ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 10000));
    s->ThreadRedemarrage->DemandeTerminaison();
    s->ThreadRedemarrage = nullptr;
    TThreadRedemarrer::RemplaceProcedure(nullptr);
}
} // namespace
