// The watch cycle against real endpoints on loopback addresses: row images and columns, journal lines,
// error episodes, re-entry, the monitoring duration and closing during a query.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "protocol/GetIP.h"
#include "protocol/GetInfoServeur.h"

#include <atomic>
#include <thread>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {
TDateHeure HeureTest = 0;
TDateHeure LitHeureTest()
{
    return HeureTest;
}
uint64_t TicksMonotonesTest = 0;
uint64_t LitTicksMonotonesTest()
{
    return TicksMonotonesTest;
}
constexpr double Seconde = 1.0 / 86400.0;

// What the cycle shows for a code: the platform's text, or "Erreur " and the code when it has none.
std::string TexteAttendu(uint32_t code)
{
    const std::string texte = TexteErreurSysteme(code);
    return texte.empty() ? "Erreur " + std::to_string(code) : texte;
}

class TestCycleSurveillance : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        // 05/03/2024 14:07:09 in the French regional settings.
        HeureTest = ComposeDateHeure({2024, 3, 5, 14, 7, 9, 0});
        RemplaceSourceDateHeure(&LitHeureTest);
    }

    // Opens the window on these servers and waits for the first cycle to end. The window's timer is stopped:
    // the tests run every later cycle themselves, at the test clock's time.
    TForm1 &OuvreSurEtAttendPremierCycle(const std::vector<std::string> &serveurs)
    {
        return OuvreEtAttendPremierCycle({EcritDomaines(serveurs)}, 20000);
    }
    // Waits until the row's client has seen its connection go.
    bool AttendDeconnexion(int ligne)
    {
        const TGetInfoServeur &info = *Form->Surveillant(ligne)->InfoServeur;
        return PompeJusqua([&info] { return !info.Client.Active(); }, 5000);
    }
    std::string Colonne(int ligne, int colonne) const { return Form->ListViewServeurs.Texte(ligne, colonne); }
};

TEST_F(TestCycleSurveillance, ServeursQuiRepondent)
{
    TPointService avecDate, sansDate;
    TOptionsPointService options;
    options.DateService = "02/03/2026 04:05:06";
    ASSERT_EQ(avecDate.Demarre("127.0.3.11", 5010, options), 0u);
    options.AvecLigneD = false;
    ASSERT_EQ(sansDate.Demarre("127.0.3.12", 5010, options), 0u);

    TForm1 &f = OuvreSurEtAttendPremierCycle({"127.0.3.11", "127.0.3.12"});
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(Colonne(0, TForm1::ColonneDateService), "02/03/2026 04:05:06");
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageOk);
    EXPECT_EQ(Colonne(1, TForm1::ColonneDateService), "(ancien)");
    for (int ligne = 0; ligne < 2; ++ligne)
        for (int colonne : {TForm1::ColonneNbErreurs, TForm1::ColonneDateErreur, TForm1::ColonneTypeErreur,
                            TForm1::ColonneDureeErreur})
            EXPECT_EQ(Colonne(ligne, colonne), "");
    // A server that never failed gives no journal line.
    EXPECT_TRUE(LignesCycle().empty());
    EXPECT_EQ(avecDate.NombreDemandes(), 1u);
}

