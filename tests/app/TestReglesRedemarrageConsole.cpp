// The restart rules in the console, in both cycle modes: a general outage holds the restarts of its cycle and says
// so once, its end lets the overdue one start; a restart limit gives up once, says so, and counts afresh when the
// episode ends or the row or the switch is ticked again.
#include "tests/app/TestFenetreOutils.h"

#include "watch/EtatConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/ThreadRedemarrer.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {
uint32_t RedemarrageReussi(const std::optional<std::string> &)
{
    return 0;
}

// A restart that stays busy until the test lets it go. The event is never closed: a thread may still wait on it
// after its test has ended.
HANDLE LibereRedemarrage()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
std::atomic<int> Redemarrages{0};
uint32_t RedemarrageCompte(const std::optional<std::string> &)
{
    ++Redemarrages;
    return 0;
}

uint32_t RedemarrageBloque(const std::optional<std::string> &)
{
    ::WaitForSingleObject(LibereRedemarrage(), 60000);
    return 0;
}

class TestReglesRedemarrage : public TFixtureFenetre, public ::testing::WithParamInterface<const char *>
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        FigeHorloge(DateHeureLocale());
        ::ResetEvent(LibereRedemarrage());
        TThreadRedemarrer::RemplaceProcedure(&RedemarrageReussi);
    }
    void TearDown() override
    {
        ::SetEvent(LibereRedemarrage());
        TFixtureFenetre::TearDown();
        TThreadRedemarrer::RemplaceProcedure(nullptr);
    }

    // Lines of the cycle from the n-th on.
    std::vector<std::string> LignesDepuis(size_t n) const
    {
        const std::vector<std::string> l = LignesCycle();
        return n < l.size() ? std::vector<std::string>(l.begin() + static_cast<std::ptrdiff_t>(n), l.end())
                            : std::vector<std::string>{};
    }
    static size_t Compte(const std::vector<std::string> &lignes, const std::string &fin)
    {
        size_t n = 0;
        for (const std::string &l : lignes)
            n += l.ends_with(fin) ? 1 : 0;
        return n;
    }
    // Waits for the rows' restart threads to be done, so that the next cycle collects them.
    void AttendThreads(TForm1 &f)
    {
        ASSERT_TRUE(PompeJusqua(
            [&f] {
                for (int i = 0; i < f.ListViewServeurs.NombreLignes(); ++i) {
                    const TSurveilleUnServeur *s = f.Surveillant(i);
                    if (s->ThreadRedemarrage && s->ThreadRedemarrage->Occupe())
                        return false;
                }
                return true;
            },
            10000));
    }
};

INSTANTIATE_TEST_SUITE_P(DeuxModes, TestReglesRedemarrage, ::testing::Values("/simultanes:1", "/simultanes:4"));

TEST_P(TestReglesRedemarrage, PanneGeneraleSuspendPuisReprendAvecLeRedemarrageEnRetard)
{
    // Four servers refused (10061, a restart code): the console's own link looks cut.
    const std::vector<std::string> serveurs = {"127.0.6.11", "127.0.6.12", "127.0.6.13", "127.0.6.14"};
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/panne-generale", EcritDomaines(serveurs)});
    // The first cycle already sees the outage: the hold begins, one line without a server's name, after the rows'.
    std::vector<std::string> lignes = LignesCycle();
    ASSERT_EQ(lignes.size(), 5u) << ::testing::PrintToString(lignes);
    EXPECT_EQ(lignes[4], A("Redémarrages suspendus : 4 serveur(s) en erreur sur 4 surveillé(s) (100 %)"));
    // The log has it too.
    EXPECT_THAT(LignesLog().back(), EndsWith(" " + lignes[4]));

    // 121 s on, every restart is due: held, no line, no thread.
    AvanceHorloge(121);
    Cycle();
    EXPECT_EQ(LignesDepuis(5).size(), 0u) << ::testing::PrintToString(LignesDepuis(5));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.Surveillant(i)->ThreadRedemarrage, nullptr) << i;

    // Still held, later still: no line for each cycle.
    AvanceHorloge(200);
    Cycle();
    EXPECT_EQ(LignesDepuis(5).size(), 0u) << ::testing::PrintToString(LignesDepuis(5));

    // Three servers come back: the release line, then the one overdue restart, whose wait the hold left as it was.
    TPointService p1, p2, p3;
    ASSERT_EQ(p1.Demarre("127.0.6.11", 5010, {}), 0u);
    ASSERT_EQ(p2.Demarre("127.0.6.12", 5010, {}), 0u);
    ASSERT_EQ(p3.Demarre("127.0.6.13", 5010, {}), 0u);
    AvanceHorloge(10);
    Cycle();
    lignes = LignesDepuis(5);
    ASSERT_EQ(lignes.size(), 5u) << ::testing::PrintToString(lignes);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_THAT(lignes[i], EndsWith("] Service Ok")) << i;
    EXPECT_EQ(lignes[3], A("Redémarrages repris : 1 serveur(s) en erreur sur 4 surveillé(s) (25 %)"));
    EXPECT_THAT(lignes[4], StartsWith("127.0.6.14    ["));
    EXPECT_THAT(lignes[4], EndsWith(A("] Tente le redémarrage du service")));
    EXPECT_NE(f.Surveillant(3)->ThreadRedemarrage, nullptr);
}

