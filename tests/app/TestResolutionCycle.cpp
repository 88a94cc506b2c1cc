// Names resolved while several servers are asked at once: the name service's time is its own, a resolution that
// outlives its query serves the next cycle, a bounded number of resolving threads with no deadline running for a
// name that waits for one, and the window thread never asking the name service itself.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "common/Horloge.h"
#include "demo/PointService.h"
#include "protocol/GetIP.h"
#include "protocol/ResolutionAsynchrone.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {
std::atomic<int> AppelsTardif{0};
std::atomic<int> EnCours{0};
std::atomic<int> EnCoursMax{0};
std::atomic<int> AppelsRapide{0};

// A name service that is slow for some names: "tardif.test" takes 12.5 s, more than the resolution's time allows; each "file-N.test" takes 4 s, and how many are resolved at once is counted.
uint32_t ResolveurTest(const std::string &nom, std::string &adresse)
{
    if (nom == "tardif.test") {
        ++AppelsTardif;
        ::Sleep(12500);
        adresse = "127.0.5.91";
        return 0;
    }
    if (nom.rfind("file-", 0) == 0) {
        const int n = ++EnCours;
        for (int vu = EnCoursMax; n > vu && !EnCoursMax.compare_exchange_weak(vu, n);) {
        }
        ::Sleep(4000);
        --EnCours;
        adresse = "127.0.5.92";
        return 0;
    }
    if (nom == "rapide.test") {
        ++AppelsRapide;
        adresse = "127.0.5.93";
        return 0;
    }
    return WSAHOST_NOT_FOUND;
}

uint32_t LanceurQuiEchoue(std::function<void()>) noexcept
{
    return ERROR_NOT_ENOUGH_MEMORY;
}

class TestResolutionCycle : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        FigeHorloge(DateHeureLocale());
        AppelsTardif = 0;
        EnCours = 0;
        EnCoursMax = 0;
        AppelsRapide = 0;
        RemplaceResolveur(&ResolveurTest);
        const std::lock_guard<TVerrouStations> garde(VerrouStations);
        Stations.clear();
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        TResolutionAsynchrone::RemplaceLanceur(nullptr);
        TResolutionAsynchrone::DefinitThreadsMax(0);
        // Resolving threads still running end before the next test's resolver is set.
        PompeJusqua([] { return TResolutionAsynchrone::ThreadsVivants() == 0; }, 15000);
        RemplaceResolveur(nullptr);
    }
};

TEST_F(TestResolutionCycle, ResolutionQuiDepasseSonDelaiServitLeCycleSuivant)
{
    TPointService point;
    ASSERT_EQ(point.Demarre("127.0.5.91", 5010, {}), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:2", EcritDomaines({"tardif.test"})});
    // 10 s of resolution were not enough: the name service did not answer in time.
    EXPECT_THAT(LignesCycle(), ElementsAre(HasSubstr(A("] Erreur n°11002 : "))));
    // The next cycle, while that resolution still runs, waits for its outcome instead of asking again, and the
    // server answers: the episode ends, no other begins.
    AvanceHorloge(10);
    Cycle();
    EXPECT_EQ(AppelsTardif, 1);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_THAT(LignesCycle(), ElementsAre(HasSubstr(A("] Erreur n°11002 : ")), EndsWith("] Service Ok")));
    EXPECT_EQ(point.NombreDemandes(), 1u);
}

TEST_F(TestResolutionCycle, NomsEnFileSansDelaiTantQuAucunThreadNeLesResout)
{
    // Two resolving threads at most: five names of 4 s each take three rounds, 12 s, more than one resolution's
    // time. A name's time starts when a thread takes it, so a slow but working name service gives no episode.
    TResolutionAsynchrone::DefinitThreadsMax(2);
    TPointService point;
    ASSERT_EQ(point.Demarre("127.0.5.92", 5010, {}), 0u);
    const DWORD debut = ::GetTickCount();
    TForm1 &f = OuvreEtAttendPremierCycle(
        {"/simultanes:8", EcritDomaines({"file-1.test", "file-2.test", "file-3.test", "file-4.test", "file-5.test"})});
    EXPECT_GE(::GetTickCount() - debut, 12000u - 32u);
    EXPECT_EQ(EnCoursMax, 2);
    EXPECT_TRUE(LignesCycle().empty()) << ::testing::PrintToString(LignesCycle());
    for (int ligne = 0; ligne < 5; ++ligne)
        EXPECT_EQ(f.ListViewServeurs.Image(ligne), TForm1::ImageOk) << ligne;
    EXPECT_EQ(point.NombreDemandes(), 5u);
}

TEST_F(TestResolutionCycle, SansThreadDeResolutionLaFenetreNeResoutPasElleMeme)
{
    // No resolving thread can be had: the query ends with the reason, and the name service is never asked on the
    // window thread, where it could hold the window for as long as it takes.
    TResolutionAsynchrone::RemplaceLanceur(&LanceurQuiEchoue);
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:2", EcritDomaines({"rapide.test"})});
    EXPECT_EQ(AppelsRapide, 0);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
    EXPECT_THAT(LignesCycle(), ElementsAre(HasSubstr(A("] Erreur n°8 : "))));
}
} // namespace
