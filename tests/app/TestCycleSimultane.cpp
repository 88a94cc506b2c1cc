// The watch cycle that asks several servers at once (/simultanes:N): the same rows and journal as the cycle that
// asks them in turn, in row order whatever order the replies come in; a slow name holds no other row; closing ends
// every query at once; a busy restart thread; memory that follows what peers send, not what they announce.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/FichierHistorique.h"
#include "protocol/Entete.h"
#include "protocol/GetIP.h"
#include "protocol/GetInfoServeur.h"
#include "protocol/ResolutionAsynchrone.h"
#include "recovery/ThreadRedemarrer.h"

#include <psapi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Counts the updates of the journal pane's text.
int MisesAJourJournal = 0;
WNDPROC ProcedureJournal = nullptr;
LRESULT CALLBACK EspionJournal(HWND h, UINT message, WPARAM w, LPARAM l)
{
    if (message == EM_REPLACESEL || message == WM_SETTEXT)
        ++MisesAJourJournal;
    return ::CallWindowProcA(ProcedureJournal, h, message, w, l);
}

// A name service that answers the "rapide" names at once and holds "lent.test" until the test lets it go. The
// event is never closed: a resolving thread may still wait on it after its test has ended.
HANDLE LibereLent()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
uint32_t ResolveurTest(const std::string &nom, std::string &adresse)
{
    if (nom == "lent.test") {
        ::WaitForSingleObject(LibereLent(), 30000);
        return WSAHOST_NOT_FOUND;
    }
    if (nom == "rapide-1.test") {
        adresse = "127.0.5.21";
        return 0;
    }
    if (nom == "trou.test" || nom == "trou-lent.test") {
        ::Sleep(nom == "trou.test" ? 300 : 6000);
        adresse = "127.0.5.90";
        return 0;
    }
    if (nom == "rapide-2.test") {
        adresse = "127.0.5.22";
        return 0;
    }
    return WSAHOST_NOT_FOUND;
}

// A restart procedure that stays busy until the test lets it go.
HANDLE LibereRedemarrage()
{
    static const HANDLE evenement = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return evenement;
}
uint32_t RedemarrageTest(const std::optional<std::string> &)
{
    ::WaitForSingleObject(LibereRedemarrage(), 60000);
    return 0;
}

class TestCycleSimultane : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        FigeHorloge(DateHeureLocale());
        ::ResetEvent(LibereLent());
        ::ResetEvent(LibereRedemarrage());
        const std::lock_guard<TVerrouStations> garde(VerrouStations);
        Stations.clear();
    }
    void TearDown() override
    {
        ::SetEvent(LibereLent());
        ::SetEvent(LibereRedemarrage());
        TFixtureFenetre::TearDown();
        RemplaceResolveur(nullptr);
        TResolutionAsynchrone::RemplacePosteur(nullptr);
        TThreadRedemarrer::RemplaceProcedure(nullptr);
    }

    // Every column of every row, with its image.
    std::vector<std::string> Colonnes() const
    {
        std::vector<std::string> c;
        const TUiListView &l = Form->ListViewServeurs;
        for (int ligne = 0; ligne < l.NombreLignes(); ++ligne) {
            c.push_back(std::to_string(l.Image(ligne)));
            for (int colonne = 0; colonne <= TForm1::ColonneDureeErreur; ++colonne)
                c.push_back(l.Texte(ligne, colonne));
        }
        return c;
    }
};

TEST_F(TestCycleSimultane, ResultatsEnOrdreDesLignesCommeUnParUn)
{
    // Replies come back in another order than the rows: refused at once, then the delays, the silent server last.
    struct TPair
    {
        const char *Adresse;
        uint32_t Retard;
        bool Muet, AvecLigneD;
        int32_t Commande, Param1;
    };
    const TPair pairs[] = {
        {"127.0.5.1", 900, false, true, 18586, 0}, // answers, slowest of the answering ones
        {"127.0.5.3", 0, true, true, 18586, 0},    // accepts and never answers: 1460 after 15 s
        {"127.0.5.4", 300, false, true, 1, 5},     // another command with Param1 5
        {"127.0.5.5", 0, false, false, 18586, 0},  // no "D" line
        {"127.0.5.6", 600, false, true, 18586, 0}, // answers
    };
    std::vector<std::unique_ptr<TPointService>> services;
    for (const TPair &p : pairs) {
        TOptionsPointService options;
        options.Retard = p.Retard;
        options.Muet = p.Muet;
        options.AvecLigneD = p.AvecLigneD;
        options.CommandeReponse = p.Commande;
        options.Param1 = p.Param1;
        services.push_back(std::make_unique<TPointService>());
        ASSERT_EQ(services.back()->Demarre(p.Adresse, 5010, options), 0u);
    }
    // 127.0.5.2: nothing listens.
    const std::string domaines = EcritDomaines(
        {"127.0.5.1", "127.0.5.2", "127.0.5.3", "127.0.5.4", "serveur-inconnu.invalid", "127.0.5.5", "127.0.5.6"});
    TPointService &dernier = *services[4];

    struct TPassage
    {
        std::vector<std::string> Journal, Colonnes;
        bool DernierAvantFinDuMuet = false;
    };
    const auto passe = [&](std::vector<std::string> arguments) {
        TPassage p;
        const uint32_t avant = dernier.NombreDemandes();
        // Is the last row asked while the silent one still waits? Seen from the log file, written in row order.
        std::atomic<bool> vu{false};
        std::thread guet([&] {
            for (int i = 0; i < 4000 && dernier.NombreDemandes() == avant; ++i)
                ::Sleep(10);
            p.DernierAvantFinDuMuet = LitFichier(Log()).find("127.0.5.3    [") == std::string::npos;
            vu = true;
        });
        OuvreEtAttendPremierCycle(std::move(arguments));
        guet.join();
        EXPECT_TRUE(vu);
        p.Journal = LignesCycle();
        p.Colonnes = Colonnes();
        Ferme();
        ::DeleteFileA(Log().c_str());
        return p;
    };
    const TPassage unParUn = passe({domaines});
    const TPassage simultane = passe({"/simultanes:8", domaines});

    EXPECT_FALSE(unParUn.DernierAvantFinDuMuet);
    EXPECT_TRUE(simultane.DernierAvantFinDuMuet);
    EXPECT_EQ(simultane.Journal, unParUn.Journal);
    EXPECT_EQ(simultane.Colonnes, unParUn.Colonnes);
    // What both show, row by row.
    ASSERT_EQ(unParUn.Journal.size(), 4u) << ::testing::PrintToString(unParUn.Journal);
    EXPECT_THAT(unParUn.Journal[0], StartsWith("127.0.5.2    ["));
    EXPECT_THAT(unParUn.Journal[0], HasSubstr(A("] Erreur n°10061 : ")));
    EXPECT_THAT(unParUn.Journal[1], StartsWith("127.0.5.3    ["));
    EXPECT_THAT(unParUn.Journal[1], HasSubstr(A("] Erreur n°1460 : ")));
    EXPECT_THAT(unParUn.Journal[2], StartsWith("127.0.5.4    ["));
    EXPECT_THAT(unParUn.Journal[2], HasSubstr(A("] Erreur n°5 : ")));
    EXPECT_THAT(unParUn.Journal[3], StartsWith("serveur-inconnu.invalid    ["));
    EXPECT_EQ(simultane.Colonnes.at(7 * 5 + 2), "(ancien)"); // 127.0.5.5's "Date service"
    EXPECT_EQ(simultane.Colonnes.at(7 * 0 + 2), "01/06/2024 10:15:00");
}