TEST_P(TestReglesRedemarrage, PanneGeneraleUnRedemarrageEnCoursCompteEtDeuxPannesNeSuspendentRien)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageBloque);
    // Two servers refused and one that answers: under three failing, the restarts start at the cycle's end.
    TPointService ok;
    ASSERT_EQ(ok.Demarre("127.0.6.21", 5010, {}), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle(
        {GetParam(), "/panne-generale:60", EcritDomaines({"127.0.6.21", "127.0.6.22", "127.0.6.23"})});
    ASSERT_EQ(LignesCycle().size(), 2u);
    AvanceHorloge(121);
    Cycle();
    std::vector<std::string> lignes = LignesDepuis(2);
    ASSERT_EQ(lignes.size(), 2u) << ::testing::PrintToString(lignes);
    EXPECT_EQ(Compte(lignes, A("] Tente le redémarrage du service")), 2u);

    // The answering server fails too while both restarts still run: those two count as failing, so 3 of 3 is an
    // outage (counted without them, 1 of 1 would hold nothing).
    ok.Arrete();
    ASSERT_TRUE(PompeJusqua([&f] { return !f.Surveillant(0)->InfoServeur->Client.Active(); }, 10000));
    AvanceHorloge(10);
    Cycle();
    lignes = LignesDepuis(4);
    ASSERT_EQ(lignes.size(), 2u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], StartsWith("127.0.6.21    ["));
    EXPECT_THAT(lignes[0], HasSubstr(A("] Erreur n°10061")));
    EXPECT_EQ(lignes[1], A("Redémarrages suspendus : 3 serveur(s) en erreur sur 3 surveillé(s) (100 %)"));
    ::SetEvent(LibereRedemarrage());
    AttendThreads(f);
}

// A refused server whose restart is due, and behind it a server that answers after 3 s: the cycle keeps the first
// one's restart for its end, and the user acts while the second one's answer is awaited. Every call the user's thread
// makes to the window is bounded, and the test waits for that thread while serving the window: a cycle that does not
// go as expected fails with what the thread saw, instead of holding both threads until the suite's time-out.
class TUtilisateurPendantLeCycle
{
  public:
    TUtilisateurPendantLeCycle(TForm1 &f, const TPointService &lent, std::function<void(TForm1 &)> geste)
        : Liste(f.ListViewServeurs.Handle()),
          Fil([this, &f, &lent, geste = std::move(geste), demandes = lent.NombreDemandes()] {
              for (int i = 0; i < 1000 && lent.NombreDemandes() == demandes; ++i)
                  ::Sleep(10);
              if (lent.NombreDemandes() == demandes) {
                  Termine("le serveur lent n'a pas été interrogé");
                  return;
              }
              // The first row is recorded (and its restart kept) before anything is done.
              int image = -1;
              for (const DWORD debut = ::GetTickCount();
                   image != TForm1::ImageErreur && ::GetTickCount() - debut < 10000;) {
                  image = ImagePremiereLigne();
                  if (image != TForm1::ImageErreur)
                      ::Sleep(10);
              }
              if (image != TForm1::ImageErreur) {
                  Termine("la première ligne n'a pas été enregistrée en erreur (image " + std::to_string(image) + ")");
                  return;
              }
              geste(f);
              Termine({});
          })
    {
    }
    // Joins a thread that has ended by itself (its calls are bounded) if the test did not wait for it.
    ~TUtilisateurPendantLeCycle()
    {
        if (Fil.joinable())
            Fil.join();
    }
    TUtilisateurPendantLeCycle(const TUtilisateurPendantLeCycle &) = delete;
    TUtilisateurPendantLeCycle &operator=(const TUtilisateurPendantLeCycle &) = delete;

