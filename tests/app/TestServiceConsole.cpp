// One watch per computer, as the console sees the watch's service through its seams: with the service in place the
// console starts no watch, reads no server list and saves no selection; a stopped service may be started from it; a
// console already watching ends its own watch when the service starts, even in the middle of a cycle, and its window
// stays; a disabled service leaves the console watching as ever.
#include "tests/app/TestFenetreOutils.h"

#include "demo/PointService.h"
#include "platform/UiApplication.h"
#include "watch/CycleSurveillance.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {
TEtatServiceSurveillance EtatService;
// Set by another thread: the service has started.
std::atomic<bool> ServiceLance{false};
uint32_t LitEtatFactice(TEtatServiceSurveillance &etat)
{
    etat = EtatService;
    if (ServiceLance.load()) {
        etat.Installe = true;
        etat.Etat = SERVICE_RUNNING;
    }
    return 0;
}
int Demarrages = 0;
uint32_t DemarreFactice()
{
    ++Demarrages;
    EtatService.Etat = SERVICE_RUNNING;
    return 0;
}

class TestServiceConsole : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        EtatService = {};
        ServiceLance = false;
        Demarrages = 0;
        TForm1::SourceEtatService = &LitEtatFactice;
        TForm1::DemarreServiceSurveillance = &DemarreFactice;
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        TForm1::SourceEtatService = AvantEtat;
        TForm1::DemarreServiceSurveillance = AvantDemarrage;
    }
    static void Service(uint32_t etat, uint32_t typeDemarrage = SERVICE_AUTO_START)
    {
        EtatService.Installe = true;
        EtatService.TypeDemarrage = typeDemarrage;
        EtatService.Desactive = typeDemarrage == SERVICE_DISABLED;
        EtatService.Etat = etat;
        EtatService.Compte = "LocalSystem";
    }
    bool AUneLigne(const std::string &debut) const
    {
        for (const std::string &l : LignesJournal())
            if (l.rfind(debut, 0) == 0)
                return true;
        return false;
    }

    const TForm1::TSourceEtatService AvantEtat = TForm1::SourceEtatService;
    const TForm1::TDemarreService AvantDemarrage = TForm1::DemarreServiceSurveillance;
};

TEST_F(TestServiceConsole, ServiceEnPlaceAucuneSurveillanceNiSelection)
{
    Service(SERVICE_RUNNING);
    // The administrator's selection file must come out of this untouched.
    EcritFichier(Selection(), "127.0.42.1\r\n");
    TForm1 &f = Ouvre({EcritDomaines({"127.0.42.1", "127.0.42.2"})}, 300);
    EXPECT_EQ(f.Surveillance, nullptr);
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0) << "no server list read";
    const std::vector<std::string> lignes = LignesJournal();
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_THAT(lignes[0], StartsWith(A("Le service VavovirudEzedivu surveille les serveurs depuis cet ordinateur (en "
                                        "cours d'exécution) : cette console ne surveille pas elle-même. Journal du "
                                        "service : ")));
    EXPECT_THAT(lignes[0], HasSubstr("\\VavovirudEzedivu\\VavovirudEzedivu.log"));
    EXPECT_EQ(f.StatusBar1.Texte(0), A("Surveillance assurée par le service"));
    EXPECT_FALSE(::IsWindowEnabled(f.ButtonToutCocher.Handle()));
    EXPECT_EQ(f.ButtonDemarrerService.Handle(), nullptr);
    Ferme();
    EXPECT_EQ(LitFichier(Selection()), "127.0.42.1\r\n");
    EXPECT_FALSE(FichierPresent(Log()));
}