TEST_F(TestCycleSurveillance, EpisodeDErreurPuisReprise)
{
    const std::string nom = "127.0.3.13";
    TForm1 &f = OuvreSurEtAttendPremierCycle({nom});
    const std::string texte = TexteAttendu(10061);
    const std::string debut = Colonne(0, TForm1::ColonneDateErreur);

    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
    EXPECT_EQ(Colonne(0, TForm1::ColonneDateService), "???");
    EXPECT_EQ(Colonne(0, TForm1::ColonneNbErreurs), "1");
    EXPECT_EQ(debut, "05/03/2024 14:07:09");
    EXPECT_EQ(Colonne(0, TForm1::ColonneTypeErreur), texte);
    EXPECT_EQ(Colonne(0, TForm1::ColonneDureeErreur), "0s");
    EXPECT_THAT(LignesCycle(), ElementsAre(nom + "    [" + debut + A("] Erreur n°10061 : ") + texte));

    // Later failures: one episode, the duration advances, no new line (65 s is below the restart delay).
    HeureTest += 65 * Seconde;
    f.Surveillance->TimerDogTimer();
    // One with another code leaves the episode's first failure on the row.
    {
        TPointService autreCode;
        TOptionsPointService options;
        options.CommandeReponse = 1;
        options.Param1 = 54321;
        ASSERT_EQ(autreCode.Demarre(nom, 5010, options), 0u);
        HeureTest += 2 * Seconde;
        f.Surveillance->TimerDogTimer();
        EXPECT_EQ(autreCode.NombreDemandes(), 1u);
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
        EXPECT_EQ(Colonne(0, TForm1::ColonneTypeErreur), texte);
        EXPECT_EQ(Colonne(0, TForm1::ColonneNbErreurs), "1");
        EXPECT_EQ(Colonne(0, TForm1::ColonneDateErreur), debut);
        EXPECT_EQ(Colonne(0, TForm1::ColonneDureeErreur), "1m7s");
        EXPECT_EQ(LignesCycle().size(), 1u);
        autreCode.Arrete();
        ASSERT_TRUE(AttendDeconnexion(0));
    }

    // The server answers again: "Service Ok" once, at the clock's time; the duration stays as it was.
    TPointService point;
    ASSERT_EQ(point.Demarre(nom, 5010, {}), 0u);
    HeureTest += 3 * Seconde;
    f.Surveillance->TimerDogTimer();
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_EQ(Colonne(0, TForm1::ColonneTypeErreur), "");
    EXPECT_EQ(Colonne(0, TForm1::ColonneDureeErreur), "1m7s");
    std::vector<std::string> lignes = LignesCycle();
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[1], nom + "    [05/03/2024 14:08:19] Service Ok");

    // A second episode: counted, and its duration starts from the whole first episode (70 s).
    point.Arrete();
    ASSERT_TRUE(AttendDeconnexion(0));
    HeureTest += 100 * Seconde;
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(Colonne(0, TForm1::ColonneNbErreurs), "2");
    EXPECT_EQ(Colonne(0, TForm1::ColonneDureeErreur), "1m10s");
    EXPECT_EQ(Colonne(0, TForm1::ColonneDateErreur), "05/03/2024 14:09:59");
    lignes = LignesCycle();
    ASSERT_EQ(lignes.size(), 3u);
    EXPECT_EQ(lignes[2], nom + "    [" + Colonne(0, TForm1::ColonneDateErreur) + A("] Erreur n°10061 : ") + texte);

    // Every journal line reached the log file as well, in the same order.
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_THAT(log[i + 1], EndsWith(" " + lignes[i]));
}

TEST_F(TestCycleSurveillance, CodeSansTexteSysteme)
{
    TPointService point;
    TOptionsPointService options;
    options.CommandeReponse = 1;
    options.Param1 = 54321;
    ASSERT_EQ(point.Demarre("127.0.3.14", 5010, options), 0u);
    OuvreSurEtAttendPremierCycle({"127.0.3.14"});
    // The system has no text for this code.
    EXPECT_EQ(Colonne(0, TForm1::ColonneTypeErreur), "Erreur 54321");
    EXPECT_EQ(Colonne(0, TForm1::ColonneDateErreur), "05/03/2024 14:07:09");
    EXPECT_THAT(LignesCycle(), ElementsAre(A("127.0.3.14    [05/03/2024 14:07:09] Erreur n°54321 : Erreur 54321")));
}

TEST_F(TestCycleSurveillance, LigneNonCocheeNonInterrogee)
{
    TPointService premier, second;
    ASSERT_EQ(premier.Demarre("127.0.3.15", 5010, {}), 0u);
    ASSERT_EQ(second.Demarre("127.0.3.16", 5010, {}), 0u);
    EcritFichier(Selection(), "127.0.3.16\r\n");
    TForm1 &f = OuvreSurEtAttendPremierCycle({"127.0.3.15", "127.0.3.16"});
    EXPECT_FALSE(f.ListViewServeurs.Coche(0));
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageNonCoche);
    EXPECT_EQ(Colonne(0, TForm1::ColonneDateService), "");
    EXPECT_EQ(premier.NombreConnexions(), 0u);
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageOk);
    EXPECT_EQ(second.NombreDemandes(), 1u);
}