    // Serves the window until the user's thread has ended, then joins it: success, or what went wrong.
    ::testing::AssertionResult Attend()
    {
        const bool fini = PompeJusqua([this] { return Fini.load(); }, 30000);
        Fil.join();
        if (!fini)
            return ::testing::AssertionFailure() << "le fil de l'utilisateur n'a pas fini";
        if (!Echec.empty())
            return ::testing::AssertionFailure() << Echec;
        return ::testing::AssertionSuccess();
    }

  private:
    // The first row's image, asked of the list with a bounded call; -1 when it did not answer.
    int ImagePremiereLigne() const
    {
        LVITEMA item{};
        item.mask = LVIF_IMAGE;
        item.iItem = 0;
        DWORD_PTR r = 0;
        if (!::SendMessageTimeoutA(Liste, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item), SMTO_NORMAL, 1000, &r) ||
            r == 0)
            return -1;
        return item.iImage;
    }
    void Termine(std::string echec)
    {
        Echec = std::move(echec);
        Fini = true;
    }

    const HWND Liste;
    std::string Echec; // written before Fini is set, read after it is seen
    std::atomic<bool> Fini{false};
    std::thread Fil;
};

TEST_P(TestReglesRedemarrage, PanneGeneraleLigneDecocheeAvantLaFinDuCycleNeRedemarrePas)
{
    TOptionsPointService options;
    options.Retard = 3000;
    TPointService lent;
    ASSERT_EQ(lent.Demarre("127.0.6.102", 5010, options), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/panne-generale", EcritDomaines({"127.0.6.101", "127.0.6.102"})});
    ASSERT_EQ(LignesCycle().size(), 1u);
    AvanceHorloge(121);
    std::atomic<bool> decochee{false};
    TUtilisateurPendantLeCycle utilisateur(f, lent, [&decochee](TForm1 &g) {
        LVITEMA etat{};
        etat.stateMask = LVIS_STATEIMAGEMASK;
        etat.state = INDEXTOSTATEIMAGEMASK(1); // unchecked
        DWORD_PTR r = 0;
        decochee = ::SendMessageTimeoutA(g.ListViewServeurs.Handle(), LVM_SETITEMSTATE, 0,
                                         reinterpret_cast<LPARAM>(&etat), SMTO_NORMAL, 5000, &r) != 0;
    });
    Cycle();
    ASSERT_TRUE(utilisateur.Attend());
    ASSERT_TRUE(decochee);
    EXPECT_FALSE(f.ListViewServeurs.Coche(0));
    EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage, nullptr);
    EXPECT_EQ(LignesDepuis(1).size(), 0u) << ::testing::PrintToString(LignesDepuis(1));
}

TEST_P(TestReglesRedemarrage, PanneGeneraleFermeturePendantLeCycleNeLanceRien)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageCompte);
    Redemarrages = 0;
    TOptionsPointService options;
    options.Retard = 3000;
    TPointService lent;
    ASSERT_EQ(lent.Demarre("127.0.6.112", 5010, options), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/panne-generale", EcritDomaines({"127.0.6.111", "127.0.6.112"})});
    AvanceHorloge(121);
    const HWND h = f.Handle();
    {
        TUtilisateurPendantLeCycle utilisateur(f, lent, [h](TForm1 &) { ::PostMessageA(h, WM_CLOSE, 0, 0); });
        // The window runs the cycle itself, as its timer would, and goes once the cycle has unwound.
        ::PostMessageA(f.Surveillance->Handle(), WM_TIMER, TSurveillance::IdTimerDog, 0);
        const bool partie = PompeJusqua([&f] { return f.Handle() == nullptr; }, 30000);
        ASSERT_TRUE(utilisateur.Attend());
        ASSERT_TRUE(partie);
    }
    OublieQuitter();
    // Any restart thread would have run its procedure by now.
    Pompe(500);
    EXPECT_EQ(Redemarrages.load(), 0);
    EXPECT_THAT(LignesLog().back(), HasSubstr(A("Fin de la surveillance : ")));
}

TEST_P(TestReglesRedemarrage, SansLInterrupteurLesRedemarragesPartentPendantLeCycle)
{
    const std::vector<std::string> serveurs = {"127.0.6.31", "127.0.6.32", "127.0.6.33", "127.0.6.34"};
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), EcritDomaines(serveurs)});
    AvanceHorloge(121);
    Cycle();
    const std::vector<std::string> lignes = LignesDepuis(4);
    ASSERT_EQ(lignes.size(), 4u) << ::testing::PrintToString(lignes);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_THAT(lignes[i], StartsWith(serveurs[i] + "    ["));
        EXPECT_THAT(lignes[i], EndsWith(A("] Tente le redémarrage du service")));
        EXPECT_NE(f.Surveillant(static_cast<int>(i))->ThreadRedemarrage, nullptr);
    }
}