TEST_F(TestCycleSimultane, UnNomLentARetenirNeRetientPasLesAutres)
{
    RemplaceResolveur(&ResolveurTest);
    TPointService un, deux;
    ASSERT_EQ(un.Demarre("127.0.5.21", 5010, {}), 0u);
    ASSERT_EQ(deux.Demarre("127.0.5.22", 5010, {}), 0u);
    // The other rows are asked while the name service still holds the first one's name.
    std::atomic<bool> servisPendantLaResolution{false};
    std::thread guet([&] {
        for (int i = 0; i < 1000 && (un.NombreDemandes() == 0 || deux.NombreDemandes() == 0); ++i)
            ::Sleep(10);
        servisPendantLaResolution = un.NombreDemandes() == 1 && deux.NombreDemandes() == 1;
        ::SetEvent(LibereLent());
    });
    TForm1 &f =
        OuvreEtAttendPremierCycle({"/simultanes:3", EcritDomaines({"lent.test", "rapide-1.test", "rapide-2.test"})});
    guet.join();
    EXPECT_TRUE(servisPendantLaResolution);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Image(2), TForm1::ImageOk);
    EXPECT_THAT(LignesCycle(), ElementsAre(StartsWith("lent.test    [")));
}

TEST_F(TestCycleSimultane, ConnexionQuiNAboutitPasApresUnNomResoluPlusTard)
{
    // A listener whose backlog is full: a new connection to it neither completes nor fails for minutes. Its name
    // comes back from the name service after the cycle has started waiting: the connection still has its own 10 s
    // from then on, however long the name took.
    TSocket ecoute(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = ::htons(5010);
    a.sin_addr.s_addr = ::inet_addr("127.0.5.90");
    ASSERT_EQ(::bind(ecoute.get(), reinterpret_cast<const sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(ecoute.get(), 1), 0);
    std::vector<TSocket> remplissage;
    for (int i = 0; i < 8; ++i) {
        remplissage.emplace_back(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        u_long nonBloquant = 1;
        ::ioctlsocket(remplissage.back().get(), FIONBIO, &nonBloquant);
        (void)::connect(remplissage.back().get(), reinterpret_cast<const sockaddr *>(&a), sizeof a);
    }
    RemplaceResolveur(&ResolveurTest);
    const struct
    {
        const char *Nom;
        uint32_t Resolution; // ms the name service takes
    } cas[] = {{"trou.test", 300}, {"trou-lent.test", 6000}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        const DWORD debut = ::GetTickCount();
        TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:2", EcritDomaines({c.Nom})});
        // The name's time, then the connection's whole 10 s, less a step of the clock at each of four readings.
        EXPECT_GE(::GetTickCount() - debut, c.Resolution + 10000u - 64u);
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
        EXPECT_THAT(LignesCycle(), ElementsAre(HasSubstr(A("] Erreur n°1460 : "))));
        Ferme();
        ::DeleteFileA(Log().c_str());
        ::DeleteFileA(Selection().c_str()); // the next case's row checked as well
    }
}

TEST_F(TestCycleSimultane, FermeturePendantNInterrogations)
{
    RemplaceResolveur(&ResolveurTest);
    TOptionsPointService options;
    options.Muet = true;
    TPointService muets[4];
    const char *adresses[] = {"127.0.5.31", "127.0.5.32", "127.0.5.33", "127.0.5.34"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(muets[i].Demarre(adresses[i], 5010, options), 0u);
    TForm1 &f = Ouvre(
        {"/simultanes:5", EcritDomaines({"127.0.5.31", "127.0.5.32", "lent.test", "127.0.5.33", "127.0.5.34"})}, 0);
    const HWND h = f.Handle();
    // Closed as the user would once the four silent servers wait for their replies and one name for the name
    // service.
    std::thread fermeur([&muets, h] {
        for (int i = 0; i < 1000; ++i) {
            uint32_t demandes = 0;
            for (const TPointService &m : muets)
                demandes += m.NombreDemandes();
            if (demandes == 4)
                break;
            ::Sleep(10);
        }
        ::PostMessageA(h, WM_CLOSE, 0, 0);
    });
    // Well before the 15 s of any reply time-out.
    const bool ferme = PompeJusqua([&f] { return f.Handle() == nullptr; }, 10000);
    fermeur.join();
    ASSERT_TRUE(ferme);
    EXPECT_FALSE(CycleEnCours);
    for (const TPointService &m : muets)
        EXPECT_EQ(m.NombreDemandes(), 1u);
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[1], HasSubstr(A("Fin de la surveillance : ")));
    EXPECT_EQ(LitFichier(Selection()), "127.0.5.31\r\n127.0.5.32\r\nlent.test\r\n127.0.5.33\r\n127.0.5.34\r\n");
    // The resolution still pending comes back to a window that is gone: it is dropped.
    ::SetEvent(LibereLent());
    Pompe(200);
}

TEST_F(TestCycleSimultane, ThreadDeRedemarrageOccupePuisJournaliseASaPlace)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    // Around the restarted server, two servers that report an error (5: never a restart code).
    TOptionsPointService erreur;
    erreur.CommandeReponse = 1;
    erreur.Param1 = 5;
    TPointService avant, apres;
    ASSERT_EQ(avant.Demarre("127.0.5.44", 5010, erreur), 0u);
    ASSERT_EQ(apres.Demarre("127.0.5.43", 5010, erreur), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:4", EcritDomaines({"127.0.5.44", "127.0.5.41", "127.0.5.43"})});
    ASSERT_EQ(LignesCycle().size(), 3u);

    // 121 s into the episode: the attempt, and its thread stays busy.
    AvanceHorloge(121);
    f.Surveillance->TimerDogTimer();
    TSurveilleUnServeur *s = f.Surveillant(1);
    ASSERT_NE(s->ThreadRedemarrage, nullptr);
    EXPECT_THAT(LignesCycle().back(), EndsWith(A("] Tente le redémarrage du service")));
    ASSERT_EQ(LignesCycle().size(), 4u);

    // While it works the row is not asked: image 1, its columns as they were, no line.
    const std::vector<std::string> colonnesAvant = {f.ListViewServeurs.Texte(1, TForm1::ColonneDateService),
                                                    f.ListViewServeurs.Texte(1, TForm1::ColonneDureeErreur)};
    const uint32_t demandesAvant = avant.NombreDemandes();
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageEnCours);
    EXPECT_EQ(f.ListViewServeurs.Texte(1, TForm1::ColonneDateService), colonnesAvant[0]);
    EXPECT_EQ(f.ListViewServeurs.Texte(1, TForm1::ColonneDureeErreur), colonnesAvant[1]);
    EXPECT_EQ(LignesCycle().size(), 4u);
    EXPECT_EQ(avant.NombreDemandes(), demandesAvant + 1); // the others were asked

    // The thread ends; the two other servers recover. The next cycle journals all three in row order.
    ::SetEvent(LibereRedemarrage());
    ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 10000));
    avant.Arrete();
    apres.Arrete();
    ASSERT_TRUE(PompeJusqua(
        [&f] {
            return !f.Surveillant(0)->InfoServeur->Client.Active() && !f.Surveillant(2)->InfoServeur->Client.Active();
        },
        10000));
    ASSERT_EQ(avant.Demarre("127.0.5.44", 5010, {}), 0u);
    ASSERT_EQ(apres.Demarre("127.0.5.43", 5010, {}), 0u);
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(s->ThreadRedemarrage, nullptr);
    const std::vector<std::string> lignes = LignesCycle();
    ASSERT_EQ(lignes.size(), 7u) << ::testing::PrintToString(lignes);
    EXPECT_THAT(lignes[4], StartsWith("127.0.5.44    ["));
    EXPECT_THAT(lignes[4], EndsWith("] Service Ok"));
    EXPECT_THAT(lignes[5], StartsWith("127.0.5.41    ["));
    EXPECT_THAT(lignes[5], EndsWith(A("] Service redémarré")));
    EXPECT_THAT(lignes[6], StartsWith("127.0.5.43    ["));
    EXPECT_THAT(lignes[6], EndsWith("] Service Ok"));
    // The restarted server was asked again in that cycle: still refused, the episode goes on.
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageErreur);
}