TEST_F(TestCycleSurveillance, CycleEnCoursNeChangeRien)
{
    TPointService point;
    ASSERT_EQ(point.Demarre("127.0.3.17", 5010, {}), 0u);
    TForm1 &f = OuvreSurEtAttendPremierCycle({"127.0.3.17"});
    f.StatusBar1.DefinitTexte(2, "x");
    f.ListViewServeurs.DefinitImage(0, TForm1::ImageAvertissement);
    CycleEnCours = true;
    f.Surveillance->TimerDogTimer();
    CycleEnCours = false;
    EXPECT_EQ(f.StatusBar1.Texte(2), "x");
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageAvertissement);
    EXPECT_EQ(point.NombreDemandes(), 1u);
}

TEST_F(TestCycleSurveillance, DureeDeSurveillanceSansRetourAZero)
{
    TForm1 &f = OuvreSurEtAttendPremierCycle({});
    RemplaceSourceTicksMonotones(&LitTicksMonotonesTest);
    const struct
    {
        uint64_t Debut, Maintenant;
        const char *Texte;
    } cas[] = {
        {1000, 1000, "0s"},
        {1000, 1000 + 3661999, "1h1m1s"},
        {5000, 5000 + 90061000u, "1j 1h1m1s"},
        // Past the 49.7 days of a 32-bit millisecond counter, the watch's duration goes on.
        {0xFFFFF000u, 0x100001000ull, "8s"},
        {1000, 1000 + 50ull * 86400000 + 3600000, "50j 1h0m0s"},
        {1000, 1000 + 400ull * 86400000, "400j 0h0m0s"},
    };
    for (const auto &c : cas) {
        f.Surveillance->TickDebut = c.Debut;
        TicksMonotonesTest = c.Maintenant;
        f.Surveillance->TimerDogTimer();
        EXPECT_EQ(f.StatusBar1.Texte(2), A("Durée de la surveillance : ") + c.Texte);
    }
}

TEST_F(TestCycleSurveillance, FermeturePendantUneInterrogation)
{
    TPointService muet, suivant;
    TOptionsPointService options;
    options.Muet = true;
    ASSERT_EQ(muet.Demarre("127.0.3.18", 5010, options), 0u);
    ASSERT_EQ(suivant.Demarre("127.0.3.19", 5010, {}), 0u);
    TForm1 &f = Ouvre({EcritDomaines({"127.0.3.18", "127.0.3.19"})}, 0);
    const HWND h = f.Handle();
    // The first cycle waits for the silent server inside the dispatch of the start message: the close comes
    // from another thread, as a click would come from the user, once the request has arrived. Gone within
    // 10 s: the query alone would wait 15 s.
    std::thread fermeur([&muet, h] {
        for (const DWORD debut = ::GetTickCount(); muet.NombreDemandes() == 0 && ::GetTickCount() - debut < 5000;)
            ::Sleep(10);
        ::PostMessageA(h, WM_CLOSE, 0, 0);
    });
    const bool ferme = PompeJusqua([&f] { return f.Handle() == nullptr; }, 10000);
    fermeur.join();
    ASSERT_TRUE(ferme);
    ASSERT_EQ(muet.NombreDemandes(), 1u);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(CycleEnCours);

    // Nothing recorded after the close: the start line and the end line only; the next row never queried.
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[0], HasSubstr(A("Début de la surveillance : ")));
    EXPECT_THAT(log[1], HasSubstr(A("Fin de la surveillance : ")));
    EXPECT_EQ(suivant.NombreConnexions(), 0u);
    EXPECT_EQ(LitFichier(Selection()), "127.0.3.18\r\n127.0.3.19\r\n");
}

