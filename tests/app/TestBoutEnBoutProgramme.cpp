// The whole program, started as a user would on a server list, against endpoints of this test on loopback
// addresses; what it did is read from its log file and its selection file.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "common/Textes.h"
#include "demo/PointService.h"
#include "tests/recovery/Outils.h"

#include <cstdio>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {
// A log file left above 512000 bytes by earlier runs: 6000 lines of 100 bytes.
std::string GrosLog()
{
    std::string texte;
    for (int i = 0; i < 6000; ++i) {
        char ligne[101];
        std::snprintf(ligne, sizeof ligne, "%-98.98s\r\n",
                      ("ligne d'un lancement precedent " + std::to_string(i)).c_str());
        texte += ligne;
    }
    return texte;
}

class TestBoutEnBoutProgramme : public TFixtureFenetre
{
  protected:
    // Starts the program on the server list file.
    TInfoProcessus Lance(const std::string &domaines)
    {
        TInfoProcessus p = ::Lance("\"" + DossierBinaires() + "\\VavovirudEzedivu.exe\" \"" + domaines + "\"", Dossier);
        EXPECT_NE(p.Pid, 0u);
        EXPECT_TRUE(PompeJusqua([&p] { return FenetreDe(p.Pid) != nullptr; }, 30000));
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
    // The log file's lines after the part kept from earlier runs, or none while the file does not start with it.
    std::vector<std::string> LignesApres(const std::string &conserve) const
    {
        const std::string contenu = LitFichier(Log());
        if (contenu.compare(0, conserve.size(), conserve) != 0)
            return {};
        return LignesCrLf(contenu.substr(conserve.size()));
    }
    // Waits until the log file holds at least n lines after the kept part.
    bool AttendLignesLog(const std::string &conserve, size_t n, uint32_t delaiMs)
    {
        return PompeJusqua([&] { return LignesApres(conserve).size() >= n; }, delaiMs);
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

    // The first run creates the log file. The second finds it above 512000 bytes: its first line, as the first
    // line of any run, checks the size, and the file is cut there at the first line break after its first
    // quarter, which is the end of the old line 1500.
    const std::string gros = GrosLog();
    for (int lancement = 1; lancement <= 2; ++lancement) {
        SCOPED_TRACE(lancement);
        std::string conserve;
        if (lancement == 1) {
            ::DeleteFileA(Log().c_str());
        } else {
            EcritFichier(Log(), gros);
            conserve = gros.substr(150100);
        }
        TInfoProcessus p = Lance(domaines);
        const TGardeProcessus garde{p};
        // Start line, then one error line for each failing server.
        ASSERT_TRUE(AttendLignesLog(conserve, 3, 30000));
        ASSERT_TRUE(FermeEtAttend(p, 30000));

        const std::vector<std::string> log = LignesApres(conserve);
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

    // Ends before the 15 s the query would wait run out; Wine itself takes about 2 s to take a shown window
    // away when there is no window manager.
    ASSERT_TRUE(FermeEtAttend(p, 12000));
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[1], HasSubstr(A(" Fin de la surveillance : ")));
}
} // namespace