TEST_F(TestCycleSimultane, MemoireSelonCeQueLesPairsEnvoient)
{
    // 256 queries at once, each answered by a header that announces two 16 MiB payloads and nothing more.
    TOptionsPointService options;
    options.AnnonceSansDonnees = true;
    std::vector<std::unique_ptr<TPointService>> pairs;
    std::vector<std::string> serveurs;
    for (int i = 0; i < 8; ++i) {
        const std::string adresse = "127.0.6." + std::to_string(i + 1);
        pairs.push_back(std::make_unique<TPointService>());
        ASSERT_EQ(pairs.back()->Demarre(adresse, 5010, options), 0u);
        for (int j = 0; j < 32; ++j)
            serveurs.push_back(adresse);
    }
    const auto prive = [] {
        PROCESS_MEMORY_COUNTERS_EX compteurs{};
        compteurs.cb = sizeof compteurs;
        ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&compteurs),
                               sizeof compteurs);
        return static_cast<int64_t>(compteurs.PrivateUsage);
    };
    const int64_t depart = prive();
    std::atomic<int64_t> pendant{0};
    std::atomic<bool> repond{false};
    TForm1 &f = Ouvre({"/simultanes:256", EcritDomaines(serveurs)}, 0);
    const HWND fenetre = f.Handle();
    const HWND bouton = f.ButtonToutCocher.Handle();
    std::thread guet([&] {
        for (int i = 0; i < 2000; ++i) {
            uint32_t demandes = 0;
            for (const auto &p : pairs)
                demandes += p->NombreDemandes();
            if (demandes == 256)
                break;
            ::Sleep(10);
        }
        ::Sleep(500); // the headers reach the client
        pendant = prive();
        // The window answers meanwhile: a message sent to it, and a click, are handled at once.
        DWORD_PTR r = 0;
        repond = ::SendMessageTimeoutA(fenetre, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) != 0 &&
                 ::SendMessageTimeoutA(bouton, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) != 0;
    });
    EXPECT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 40000));
    guet.join();
    EXPECT_TRUE(repond);
    EXPECT_LT(pendant - depart, int64_t{32} * 1024 * 1024) << depart << " " << pendant;
    for (int ligne = 0; ligne < 256; ++ligne)
        EXPECT_EQ(f.Surveillant(ligne)->NbErreurs, 1) << ligne;
    EXPECT_THAT(LignesCycle().at(255), HasSubstr(A("] Erreur n°1460 : ")));
}