TEST_F(TestServiceConsole, ServiceArreteLaConsoleOffreDeLeDemarrer)
{
    Service(SERVICE_STOPPED);
    TForm1 &f = Ouvre({EcritDomaines({"127.0.42.3"})}, 300);
    EXPECT_EQ(f.Surveillance, nullptr);
    ASSERT_NE(f.ButtonDemarrerService.Handle(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(f.ButtonDemarrerService.Handle()) || !::IsWindowVisible(f.Handle()));
    EXPECT_NE(::GetWindowLongPtrA(f.ButtonDemarrerService.Handle(), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_TRUE(AUneLigne(A("Le service est arrêté : « Démarrer le service » le démarre.")));
    // A click, as the user's: the service is asked to start, and its new state is said and shown.
    ::SendMessageA(f.ButtonDemarrerService.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Demarrages, 1);
    EXPECT_TRUE(AUneLigne(A("Démarrage du service VavovirudEzedivu demandé.")));
    EXPECT_TRUE(AUneLigne(A("Service VavovirudEzedivu : en cours d'exécution")));
    EXPECT_EQ(::GetWindowLongPtrA(f.ButtonDemarrerService.Handle(), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(f.Surveillance, nullptr) << "the service watches, not the console";
}

TEST_F(TestServiceConsole, ServiceDesactiveLaConsoleSurveilleCommeAvant)
{
    Service(SERVICE_STOPPED, SERVICE_DISABLED);
    TForm1 &f = OuvreEtAttendPremierCycle({EcritDomaines({"127.0.42.4"})});
    ASSERT_NE(f.Surveillance, nullptr);
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 1);
    EXPECT_EQ(LignesJournal().at(0), A("Fichier LOG : ") + Log());
    EXPECT_EQ(f.ButtonDemarrerService.Handle(), nullptr);
}

TEST_F(TestServiceConsole, LeServiceDemarreLaConsoleCesseSaSurveillance)
{
    TForm1 &f = OuvreEtAttendPremierCycle({EcritDomaines({"127.0.42.5"})});
    ASSERT_NE(f.Surveillance, nullptr);
    // Installed and stopped: nothing changes yet.
    Service(SERVICE_STOPPED);
    f.TimerServiceTimer();
    ASSERT_NE(f.Surveillance, nullptr);
    // Running: the console's own watch ends with its end line, says why, and its window stays.
    Service(SERVICE_RUNNING);
    f.TimerServiceTimer();
    ASSERT_TRUE(PompeJusqua([&f] { return f.Surveillance == nullptr; }, 10000));
    const std::vector<std::string> log = LignesLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(log[log.size() - 2],
                HasSubstr(A("Le service VavovirudEzedivu a démarré : cette console arrête sa propre surveillance.")));
    EXPECT_THAT(log.back(), HasSubstr(A("Fin de la surveillance : ")));
    EXPECT_NE(f.Handle(), nullptr);
    EXPECT_THAT(LignesJournal().back(), StartsWith(A("Le service VavovirudEzedivu surveille les serveurs")));
    // The console's own selection was saved as at a close, as it stood.
    EXPECT_EQ(LitFichier(Selection()), "127.0.42.5\r\n");
}

TEST_F(TestServiceConsole, LeServiceDemarrePendantUnCycleLaFenetreReste)
{
    TOptionsPointService options;
    options.Muet = true;
    TPointService muet;
    ASSERT_EQ(muet.Demarre("127.0.42.6", 5010, options), 0u);
    TForm1 &f = Ouvre({EcritDomaines({"127.0.42.6", "127.0.42.7"})}, 0);
    f.Surveillance->TimerDog.Arrete();
    // The service starts while the first cycle waits for the silent server's reply: the console hears of it from a
    // tick its wait dispatches. Then the user closes the window, 8 s later.
    const HWND h = f.Handle();
    std::thread service([h, &muet] {
        for (int i = 0; i < 2000 && muet.NombreDemandes() == 0; ++i)
            ::Sleep(10);
        ServiceLance = true;
        ::PostMessageA(h, WM_TIMER, TForm1::IdTimerService, 0);
    });
    std::thread garde([h] {
        ::Sleep(8000);
        ::PostMessageA(h, WM_CLOSE, 0, 0);
    });
    const DWORD debut = ::GetTickCount();
    TUiApplication boucle;
    (void)boucle.Execute();
    const DWORD duree = ::GetTickCount() - debut;
    service.join();
    garde.join();
    EXPECT_GT(muet.NombreDemandes(), 0u);
    // The loop ended with the close 8 s later, not with the cycle's stop.
    EXPECT_GE(duree, 7900u);
    EXPECT_EQ(f.Handle(), nullptr);
    const std::string log = LitFichier(Log());
    EXPECT_THAT(log, HasSubstr(A("a démarré : cette console arrête sa propre surveillance.")));
    EXPECT_EQ(log.find("127.0.42.7"), std::string::npos) << "nothing recorded after the stop";
    size_t fins = 0;
    for (size_t i = log.find(A("Fin de la surveillance")); i != std::string::npos;
         i = log.find(A("Fin de la surveillance"), i + 1))
        ++fins;
    EXPECT_EQ(fins, 1u);
}
} // namespace
