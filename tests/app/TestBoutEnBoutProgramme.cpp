// The whole program, started as a user would on a server list, against endpoints of this test on loopback
// addresses; what it did is read from its log file and its selection file.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "common/Textes.h"
#include "demo/PointService.h"
#include "tests/recovery/Outils.h"

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {
class TestBoutEnBoutProgramme : public TFixtureFenetre
{
  protected:
    // Starts the program on the server list file.
    TInfoProcessus Lance(const std::string &domaines)
    {
        TInfoProcessus p = ::Lance("\"" + DossierBinaires() + "\\VavovirudEzedivu.exe\" \"" + domaines + "\"", Dossier);
        EXPECT_NE(p.Pid, 0u);
        EXPECT_TRUE(PompeJusqua([&p] { return FenetreDe(p.Pid) != nullptr; }, 10000));
        return p;
    }
    // Closes its window as a user would; true when the program then ended within the time.
    bool FermeEtAttend(const TInfoProcessus &p, uint32_t delaiMs)
    {
        const HWND h = FenetreDe(p.Pid);
        EXPECT_NE(h, nullptr);
        ::PostMessageA(h, WM_CLOSE, 0, 0);
        DWORD code = 0;
        return AttendFin(p, delaiMs, code) && code == 0;
    }
    // Waits until the log file holds at least n lines.
    bool AttendLignesLog(size_t n, uint32_t delaiMs)
    {
        return PompeJusqua([this, n] { return LignesLog().size() >= n; }, delaiMs);
    }
};

TEST_F(TestBoutEnBoutProgramme, SurveillanceJournalEtSelectionDUnLancementAuSuivant)
{
    TPointService avecDate, sansDate, nonCoche;
    TOptionsPointService options;
    ASSERT_EQ(avecDate.Demarre("127.0.3.70", 5010, options), 0u);
    options.AvecLigneD = false;
    ASSERT_EQ(sansDate.Demarre("127.0.3.71", 5010, options), 0u);
    ASSERT_EQ(nonCoche.Demarre("127.0.3.73", 5010, {}), 0u);
    const std::string domaines =
        EcritDomaines({"127.0.3.70", "127.0.3.71", "127.0.3.72", "127.0.3.73", "Serveur-Absent.invalid"});
    // The previous run's selection, names in another letter case.
    EcritFichier(Selection(), "127.0.3.70\r\n127.0.3.71\r\n127.0.3.72\r\nSERVEUR-ABSENT.INVALID\r\n");

    for (int lancement = 1; lancement <= 2; ++lancement) {
        SCOPED_TRACE(lancement);
        ::DeleteFileA(Log().c_str());
        TInfoProcessus p = Lance(domaines);
        const TGardeProcessus garde{p};
        // Start line, then one error line for each failing server.
        ASSERT_TRUE(AttendLignesLog(3, 15000));
        ASSERT_TRUE(FermeEtAttend(p, 10000));

        const std::vector<std::string> log = LignesLog();
        ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
        EXPECT_THAT(log[0], HasSubstr(A(" Début de la surveillance : ")));
        EXPECT_THAT(log[1], HasSubstr(" 127.0.3.72    ["));
        std::string texte = TexteErreurSysteme(10061);
        if (texte.empty())
            texte = "Erreur 10061";
        EXPECT_THAT(log[1], EndsWith(A("] Erreur n°10061 : ") + texte));
        EXPECT_THAT(log[2], HasSubstr(" Serveur-Absent.invalid    ["));
        EXPECT_THAT(log[2], HasSubstr(A("] Erreur n°")));
        EXPECT_THAT(log[3], HasSubstr(A(" Fin de la surveillance : ")));

        // Saved on close: the checked rows, captions as the server list gives them.
        EXPECT_EQ(LitFichier(Selection()), "127.0.3.70\r\n127.0.3.71\r\n127.0.3.72\r\nServeur-Absent.invalid\r\n");
    }
    EXPECT_GE(avecDate.NombreDemandes(), 2u);
    EXPECT_GE(sansDate.NombreDemandes(), 2u);
    // Unchecked in both runs: never queried.
    EXPECT_EQ(nonCoche.NombreConnexions(), 0u);
}

TEST_F(TestBoutEnBoutProgramme, FermeturePendantUneInterrogation)
{
    TPointService muet;
    TOptionsPointService options;
    options.Muet = true;
    ASSERT_EQ(muet.Demarre("127.0.3.74", 5010, options), 0u);
    TInfoProcessus p = Lance(EcritDomaines({"127.0.3.74", "127.0.3.75"}));
    const TGardeProcessus garde{p};
    ASSERT_TRUE(PompeJusqua([&muet] { return muet.NombreDemandes() == 1; }, 10000));

    // Ends well before the 15 s the query would wait; Wine itself takes about 2 s to take a shown window
    // away when there is no window manager.
    const DWORD debut = ::GetTickCount();
    ASSERT_TRUE(FermeEtAttend(p, 10000));
    EXPECT_LT(::GetTickCount() - debut, 4000u);
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[1], HasSubstr(A(" Fin de la surveillance : ")));
}
} // namespace