TEST_F(TestCycleSimultane, ArgumentsDeLaLigneDeCommande)
{
    // Switches before or after the path, in any letter case.
    TForm1 &f = Ouvre({"/SIMULTANES:12", EcritDomaines({"127.0.5.97", "127.0.5.98"}), "/Redemarrer-Si-Muet"});
    EXPECT_EQ(f.Surveillance->Simultanes, 12u);
    EXPECT_TRUE(f.Surveillance->RedemarrerSiMuet);
    // The switch reaches every row's restart decision.
    EXPECT_TRUE(f.Surveillant(0)->RedemarreSiMuet);
    EXPECT_TRUE(f.Surveillant(1)->RedemarreSiMuet);
    EXPECT_EQ(LignesJournal().at(0), A("Fichier LOG : ") + Log());
    Ferme();

    // Arguments that cannot be taken: one line each in the pane, the defaults kept, nothing in the log file.
    ::DeleteFileA(Log().c_str());
    TForm1 &g = Ouvre({EcritDomaines({"127.0.5.97"}), "/simultanes:1025", "/autre"});
    EXPECT_EQ(g.Surveillance->Simultanes, 1u);
    EXPECT_FALSE(g.Surveillance->RedemarrerSiMuet);
    EXPECT_FALSE(g.Surveillant(0)->RedemarreSiMuet);
    const std::vector<std::string> lignes = LignesJournal();
    ASSERT_GE(lignes.size(), 3u);
    EXPECT_EQ(lignes[0], A("Argument \"/simultanes:1025\" ignoré : le nombre de serveurs interrogés à la fois va de 1 "
                           "à 1024 ; la valeur 1 est gardée."));
    EXPECT_EQ(lignes[1], A("Argument \"/autre\" inconnu : ignoré, les réglages par défaut sont gardés."));
    EXPECT_EQ(lignes[2], A("Fichier LOG : ") + Log());
    EXPECT_THAT(LignesLog(), ElementsAre(HasSubstr(A("Début de la surveillance : ")), HasSubstr("127.0.5.97    [")));
}
} // namespace

TEST_F(TestCycleSimultane, CocheEtInterrupteurLusQuandLeResultatEstEnregistre)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    // The first row answers after 1.5 s; the two refused rows behind it end at once and wait to be recorded.
    TOptionsPointService lent;
    lent.Retard = 1500;
    TPointService premier;
    ASSERT_EQ(premier.Demarre("127.0.5.51", 5010, lent), 0u);
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:3", EcritDomaines({"127.0.5.51", "127.0.5.52", "127.0.5.53"})});
    // Both refused rows are in an episode (10061, a restart code), which 121 s later calls for an attempt.
    ASSERT_EQ(LignesCycle().size(), 2u);
    AvanceHorloge(121);
    const std::vector<std::string> colonnesAvant = Colonnes();

    // Once the first row is asked again, the user unticks the switch and unchecks the third row.
    const HWND interrupteur = f.CheckBoxRedemarrer.Handle();
    const HWND liste = f.ListViewServeurs.Handle();
    const uint32_t demandes = premier.NombreDemandes();
    std::atomic<bool> cliques{false};
    std::thread utilisateur([&] {
        for (int i = 0; i < 1000 && premier.NombreDemandes() == demandes; ++i)
            ::Sleep(10);
        DWORD_PTR r = 0;
        ::SendMessageTimeoutA(interrupteur, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
        LVITEMA etat{};
        etat.stateMask = LVIS_STATEIMAGEMASK;
        etat.state = INDEXTOSTATEIMAGEMASK(1); // unchecked
        ::SendMessageTimeoutA(liste, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&etat), SMTO_ABORTIFHUNG, 5000, &r);
        cliques = true;
    });
    f.Surveillance->TimerDogTimer();
    utilisateur.join();
    ASSERT_TRUE(cliques);
    EXPECT_EQ(premier.NombreDemandes(), demandes + 1);
    EXPECT_FALSE(RedemarrageActif);

    // No attempt with the switch off, and the unchecked row recorded as an unchecked row is.
    EXPECT_EQ(f.Surveillant(1)->ThreadRedemarrage, nullptr);
    EXPECT_EQ(f.Surveillant(2)->ThreadRedemarrage, nullptr);
    EXPECT_EQ(LignesCycle().size(), 2u) << ::testing::PrintToString(LignesCycle());
    EXPECT_EQ(f.ListViewServeurs.Image(2), TForm1::ImageNonCoche);
    const std::vector<std::string> colonnesApres = Colonnes();
    const std::vector<std::string> troisiemeAvant(colonnesAvant.begin() + 14 + 1, colonnesAvant.end());
    const std::vector<std::string> troisiemeApres(colonnesApres.begin() + 14 + 1, colonnesApres.end());
    EXPECT_EQ(troisiemeApres, troisiemeAvant);
    EXPECT_EQ(f.Surveillant(2)->NbErreurs, 1);
}

TEST_F(TestCycleSimultane, NomDontLaResolutionNeRevientJamais11002Apres10sJamaisRedemarre)
{
    RemplaceResolveur(&ResolveurTest);
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    // A name service that does not answer for longer than the test, and whose outcome would be refused by the queue
    // anyway, as when it is full.
    TResolutionAsynchrone::RemplacePosteur([](HWND, std::function<void()>) noexcept { return false; });
    const DWORD debut = ::GetTickCount();
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:2", "/redemarrer-si-muet", EcritDomaines({"lent.test"})});
    // The resolution's time-out, less one step of the clock at each reading.
    EXPECT_GE(::GetTickCount() - debut, 10000u - 32u);
    EXPECT_FALSE(CycleEnCours);
    EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageErreur);
    // A name service too slow to answer is not a silent service: not 1460, which this switch restarts.
    EXPECT_THAT(LignesCycle(), ElementsAre(HasSubstr(A("] Erreur n°11002 : "))));
    // Long into the outage of the name service: no restart is ever tried.
    AvanceHorloge(121);
    Cycle();
    EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage, nullptr);
    EXPECT_EQ(LignesCycle().size(), 1u) << ::testing::PrintToString(LignesCycle());
}