TEST_P(TestReglesRedemarrage, LimiteDeTentativesAbandonneUneFoisPuisRemiseAZero)
{
    // A service that "restarts" fine each time and still does not answer.
    TForm1 &f = OuvreEtAttendPremierCycle({GetParam(), "/tentatives:2", EcritDomaines({"127.0.6.41"})});
    TSurveilleUnServeur *const s = f.Surveillant(0);
    ASSERT_EQ(LignesCycle().size(), 1u);
    const std::string tente = A("] Tente le redémarrage du service");
    const std::string redemarre = A("] Service redémarré");
    const std::string abandon = A("] Redémarrage abandonné après 2 tentative(s)");

    AvanceHorloge(121); // first attempt, past 120 s
    Cycle();
    AttendThreads(f);
    AvanceHorloge(10);
    Cycle(); // collected, still failing, 180 s not passed
    AvanceHorloge(165);
    Cycle(); // 296 s: 175 s since the first, not yet past 180
    EXPECT_EQ(Compte(LignesCycle(), tente), 1u);
    AvanceHorloge(6);
    Cycle(); // second attempt, more than 180 s after the first
    EXPECT_EQ(Compte(LignesCycle(), tente), 2u);
    AttendThreads(f);
    AvanceHorloge(10);
    Cycle(); // its result collected, the server still fails: given up, said once, the row's own image
    std::vector<std::string> lignes = LignesDepuis(1);
    ASSERT_EQ(lignes.size(), 5u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], EndsWith(tente));
    EXPECT_THAT(lignes[1], EndsWith(redemarre));
    EXPECT_THAT(lignes[2], EndsWith(tente));
    EXPECT_THAT(lignes[3], EndsWith(redemarre));
    EXPECT_THAT(lignes[4], StartsWith("127.0.6.41    ["));
    EXPECT_THAT(lignes[4], EndsWith(abandon));
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageAvertissement);
    EXPECT_THAT(LignesLog().back(), EndsWith(" " + lignes[4]));

    // An hour later: nothing more in this episode.
    AvanceHorloge(3600);
    Cycle();
    EXPECT_EQ(LignesDepuis(6).size(), 0u) << ::testing::PrintToString(LignesDepuis(6));
    EXPECT_EQ(s->ThreadRedemarrage, nullptr);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageAvertissement);

    // The row unticked and ticked again: the count starts afresh, the overdue attempt comes at once.
    f.ListViewServeurs.DefinitCoche(0, false);
    f.ListViewServeurs.DefinitCoche(0, true);
    Cycle();
    lignes = LignesDepuis(6);
    ASSERT_EQ(lignes.size(), 1u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[0], EndsWith(tente));
    AttendThreads(f);

    // The switch unticked and ticked again, once the limit is reached anew.
    AvanceHorloge(181);
    Cycle(); // collected; the second attempt
    AttendThreads(f);
    AvanceHorloge(10);
    Cycle();
    EXPECT_EQ(Compte(LignesCycle(), abandon), 2u) << ::testing::PrintToString(LignesCycle());
    f.CheckBoxRedemarrer.DefinitCochee(false);
    f.CheckBoxRedemarrerClick();
    f.CheckBoxRedemarrer.DefinitCochee(true);
    f.CheckBoxRedemarrerClick();
    AvanceHorloge(400);
    Cycle();
    EXPECT_THAT(LignesCycle().back(), EndsWith(tente));
    AttendThreads(f);

    // The episode ends: the next one counts from zero (and its first attempt waits 120 s as ever).
    TPointService p;
    ASSERT_EQ(p.Demarre("127.0.6.41", 5010, {}), 0u);
    AvanceHorloge(10);
    Cycle();
    EXPECT_THAT(LignesCycle().back(), EndsWith(redemarre)); // that says it all: no "Service Ok" after it
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(s->DebutErreur, 0);
    p.Arrete();
    ASSERT_TRUE(PompeJusqua([s] { return !s->InfoServeur->Client.Active(); }, 10000));
    AvanceHorloge(10);
    Cycle();
    EXPECT_EQ(s->Limite.Tentatives(), 0u);
    EXPECT_FALSE(s->Limite.Abandonnee());
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
}
} // namespace