TEST_F(TestCycleSurveillance, BoutonsEtInterrupteurAgissentALaLigneSuivante)
{
    TPointService premier, suivant;
    ASSERT_EQ(premier.Demarre("127.0.3.20", 5010, {}), 0u);
    ASSERT_EQ(suivant.Demarre("127.0.3.21", 5010, {}), 0u);
    TForm1 &f = Ouvre({EcritDomaines({"127.0.3.20", "127.0.3.21"})}, 0);
    f.Surveillance->TimerDog.Arrete();
    // Clicked before anything is dispatched: the clicks wait in the queue behind the start message, so the
    // first row's query is what dispatches them, in the middle of its turn.
    ::PostMessageA(f.ButtonRienCocher.Handle(), BM_CLICK, 0, 0);
    ::PostMessageA(f.CheckBoxRedemarrer.Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(PompeJusqua([&f] { return !CycleEnCours && !f.StatusBar1.Texte(2).empty(); }, 10000));
    EXPECT_FALSE(RedemarrageActif);
    EXPECT_FALSE(f.CheckBoxRedemarrer.Cochee());
    // The row being queried was unchecked during its query: its answer is recorded as an unchecked row is (image 0,
    // its columns as they were); the next one is passed by.
    EXPECT_EQ(premier.NombreDemandes(), 1u);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageNonCoche);
    EXPECT_EQ(Colonne(0, TForm1::ColonneDateService), "");
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageNonCoche);
    EXPECT_EQ(suivant.NombreConnexions(), 0u);

    ::SendMessageA(f.ButtonToutCocher.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageEnCours);
    EXPECT_TRUE(f.ListViewServeurs.Coche(1));
    ::SendMessageA(f.CheckBoxRedemarrer.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(RedemarrageActif);
}
} // namespace

namespace {
TEST_F(TestCycleSurveillance, CodeNegatifEnDecimalSigne)
{
    // A peer reporting a negative error code: the journal and the column read it as the signed number it is.
    TPointService point;
    TOptionsPointService options;
    options.CommandeReponse = 1;
    options.Param1 = -5;
    ASSERT_EQ(point.Demarre("127.0.3.22", 5010, options), 0u);
    OuvreSurEtAttendPremierCycle({"127.0.3.22"});
    ASSERT_TRUE(TexteErreurSysteme(static_cast<uint32_t>(-5)).empty());
    EXPECT_EQ(Colonne(0, TForm1::ColonneTypeErreur), "Erreur -5");
    EXPECT_THAT(LignesCycle().at(0), EndsWith(A("] Erreur n°-5 : Erreur -5")));
}
} // namespace

namespace {
// A name the name service holds until the test lets it go, as a slow DNS holds the window thread of the
// one-after-the-other cycle, which resolves in line. The events are never closed: a test may end while it waits.
HANDLE NomDemande()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
HANDLE NomLibere()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
uint32_t ResolveurQuiRetient(const std::string &nom, std::string &)
{
    if (nom == "retenu.test") {
        ::SetEvent(NomDemande());
        ::WaitForSingleObject(NomLibere(), 20000);
    }
    return WSAHOST_NOT_FOUND;
}

TEST_F(TestCycleSurveillance, LigneSurLeDisqueAvantLaLigneSuivante)
{
    // The first row is refused at once; the second one's name holds the window thread in the name service. The
    // first row's line is in the log file meanwhile: a crash or a forced logoff then loses nothing.
    ::ResetEvent(NomDemande());
    ::ResetEvent(NomLibere());
    RemplaceResolveur(&ResolveurQuiRetient);
    std::atomic<bool> dansLeLog{false}, retenu{false};
    const std::string log = Log();
    std::thread guet([&] {
        retenu = ::WaitForSingleObject(NomDemande(), 20000) == WAIT_OBJECT_0;
        dansLeLog = LitFichier(log).find("127.0.3.23    [") != std::string::npos;
        ::SetEvent(NomLibere());
    });
    TForm1 &f = OuvreSurEtAttendPremierCycle({"127.0.3.23", "retenu.test"});
    guet.join();
    RemplaceResolveur(nullptr);
    ASSERT_TRUE(retenu);
    EXPECT_TRUE(dansLeLog);
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageErreur);
    EXPECT_THAT(LignesCycle(), ElementsAre(HasSubstr(A("] Erreur n°10061 : ")), HasSubstr(A("] Erreur n°11001 : "))));
}
} // namespace