TEST_F(TestCycleSimultane, PasPlusDeNEnVolEtUnServeurMuetFinitApresLeDelaiDeReponse)
{
    struct TCas
    {
        const char *Simultanes;
        bool AvecAutres; // two more rows behind the silent one: a silent one and one that answers
    };
    for (const TCas cas : {TCas{"/simultanes:1", false}, TCas{"/simultanes:2", true}}) {
        SCOPED_TRACE(cas.Simultanes);
        TOptionsPointService muet;
        muet.Muet = true;
        TPointService premier, second, repond;
        ASSERT_EQ(premier.Demarre("127.0.5.61", 5010, muet), 0u);
        ASSERT_EQ(second.Demarre("127.0.5.62", 5010, muet), 0u);
        ASSERT_EQ(repond.Demarre("127.0.5.63", 5010, {}), 0u);
        std::vector<std::string> serveurs = {"127.0.5.61"};
        if (cas.AvecAutres)
            serveurs.insert(serveurs.end(), {"127.0.5.62", "127.0.5.63"});
        // Seen from another thread while the cycle runs: when the silent server had the request, whether the third
        // row was left unasked while both silent ones waited, and when the silent server's line came.
        std::atomic<bool> attendu{false}, troisiemeAttend{true};
        std::atomic<DWORD> ecoule{0};
        const std::string log = Log();
        std::thread guet([&] {
            for (int i = 0;
                 i < 1000 && (premier.NombreDemandes() == 0 || (cas.AvecAutres && second.NombreDemandes() == 0)); ++i)
                ::Sleep(10);
            const DWORD demande = ::GetTickCount();
            attendu = premier.NombreDemandes() == 1;
            ::Sleep(1000);
            troisiemeAttend = repond.NombreDemandes() == 0;
            for (int i = 0; i < 4000 && LitFichier(log).find("127.0.5.61    [") == std::string::npos; ++i)
                ::Sleep(10);
            ecoule = ::GetTickCount() - demande;
        });
        OuvreEtAttendPremierCycle({cas.Simultanes, EcritDomaines(serveurs)});
        guet.join();
        EXPECT_TRUE(attendu);
        EXPECT_TRUE(troisiemeAttend);
        // 15 s from the request on: not the 10 s of the connection. The request is seen a little after it was
        // sent, and the clock moves in steps.
        EXPECT_GE(ecoule.load(), 14500u);
        EXPECT_THAT(LignesCycle().at(0), HasSubstr(A("] Erreur n°1460 : ")));
        if (cas.AvecAutres) {
            EXPECT_EQ(repond.NombreDemandes(), 1u);
        }
        Ferme();
        ::DeleteFileA(log.c_str());
        ::DeleteFileA(Selection().c_str()); // every row checked again for the next case
    }
}

namespace {
// Stands in for the list while thousands of results are recorded: at the tenth row recorded in error, the user
// closes the window (from another thread, as a sent message, which the window takes at its very next look at its
// queue, whatever else is queued); that row's recording lasts until the close waits in this thread's queue, and
// longer than the window's service period, so that the close is handled before the next result by construction,
// whatever the machine's speed.
int LignesEnErreur = 0;
HANDLE FermeMaintenant = nullptr;
bool FermetureEnFile = false;
WNDPROC ProcedureListe = nullptr;
// More than the cycle's service period (50 ms), with a step of the clock at each end.
constexpr DWORD DureeEnregistrementMs = 100;
LRESULT CALLBACK EspionListe(HWND h, UINT message, WPARAM w, LPARAM l)
{
    if (message == LVM_SETITEMA && FermeMaintenant) {
        const auto *item = reinterpret_cast<const LVITEMA *>(l);
        if ((item->mask & LVIF_IMAGE) != 0 && item->iImage == TForm1::ImageErreur && ++LignesEnErreur == 10) {
            const DWORD debut = ::GetTickCount();
            ::SetEvent(FermeMaintenant);
            // The close, sent by the other thread, waits for this thread: seen in its queue, not handled (nothing is
            // dispatched here).
            for (int i = 0; i < 2000 && !FermetureEnFile; ++i) {
                FermetureEnFile = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
                if (!FermetureEnFile)
                    ::Sleep(10);
            }
            while (::GetTickCount() - debut < DureeEnregistrementMs)
                ::Sleep(10);
        }
    }
    return ::CallWindowProcA(ProcedureListe, h, message, w, l);
}
} // namespace

TEST_F(TestCycleSimultane, FermetureServieAuMilieuDeMilliersDeResultats)
{
    // The first row answers after 3 s; behind it 3000 rows refused at once wait to be recorded, all together.
    TOptionsPointService lent;
    lent.Retard = 3000;
    TPointService premier;
    ASSERT_EQ(premier.Demarre("127.0.5.71", 5010, lent), 0u);
    std::vector<std::string> serveurs = {"127.0.5.71"};
    serveurs.resize(3001, "127.0.5.72");
    TForm1 &f = Ouvre({"/simultanes:1024", EcritDomaines(serveurs)}, 0);
    LignesEnErreur = 0;
    FermetureEnFile = false;
    const THandle maintenant(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    FermeMaintenant = maintenant.get();
    const HWND fenetre = f.Handle();
    std::thread utilisateur([fenetre, &maintenant] {
        if (::WaitForSingleObject(maintenant.get(), 60000) != WAIT_OBJECT_0)
            return;
        DWORD_PTR r = 0;
        ::SendMessageTimeoutA(fenetre, WM_CLOSE, 0, 0, SMTO_NORMAL, 30000, &r);
    });
    ProcedureListe = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(f.ListViewServeurs.Handle(), GWLP_WNDPROC,
                                                                   reinterpret_cast<LONG_PTR>(&EspionListe)));
    const TGardeCycle garde(120000, "le cycle de 3001 lignes");
    const bool ferme = PompeJusqua([&f] { return f.Handle() == nullptr; }, 60000);
    ::SetEvent(maintenant.get()); // the user thread ends even if the tenth error never came
    utilisateur.join();
    FermeMaintenant = nullptr;
    ASSERT_TRUE(ferme);
    EXPECT_TRUE(FermetureEnFile);
    // The close came between two results: the rows after it were never recorded.
    const std::vector<std::string> log = LignesLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_THAT(log.back(), HasSubstr(A("Fin de la surveillance : ")));
    EXPECT_EQ(LignesEnErreur, 10);
    EXPECT_EQ(log.size(), 2u + 10u) << log.size();
}

TEST_F(TestCycleSimultane, LignesJournaliseesEnsembleArriventEnsembleEtDansLOrdre)
{
    // 60 rows refused at once: 60 lines journaled within a few moments of each other.
    std::vector<std::string> serveurs;
    for (int i = 0; i < 60; ++i)
        serveurs.push_back("127.0.5." + std::to_string(100 + i));
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:64", EcritDomaines(serveurs)});
    MisesAJourJournal = 0;
    ProcedureJournal = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(f.Memo1.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EspionJournal)));
    // Their episodes go on: one more cycle, 121 s later, journals an attempt for each, all together.
    RedemarrageActif = true;
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    AvanceHorloge(121);
    const DWORD debut = ::GetTickCount();
    f.Surveillance->TimerDogTimer();
    const DWORD ecoule = ::GetTickCount() - debut;
    ::SetWindowLongPtrA(f.Memo1.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProcedureJournal));
    // One update at most every 100 ms, and the last one at the end of the cycle, not one per line.
    EXPECT_LE(MisesAJourJournal, static_cast<int>(ecoule / 100 + 2)) << ecoule;
    const std::vector<std::string> pane = LignesCycle();
    ASSERT_EQ(pane.size(), 120u);
    // Row order, and the log file has the same lines, in the same order, after its dates.
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 121u);
    for (size_t i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        const std::string &serveur = serveurs[i % 60];
        EXPECT_THAT(pane[i], StartsWith(serveur + "    ["));
        EXPECT_THAT(pane[i], EndsWith(i < 60 ? A(" : Connexion refusée") : A("] Tente le redémarrage du service")));
        EXPECT_THAT(log[i + 1], EndsWith(" " + pane[i]));
    }
    ::SetEvent(LibereRedemarrage());
}

