// The restart in real time, the whole program against the real service manager: the test service installed but
// stopped where a row named 127.0.0.1 looks for it, more than 120 s of refused queries, the restart attempt, its
// outcome at a later cycle, then a silent return to normal. Long by nature: one test, run beside the others.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "common/Textes.h"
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
    ASSERT_TRUE(EcritParametres(NomService, {"127.0.0.1", 5010, 0, 0}));

    std::string ligne = "\"";
    ligne.append(DossierBinaires()).append("\\VavovirudEzedivu.exe\" \"").append(EcritDomaines({"127.0.0.1"}));
    ligne.append("\"");
    TInfoProcessus p = ::Lance(ligne, Dossier);
    ASSERT_NE(p.Pid, 0u);
    const TGardeProcessus garde{p};
    const DWORD debut = ::GetTickCount();

    ASSERT_GE(AttendLigne(A("] Erreur n°10061 : "), 15000), 0);
    const int tente = AttendLigne(A("] Tente le redémarrage du service"), 170000);
    ASSERT_GE(tente, 0);
    // Not before the episode is more than 120 s old.
    EXPECT_GT(::GetTickCount() - debut, 120000u);
    const int redemarre = AttendLigne(A("] Service redémarré"), 40000);
    ASSERT_GT(redemarre, tente);
    EXPECT_EQ(EtatService(NomService), static_cast<DWORD>(SERVICE_RUNNING));

    // One more cycle: the server answers, and the return to normal is silent.
    Pompe(11000);
    const HWND h = FenetreDe(p.Pid);
    ASSERT_NE(h, nullptr);
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    DWORD code = 0;
    ASSERT_TRUE(AttendFin(p, 10000, code));
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[1], HasSubstr(" 127.0.0.1    ["));
    EXPECT_THAT(log[2], HasSubstr(" 127.0.0.1    ["));
    EXPECT_THAT(log[3], HasSubstr(" 127.0.0.1    ["));
    EXPECT_THAT(log[4], HasSubstr(A(" Fin de la surveillance : ")));
}
} // namespace
