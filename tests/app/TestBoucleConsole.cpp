// The console run by the program's own message loop, as users run it, with peers that flood it: every other server
// is still asked at every cycle, the window answers, and a close ends it.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Possede.h"
#include "demo/PointService.h"
#include "platform/ClientSocketWinsock.h"
#include "platform/UiApplication.h"
#include "protocol/GetInfoServeur.h"
#include "tests/FileInondee.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// A foreign program on port 5010: it takes every connection, reads the request and answers with bytes that never
// make a message, without end, until the connection goes.
class TInondeur
{
  public:
    explicit TInondeur(const char *adresse)
    {
        sockaddr_in locale{};
        locale.sin_family = AF_INET;
        locale.sin_port = ::htons(5010);
        ::inet_pton(AF_INET, adresse, &locale.sin_addr);
        Ecoute.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        if (::bind(Ecoute.get(), reinterpret_cast<const sockaddr *>(&locale), sizeof locale) != 0 ||
            ::listen(Ecoute.get(), 8) != 0)
            Ecoute.reset();
        Accueil = std::thread([this] { Accueille(); });
    }
    ~TInondeur()
    {
        Arreter = true;
        Accueil.join();
        for (std::thread &t : Flots)
            t.join();
    }
    [[nodiscard]] bool Pret() const { return Ecoute.valide(); }
    std::atomic<uint32_t> Connexions{0};
    std::atomic<uint64_t> Envoyes{0};

  private:
    void Accueille()
    {
        while (!Arreter && Ecoute) {
            fd_set l;
            FD_ZERO(&l);
            FD_SET(Ecoute.get(), &l);
            timeval t{0, 10000};
            if (::select(0, &l, nullptr, nullptr, &t) != 1)
                continue;
            const SOCKET s = ::accept(Ecoute.get(), nullptr, nullptr);
            if (s == INVALID_SOCKET)
                continue;
            ++Connexions;
            Flots.emplace_back([this, s] { Inonde(s); });
        }
    }
    void Inonde(SOCKET s)
    {
        const TSocket connexion(s);
        char demande[24];
        for (int lus = 0; lus < 24 && !Arreter;) {
            const int n = ::recv(s, demande + lus, 24 - lus, 0);
            if (n <= 0)
                return;
            lus += n;
        }
        const DWORD delai = 200;
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&delai), sizeof delai);
        const std::string dechets(64 * 1024, '\xAB');
        while (!Arreter) {
            const int n = ::send(s, dechets.data(), static_cast<int>(dechets.size()), 0);
            if (n > 0)
                Envoyes += static_cast<uint64_t>(n);
            else if (::WSAGetLastError() != WSAETIMEDOUT)
                return;
        }
    }

    TUsageWinsock Winsock;
    TSocket Ecoute;
    std::atomic<bool> Arreter{false};
    std::thread Accueil;
    std::vector<std::thread> Flots; // touched by the welcoming thread only, then joined
};

class TestBoucleConsole : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        PeriodeAvant = TSurveillance::PeriodeCycleMs;
        // Three cycles in a few seconds.
        TSurveillance::PeriodeCycleMs = 1000;
    }
    void TearDown() override
    {
        TSurveillance::PeriodeCycleMs = PeriodeAvant;
        TFixtureFenetre::TearDown();
    }
    UINT PeriodeAvant = 0;
};
} // namespace

TEST_F(TestBoucleConsole, DesPairsQuiInondentNArretentNiLaSurveillanceNiLaFenetre)
{
    for (const char *simultanes : {"/simultanes:1", "/simultanes:4"}) {
        SCOPED_TRACE(simultanes);
        // One sends what is no message without end; the other answers, then sends the same answer again and again,
        // unasked. Two servers answer as they should.
        TInondeur dechets("127.0.3.41");
        ASSERT_TRUE(dechets.Pret());
        TOptionsPointService bavardage;
        bavardage.ReponsesEnTrop = 1000000;
        TPointService bavard, premier, second;
        ASSERT_EQ(bavard.Demarre("127.0.3.42", 5010, bavardage), 0u);
        ASSERT_EQ(premier.Demarre("127.0.3.43", 5010, {}), 0u);
        ASSERT_EQ(second.Demarre("127.0.3.44", 5010, {}), 0u);
        TForm1 &f = Ouvre({simultanes, EcritDomaines({"127.0.3.41", "127.0.3.42", "127.0.3.43", "127.0.3.44"})}, 0);
        const HWND fenetre = f.Handle();

        // While the peers pour bytes in, the window answers; once the last server has been asked in three cycles,
        // the window is closed as the notification-area menu closes it.
        std::atomic<int> sansReponse{0};
        std::atomic<int> reponses{0};
        std::thread guet([&] {
            const DWORD debut = ::GetTickCount();
            while (second.NombreDemandes() < 3 && ::GetTickCount() - debut < 60000) {
                DWORD_PTR r = 0;
                if (::SendMessageTimeoutA(fenetre, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) != 0)
                    ++reponses;
                else
                    ++sansReponse;
                ::Sleep(50);
            }
            ::PostMessageA(fenetre, WM_CLOSE, 0, 0);
        });
        int sortie = -1;
        {
            const TGardeCycle garde(90000, "la boucle du programme face aux flots");
            sortie = TUiApplication().Execute();
        }
        guet.join();
        EXPECT_EQ(sortie, 0);
        EXPECT_EQ(f.Handle(), nullptr);
        EXPECT_GE(premier.NombreDemandes(), 3u);
        EXPECT_GE(second.NombreDemandes(), 3u);
        // Each flooding peer was asked again at every cycle, on a connection of its own.
        EXPECT_GE(dechets.Connexions, 3u);
        EXPECT_GE(bavard.NombreConnexions(), 3u);
        EXPECT_GT(dechets.Envoyes, 0u);
        EXPECT_GT(reponses, 0);
        EXPECT_EQ(sansReponse, 0);
        OublieQuitter();
        ::DeleteFileA(Log().c_str());
    }
}

TEST_F(TestBoucleConsole, UneFileQuiNeSeVideJamaisNeRetientPasLesEvenementsDesRequetes)
{
    // When the cycle starts, 8000 messages of another window of the thread are queued, 2 ms each: 16 s of them, and
    // each one handled posts another. The server's events land behind them. The server gives up a connection on which
    // no request came within 8 s, as a busy service does; it still gets its request and answers: while the queue
    // stays full, each query in flight has its own events handled now and then, not only once its deadline has passed.
    TOptionsPointService patient;
    patient.PatienceMs = 8000;
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.3.45", 5010, patient), 0u);
    TForm1 &f = Ouvre({"/simultanes:2", EcritDomaines({"127.0.3.45"})}, 0);
    f.Surveillance->TimerDog.Arrete();
    {
        TFileInondee flot(8000, 2);
        const TGardeCycle garde(90000, "le premier cycle derrière la file pleine");
        EXPECT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 60000));
        flot.Arrete();
    }
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
    EXPECT_TRUE(LignesCycle().empty()) << ::testing::PrintToString(LignesCycle());
    EXPECT_EQ(pair.NombreDemandes(), 1u);
}