namespace {
// A peer of our own on one address: accepts one connection, reads the first request, then does what the test needs
// from its own thread until stopped.
class TPairScripte
{
  public:
    TPairScripte() = default;
    ~TPairScripte() { Arrete(); }
    TPairScripte(const TPairScripte &) = delete;
    TPairScripte &operator=(const TPairScripte &) = delete;

    // conduite: what it does once the request is in, on the connected socket; it returns when asked to stop.
    bool Demarre(const char *adresse, std::function<void(SOCKET, const std::atomic<bool> &arreter)> conduite)
    {
        Ecoute.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = ::htons(5010);
        a.sin_addr.s_addr = ::inet_addr(adresse);
        if (!Ecoute || ::bind(Ecoute.get(), reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(Ecoute.get(), 4) != 0)
            return false;
        Fil = std::thread([this, conduite = std::move(conduite)] {
            TSocket connexion;
            while (!Arreter && !connexion) {
                fd_set lecture;
                FD_ZERO(&lecture);
                FD_SET(Ecoute.get(), &lecture);
                timeval attente{0, 50000};
                if (::select(0, &lecture, nullptr, nullptr, &attente) == 1)
                    connexion.reset(::accept(Ecoute.get(), nullptr, nullptr));
            }
            char requete[sizeof(TEntete)];
            int lus = 0;
            while (!Arreter && connexion && lus < static_cast<int>(sizeof requete)) {
                const int n = ::recv(connexion.get(), requete + lus, static_cast<int>(sizeof requete) - lus, 0);
                if (n <= 0)
                    return;
                lus += n;
            }
            if (!Arreter && connexion) {
                Demandes = 1;
                // Sends give up now and then, so that a stop request is seen.
                const DWORD delai = 200;
                ::setsockopt(connexion.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&delai),
                             sizeof delai);
                conduite(connexion.get(), Arreter);
            }
            while (!Arreter)
                ::Sleep(20);
        });
        return true;
    }
    void Arrete()
    {
        Arreter = true;
        if (Fil.joinable())
            Fil.join();
        Ecoute.reset();
    }
    std::atomic<uint32_t> Demandes{0};

  private:
    TUsageWinsock Winsock;
    TSocket Ecoute;
    std::thread Fil;
    std::atomic<bool> Arreter{false};
};

// An answer to the information request, with this service date.
bool EnvoieReponse(SOCKET s, const std::string &date)
{
    TOptionsPointService options;
    options.DateService = date;
    const std::string texte = TexteReponse(options);
    TEntete entete;
    entete.Magique = MagiqueEntete;
    entete.Commande = Commande::ReponseInfo;
    entete.Longueur1 = static_cast<int32_t>(texte.size());
    const std::string octets = std::string(reinterpret_cast<const char *>(&entete), sizeof entete) + texte;
    return ::send(s, octets.data(), static_cast<int>(octets.size()), 0) == static_cast<int>(octets.size());
}
} // namespace

TEST_F(TestCycleSimultane, LigneDecocheePendantSaRequeteNiColonneNiLigneNiRedemarrage)
{
    TThreadRedemarrer::RemplaceProcedure(&RedemarrageTest);
    // An error report with a restart code, 3 s after each request: the row is in an episode that calls for an
    // attempt at its next failure.
    TOptionsPointService options;
    options.Retard = 3000;
    options.CommandeReponse = 1;
    options.Param1 = 10061;
    for (const char *simultanes : {"/simultanes:1", "/simultanes:2"}) {
        SCOPED_TRACE(simultanes);
        TPointService point;
        ASSERT_EQ(point.Demarre("127.0.5.81", 5010, options), 0u);
        TForm1 &f = OuvreEtAttendPremierCycle({simultanes, EcritDomaines({"127.0.5.81"})});
        ASSERT_EQ(LignesCycle().size(), 1u);
        AvanceHorloge(121);
        const std::vector<std::string> avant = Colonnes();

        // Once the row is asked again, the administrator unchecks it, while its query waits for the answer.
        const HWND liste = f.ListViewServeurs.Handle();
        const uint32_t demandes = point.NombreDemandes();
        std::atomic<bool> decochee{false};
        std::thread administrateur([&] {
            for (int i = 0; i < 1000 && point.NombreDemandes() == demandes; ++i)
                ::Sleep(10);
            LVITEMA etat{};
            etat.stateMask = LVIS_STATEIMAGEMASK;
            etat.state = INDEXTOSTATEIMAGEMASK(1); // unchecked
            DWORD_PTR r = 0;
            decochee = ::SendMessageTimeoutA(liste, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&etat),
                                             SMTO_ABORTIFHUNG, 5000, &r) != 0;
        });
        Cycle();
        administrateur.join();
        ASSERT_TRUE(decochee);
        EXPECT_EQ(point.NombreDemandes(), demandes + 1);
        // The answer came for a server that is no longer monitored: no restart, no line, its columns as they were.
        EXPECT_EQ(f.Surveillant(0)->ThreadRedemarrage, nullptr);
        EXPECT_EQ(LignesCycle().size(), 1u) << ::testing::PrintToString(LignesCycle());
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageNonCoche);
        const std::vector<std::string> apres = Colonnes();
        EXPECT_EQ(std::vector<std::string>(apres.begin() + 1, apres.end()),
                  std::vector<std::string>(avant.begin() + 1, avant.end()));
        Ferme();
        ::DeleteFileA(Log().c_str());
        ::DeleteFileA(Selection().c_str()); // checked again for the next case
    }
}

