// The restart in real time, the whole program against the real service manager: the test service installed but
// stopped where a row named 127.0.2.90 looks for it (under Wine any machine name reaches this computer's manager;
// an address no other test listens on), more than 120 s of refused queries, the restart attempt, its outcome at a
// later cycle, then a silent return to normal. A second row, an endpoint of this test that always
// answers, shows each cycle as it runs. Long by nature: one test, run beside the others.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "common/Textes.h"
#include "demo/PointService.h"
#include "tests/recovery/Outils.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {
const std::string NomService = "Zarazururaz";
const std::string NomExe = "Rezizaz.exe";

class TestBoutEnBoutRedemarrageReel : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        RetireService(NomService, NomExe);
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        RetireService(NomService, NomExe);
    }
    // Index of the first log line holding the text, or -1, waiting for it at most delaiMs.
    int AttendLigne(const std::string &texte, uint32_t delaiMs)
    {
        int trouvee = -1;
        PompeJusqua(
            [&] {
                const std::vector<std::string> log = LignesLog();
                for (size_t i = 0; i < log.size(); ++i)
                    if (log[i].find(texte) != std::string::npos) {
                        trouvee = static_cast<int>(i);
                        return true;
                    }
                return false;
            },
            delaiMs);
        return trouvee;
    }
};

TEST_F(TestBoutEnBoutRedemarrageReel, PlusDe120SecondesDEchecPuisRedemarrageEtRetourSilencieux)
{
    const std::string exe = DossierTest("ConsoleRedemarrageReel") + "\\" + NomExe;
    ASSERT_TRUE(CopieProgramme(NomExe, exe));
    ASSERT_EQ(InstalleService(exe, NomService), 0u);
    ASSERT_TRUE(EcritParametres(NomService, {"127.0.2.90", 5010, 0, 0}));
    TPointService temoin;
    ASSERT_EQ(temoin.Demarre("127.0.3.80", 5010, {}), 0u);

    std::string ligne = "\"";
    ligne.append(DossierBinaires()).append("\\VavovirudEzedivu.exe\" \"");
    ligne.append(EcritDomaines({"127.0.2.90", "127.0.3.80"})).append("\"");
    TInfoProcessus p = ::Lance(ligne, Dossier);
    ASSERT_NE(p.Pid, 0u);
    const TGardeProcessus garde{p};
    const DWORD debut = ::GetTickCount();

    ASSERT_GE(AttendLigne(A("] Erreur n°10061 : "), 30000), 0);
    const int tente = AttendLigne(A("] Tente le redémarrage du service"), 200000);
    ASSERT_GE(tente, 0);
    // Not before the episode is more than 120 s old.
    EXPECT_GT(::GetTickCount() - debut, 120000u);
    const int redemarre = AttendLigne(A("] Service redémarré"), 60000);
    ASSERT_GT(redemarre, tente);
    EXPECT_EQ(EtatService(NomService), static_cast<DWORD>(SERVICE_RUNNING));

    // One more whole cycle after the one that took the restart's result, whose second row may not have been
    // queried yet: the first row's server answers, and the return to normal is silent.
    const uint32_t demandes = temoin.NombreDemandes();
    ASSERT_TRUE(PompeJusqua([&] { return temoin.NombreDemandes() >= demandes + 2; }, 60000));
    const HWND h = FenetreDe(p.Pid);
    ASSERT_NE(h, nullptr);
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    DWORD code = 0;
    ASSERT_TRUE(AttendFin(p, 30000, code));
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[1], HasSubstr(" 127.0.2.90    ["));
    EXPECT_THAT(log[2], HasSubstr(" 127.0.2.90    ["));
    EXPECT_THAT(log[3], HasSubstr(" 127.0.2.90    ["));
    EXPECT_THAT(log[4], HasSubstr(A(" Fin de la surveillance : ")));
}
} // namespace