TEST_F(TestCycleSimultane, DateDuServicePriseQuandLaRequeteFinit)
{
    // The second row answers at once, then, unasked, sends another answer with another date on the connection kept
    // open; its result is recorded only after the first row's, which answers 1.5 s later.
    TOptionsPointService lent;
    lent.Retard = 1500;
    TPointService premier;
    ASSERT_EQ(premier.Demarre("127.0.5.82", 5010, lent), 0u);
    TPairScripte bavard;
    std::atomic<bool> envoyees{false};
    ASSERT_TRUE(bavard.Demarre("127.0.5.83", [&envoyees](SOCKET s, const std::atomic<bool> &) {
        if (EnvoieReponse(s, "02/03/2026 04:05:06")) {
            ::Sleep(300);
            envoyees = EnvoieReponse(s, "09/09/2099 09:09:09");
        }
    }));
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:2", EcritDomaines({"127.0.5.82", "127.0.5.83"})});
    EXPECT_TRUE(envoyees);
    EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Texte(1, TForm1::ColonneDateService), "02/03/2026 04:05:06");
}

TEST_F(TestCycleSimultane, UnPairQuiEnvoieSansFinNeRetientNiLaFenetreNiLesDelais)
{
    // A foreign program on port 5010: once asked, it sends bytes that never make a message, without end. Were its
    // connection kept, its read events would never stop coming.
    for (const char *simultanes : {"/simultanes:1", "/simultanes:2"}) {
        SCOPED_TRACE(simultanes);
        std::atomic<uint64_t> envoyes{0};
        TPairScripte flot;
        ASSERT_TRUE(flot.Demarre("127.0.5.85", [&envoyes](SOCKET s, const std::atomic<bool> &arreter) {
            const std::string dechets(64 * 1024, '\xAB');
            while (!arreter) {
                const int n = ::send(s, dechets.data(), static_cast<int>(dechets.size()), 0);
                if (n > 0)
                    envoyes += static_cast<uint64_t>(n);
                else if (::WSAGetLastError() != WSAETIMEDOUT)
                    return;
            }
        }));
        TOptionsPointService muet;
        muet.Muet = true;
        TPointService silencieux, repond;
        ASSERT_EQ(silencieux.Demarre("127.0.5.86", 5010, muet), 0u);
        ASSERT_EQ(repond.Demarre("127.0.5.87", 5010, {}), 0u);
        const std::string domaines = EcritDomaines({"127.0.5.85", "127.0.5.86", "127.0.5.87"});
        // While the bytes pour in, the window answers.
        std::atomic<bool> servie{false};
        TForm1 &f = Ouvre({simultanes, domaines}, 0);
        f.Surveillance->TimerDog.Arrete();
        const HWND fenetre = f.Handle();
        std::thread guet([&] {
            for (int i = 0; i < 2000 && envoyes == 0; ++i)
                ::Sleep(10);
            DWORD_PTR r = 0;
            servie = envoyes > 0 && ::SendMessageTimeoutA(fenetre, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) != 0;
        });
        {
            const TGardeCycle garde(90000, "le cycle face au flot");
            EXPECT_TRUE(PompeJusqua([&f] { return !f.StatusBar1.Texte(2).empty() && !CycleEnCours; }, 60000));
        }
        guet.join();
        EXPECT_TRUE(servie);
        // The flooding server failed as a silent one does, and the rows after it were asked.
        EXPECT_THAT(LignesCycle(), ElementsAre(AllOf(StartsWith("127.0.5.85    ["), HasSubstr(A("] Erreur n°1460 : "))),
                                               AllOf(StartsWith("127.0.5.86    ["), HasSubstr(A("] Erreur n°1460 : ")))));
        EXPECT_EQ(f.ListViewServeurs.Image(2), TForm1::ImageOk);
        EXPECT_EQ(repond.NombreDemandes(), 1u);
        // Its first bytes broke the protocol: its connection went with them, and the flood with it.
        EXPECT_FALSE(f.Surveillant(0)->InfoServeur->Client.Active());
        flot.Arrete();
        // Closed by a sent message: under Wine, the read events the flood has queued pass before posted messages
        // for a long while after it stops, and a posted close would wait behind them.
        const HWND h = f.Handle();
        std::thread fermeur([h] {
            DWORD_PTR r = 0;
            ::SendMessageTimeoutA(h, WM_CLOSE, 0, 0, SMTO_NORMAL, 20000, &r);
        });
        EXPECT_TRUE(PompeJusqua([this] { return Form->Handle() == nullptr; }, 20000));
        fermeur.join();
        ::DeleteFileA(Log().c_str());
    }
}

TEST_F(TestCycleSimultane, HistoriqueOuvertUneFoisParRemiseEtUneFoisALaFermeture)
{
    // 60 servers in an episode, then all answer in one cycle: their 60 episodes end within moments of each other.
    std::vector<std::string> serveurs;
    for (int i = 1; i <= 60; ++i)
        serveurs.push_back("127.0.7." + std::to_string(i));
    TForm1 &f = OuvreEtAttendPremierCycle({"/simultanes:64", EcritDomaines(serveurs)});
    ASSERT_EQ(LignesCycle().size(), 60u);
    std::vector<std::unique_ptr<TPointService>> services;
    for (const std::string &adresse : serveurs) {
        services.push_back(std::make_unique<TPointService>());
        ASSERT_EQ(services.back()->Demarre(adresse, 5010, {}), 0u);
    }
    AvanceHorloge(10);
    MisesAJourJournal = 0;
    ProcedureJournal = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(f.Memo1.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EspionJournal)));
    const uint32_t avant = OuverturesHistorique();
    Cycle();
    const uint32_t ouvertures = OuverturesHistorique() - avant;
    ::SetWindowLongPtrA(f.Memo1.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProcedureJournal));
    // Written with the journal's hand-overs, each with the episodes that ended since the one before: never once per
    // episode.
    EXPECT_GE(ouvertures, 1u);
    EXPECT_LE(ouvertures, static_cast<uint32_t>(MisesAJourJournal));
    const std::string historique = Dossier + "\\VavovirudEzedivu.csv";
    EXPECT_EQ(LignesCrLf(LitFichier(historique)).size(), 1u + 60u);

    // Half of them stop: 30 episodes open when the window closes, written in one opening of the file.
    for (size_t i = 0; i < 30; ++i)
        services[i]->Arrete();
    ASSERT_TRUE(PompeJusqua(
        [&f] {
            for (int ligne = 0; ligne < 30; ++ligne)
                if (f.Surveillant(ligne)->InfoServeur->Client.Active())
                    return false;
            return true;
        },
        10000));
    Cycle();
    ASSERT_EQ(LignesCycle().size(), 60u + 60u + 30u);
    const uint32_t avantFermeture = OuverturesHistorique();
    Ferme();
    EXPECT_EQ(OuverturesHistorique() - avantFermeture, 1u);
    const std::vector<std::string> lignes = LignesCrLf(LitFichier(historique));
    ASSERT_EQ(lignes.size(), 1u + 60u + 30u);
    EXPECT_THAT(lignes.back(), StartsWith("127.0.7.30;"));
}

TEST_F(TestCycleSimultane, RedemarrageFiniJournaliseAuTourDeLaLigneMemeDecocheePendantSaRequete)
{
    TThreadRedemarrer::RemplaceProcedure([](const std::optional<std::string> &) -> uint32_t { return 0; });
    const std::string redemarre = A("] Service redémarré");
    for (const char *simultanes : {"/simultanes:1", "/simultanes:2"}) {
        SCOPED_TRACE(simultanes);
        // Refused for 121 s: an attempt, which ends at once.
        TForm1 &f = OuvreEtAttendPremierCycle({simultanes, EcritDomaines({"127.0.5.171"})});
        AvanceHorloge(121);
        Cycle();
        TSurveilleUnServeur *const s = f.Surveillant(0);
        ASSERT_NE(s->ThreadRedemarrage, nullptr);
        ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 10000));
        ASSERT_EQ(LignesCycle().size(), 2u) << ::testing::PrintToString(LignesCycle());

        // The service is back. Once the row is asked, the administrator unchecks it, and only then the answer comes.
        const HWND liste = f.ListViewServeurs.Handle();
        std::atomic<bool> decochee{false};
        {
            TPairScripte service;
            ASSERT_TRUE(service.Demarre("127.0.5.171", [liste, &decochee](SOCKET socket, const std::atomic<bool> &) {
                LVITEMA etat{};
                etat.stateMask = LVIS_STATEIMAGEMASK;
                etat.state = INDEXTOSTATEIMAGEMASK(1); // unchecked
                DWORD_PTR r = 0;
                decochee = ::SendMessageTimeoutA(liste, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&etat),
                                                 SMTO_NORMAL, 20000, &r) != 0;
                (void)EnvoieReponse(socket, "01/06/2024 10:15:00");
            }));
            AvanceHorloge(10);
            Cycle();
            ASSERT_TRUE(decochee);
            EXPECT_EQ(service.Demandes.load(), 1u);
        }
        // The attempt's result belongs to the row's turn, which began while the row was checked: journaled in this
        // cycle, as the one-after-the-other cycle does before the query; the answer, recorded unchecked, is not.
        std::vector<std::string> lignes = LignesCycle();
        ASSERT_EQ(lignes.size(), 3u) << ::testing::PrintToString(lignes);
        EXPECT_THAT(lignes[2], StartsWith("127.0.5.171    ["));
        EXPECT_THAT(lignes[2], EndsWith(redemarre));
        EXPECT_EQ(s->ThreadRedemarrage, nullptr);
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageNonCoche);

        // Checked again, it answers: nothing more is said of that attempt.
        ASSERT_TRUE(PompeJusqua([s] { return !s->InfoServeur->Client.Active(); }, 10000));
        TPointService point;
        ASSERT_EQ(point.Demarre("127.0.5.171", 5010, {}), 0u);
        f.ListViewServeurs.DefinitCoche(0, true);
        AvanceHorloge(10);
        Cycle();
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
        EXPECT_EQ(LignesCycle().size(), 3u) << ::testing::PrintToString(LignesCycle());
        Ferme();
        ::DeleteFileA(Log().c_str());
    }
}

TEST_F(TestCycleSimultane, EpisodeFiniSansLigneEcritAvecLaRemiseSuivante)
{
    TThreadRedemarrer::RemplaceProcedure([](const std::optional<std::string> &) -> uint32_t { return 0; });
    const std::string historique = Dossier + "\\VavovirudEzedivu.csv";
    for (const char *simultanes : {"/simultanes:1", "/simultanes:2"}) {
        SCOPED_TRACE(simultanes);
        // The first row refused for 121 s: an attempt, and its result collected while it is still refused. The
        // second row is left unchecked for now.
        EcritFichier(Selection(), "127.0.5.173\r\n");
        TForm1 &f = OuvreEtAttendPremierCycle({simultanes, EcritDomaines({"127.0.5.173", "127.0.5.174"})});
        TSurveilleUnServeur *const s = f.Surveillant(0);
        AvanceHorloge(121);
        Cycle();
        ASSERT_NE(s->ThreadRedemarrage, nullptr);
        ASSERT_TRUE(PompeJusqua([s] { return !s->ThreadRedemarrage->Occupe(); }, 10000));
        AvanceHorloge(10);
        Cycle();
        ASSERT_EQ(LignesCycle().size(), 3u) << ::testing::PrintToString(LignesCycle());
        EXPECT_THAT(LignesCycle().back(), EndsWith(A("] Service redémarré")));

        // The first one answers again, which ends its episode without a line; the second one, checked now, holds its
        // answer until the episode is in the history, or for 10 s (well within the reply's 15 s) before it answers.
        TPointService premier;
        ASSERT_EQ(premier.Demarre("127.0.5.173", 5010, {}), 0u);
        std::atomic<bool> ecritAvant{false};
        TPairScripte second;
        ASSERT_TRUE(
            second.Demarre("127.0.5.174", [&historique, &ecritAvant](SOCKET socket, const std::atomic<bool> &arreter) {
                for (int i = 0; i < 1000 && !arreter && !ecritAvant; ++i) {
                    ecritAvant = LitFichier(historique).find("127.0.5.173;") != std::string::npos;
                    if (!ecritAvant)
                        ::Sleep(10);
                }
                (void)EnvoieReponse(socket, "01/06/2024 10:15:00");
            }));
        f.ListViewServeurs.DefinitCoche(1, true);
        AvanceHorloge(10);
        Cycle();
        // Written with the hand-over after its row, while the cycle still waited for the second row.
        EXPECT_TRUE(ecritAvant);
        EXPECT_EQ(second.Demandes.load(), 1u);
        EXPECT_EQ(f.ListViewServeurs.Image(0), TForm1::ImageOk);
        EXPECT_EQ(f.ListViewServeurs.Image(1), TForm1::ImageOk);
        EXPECT_EQ(LignesCycle().size(), 3u) << ::testing::PrintToString(LignesCycle());
        Ferme();
        ::DeleteFileA(Log().c_str());
        ::DeleteFileA(Selection().c_str());
        ::DeleteFileA(historique.c_str());
    }
}
