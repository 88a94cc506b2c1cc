// The watch's service host run by the test on a thread of its own, as the Service Control Manager runs the service's
// main: the status it reports, its files in its folder, the restart switch kept across its restarts, the host's line
// in the journal and the start event, its stop (also while a reply is awaited) and a start with no server list.
#include "app/HoteService.h"

#include "common/CodesResultat.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/FichierHistorique.h"
#include "env/FichierLog.h"
#include "env/JournalEvenements.h"
#include "platform/ClientTuyau.h"
#include "protocol/ResolutionAsynchrone.h"
#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {
std::string A(const char *utf8)
{
    return TexteAnsi(utf8);
}

std::string Lit(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t Compte(const std::string &texte, const std::string &motif)
{
    size_t n = 0;
    for (size_t i = texte.find(motif); i != std::string::npos; i = texte.find(motif, i + 1))
        ++n;
    return n;
}

// What the host told the Service Control Manager, in order.
struct TEtats
{
    std::mutex Verrou;
    std::vector<SERVICE_STATUS> Liste;
    // Whether the watch had written anything yet when RUNNING was reported.
    std::string LogAuDemarrage = "?";
    std::vector<SERVICE_STATUS> Copie()
    {
        std::lock_guard<std::mutex> garde(Verrou);
        return Liste;
    }
};
void Enregistre(void *contexte, const SERVICE_STATUS &etat)
{
    auto *etats = static_cast<TEtats *>(contexte);
    std::lock_guard<std::mutex> garde(etats->Verrou);
    if (etat.dwCurrentState == SERVICE_RUNNING)
        etats->LogAuDemarrage = FichierLog;
    etats->Liste.push_back(etat);
}

// The event log's reports, recorded; slowed down on demand, as an event log that takes its time.
struct TRapport
{
    DWORD Id;
    std::string Texte;
};
std::mutex VerrouRapports;
std::vector<TRapport> Rapports;
std::atomic<DWORD> LenteurRapportsMs{0};
HANDLE WINAPI EnregistreFactice(LPCSTR, LPCSTR)
{
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4243));
}
BOOL WINAPI RapporteFactice(HANDLE, WORD, WORD, DWORD id, PSID, WORD nombre, DWORD, LPCSTR *textes, LPVOID)
{
    if (const DWORD lenteur = LenteurRapportsMs.load())
        ::Sleep(lenteur);
    std::lock_guard<std::mutex> garde(VerrouRapports);
    Rapports.push_back({id, nombre > 0 ? textes[0] : ""});
    return TRUE;
}
BOOL WINAPI DesenregistreFactice(HANDLE)
{
    return TRUE;
}
const TFonctionsEvenements Factices{&EnregistreFactice, &RapporteFactice, &DesenregistreFactice};

bool Attend(const std::function<bool()> &condition, DWORD delaiMs)
{
    const DWORD debut = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - debut > delaiMs)
            return condition();
        ::Sleep(20);
    }
    return true;
}

class TestHoteService : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char temp[MAX_PATH]{};
        ::GetTempPathA(sizeof temp, temp);
        static int numero = 0;
        Dossier =
            std::string(temp) + "vehote" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++numero);
        ::CreateDirectoryA(Dossier.c_str(), nullptr);
        FichierLog.clear();
        RedemarrageActif = false;
        CycleEnCours = false;
        (void)TermineEvenements(5000);
        RemplaceFonctionsEvenements(&Factices);
        std::lock_guard<std::mutex> garde(VerrouRapports);
        Rapports.clear();
    }
    void TearDown() override
    {
        ASSERT_FALSE(Fil.joinable());
        (void)TermineEvenements(5000);
        RemplaceFonctionsEvenements(nullptr);
        LenteurRapportsMs = 0;
        TSurveillance::PeriodeCycleMs = 10000;
        FichierLog.clear();
        FichierHistorique.clear();
        for (const char *f : {"Domaines.xml", "VavovirudEzedivu.log", "VavovirudEzedivu.dat", "VavovirudEzedivu.csv",
                              THoteService::NomFichierRedemarrage, "maintenance.txt", "maintenance.txt.verrou"})
            ::DeleteFileA((Dossier + "\\" + f).c_str());
        ::RemoveDirectoryA(Dossier.c_str());
    }

    void EcritDomaines(const std::vector<std::string> &serveurs)
    {
        std::string xml = "<?xml version=\"1.0\"?>\r\n<Servers>\r\n";
        for (const std::string &s : serveurs)
            xml += "  <Server Name=\"" + s + "\" />\r\n";
        std::ofstream(Domaines(), std::ios::binary) << xml << "</Servers>\r\n";
    }
    std::string Domaines() const { return Dossier + "\\Domaines.xml"; }
    std::string Log() const { return Dossier + "\\VavovirudEzedivu.log"; }

    // The host started on its own thread, as the Service Control Manager starts the service's main.
    void Lance(std::vector<std::string> arguments, std::string nomTuyau = {})
    {
        Hote = std::make_unique<THoteService>(std::move(arguments), Dossier, "DOMAINE\\surveillance$",
                                              std::move(nomTuyau));
        Fil = std::thread([this] { Code = Hote->Execute(&Enregistre, &Etats); });
    }
    // Joins the host's thread; a host that never ends fails the test instead of holding it.
    bool Termine(DWORD delaiMs = 60000)
    {
        const bool fini = Attend(
            [this] {
                const std::vector<SERVICE_STATUS> e = Etats.Copie();
                return !e.empty() && e.back().dwCurrentState == SERVICE_STOPPED;
            },
            delaiMs);
        if (!fini) {
            ADD_FAILURE() << "le service ne s'arrete pas";
            Fil.detach();
            (void)Hote.release();
            return false;
        }
        Fil.join();
        return true;
    }

    std::string Dossier;
    TEtats Etats;
    std::unique_ptr<THoteService> Hote;
    std::thread Fil;
    uint32_t Code = 0xFFFFFFFFu;
};

TEST_F(TestHoteService, ServiceRapporteSurveilleEtSArreteCommeUneFinDeSession)
{
    // Nothing listens on 127.0.41.1: its episode is still open at the stop. The switch was off at the last stop.
    EcritDomaines({"127.0.41.1", "127.0.41.2"});
    std::ofstream(Dossier + "\\" + THoteService::NomFichierRedemarrage, std::ios::binary) << "0\r\n";
    Lance({"/frise:2", Domaines()});
    ASSERT_TRUE(Attend([this] { return Lit(Log()).find("127.0.41.2    [") != std::string::npos; }, 60000));
    EXPECT_FALSE(RedemarrageActif);
    Hote->DemandeArret();
    Hote->DemandeArret(); // a shutdown after the stop counts for nothing more
    ASSERT_TRUE(Termine());
    EXPECT_EQ(Code, 0u);

    // RUNNING first, before the server list was read; then the pending stop with its checkpoints; STOPPED last.
    const std::vector<SERVICE_STATUS> etats = Etats.Copie();
    ASSERT_GE(etats.size(), 3u);
    EXPECT_EQ(etats.front().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    {
        std::lock_guard<std::mutex> garde(Etats.Verrou);
        EXPECT_EQ(Etats.LogAuDemarrage, "") << "RUNNING before anything of the watch's start-up";
    }
    EXPECT_EQ(etats.front().dwControlsAccepted,
              static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PRESHUTDOWN | SERVICE_ACCEPT_SHUTDOWN));
    EXPECT_EQ(etats[1].dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
    EXPECT_EQ(etats[1].dwCheckPoint, 1u);
    EXPECT_EQ(etats[1].dwWaitHint, THoteService::AttenteArretMs);
    EXPECT_EQ(etats.back().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(etats.back().dwWin32ExitCode, 0u);

    // The journal in the service's folder: the start line, the host's line, the failure, the end line once.
    const std::string log = Lit(Log());
    const size_t debut = log.find(A("Début de la surveillance : "));
    const size_t hote = log.find(A("Service VavovirudEzedivu, compte DOMAINE\\surveillance$"));
    ASSERT_NE(debut, std::string::npos);
    ASSERT_NE(hote, std::string::npos);
    EXPECT_LT(debut, hote);
    EXPECT_EQ(log.find('\n', debut), log.rfind('\n', hote)) << "the host's line comes right after the start line";
    EXPECT_EQ(Compte(log, A("Fin de la surveillance : ")), 1u);
    // The open episode went to the history once, the selection was saved, the switch's state kept as it was.
    EXPECT_EQ(Compte(Lit(Dossier + "\\VavovirudEzedivu.csv"), "127.0.41.1;"), 1u);
    EXPECT_EQ(Lit(Dossier + "\\VavovirudEzedivu.dat"), "127.0.41.1\r\n127.0.41.2\r\n");
    EXPECT_EQ(Lit(Dossier + "\\" + THoteService::NomFichierRedemarrage), "0\r\n");

    // The start event carries both lines; the end event is there.
    (void)TermineEvenements(5000);
    std::lock_guard<std::mutex> garde(VerrouRapports);
    ASSERT_FALSE(Rapports.empty());
    EXPECT_EQ(Rapports.front().Id, 100u);
    EXPECT_THAT(Rapports.front().Texte, StartsWith(A("Début de la surveillance : ")));
    EXPECT_THAT(Rapports.front().Texte, HasSubstr(A("\r\nService VavovirudEzedivu, compte DOMAINE\\surveillance$")));
    EXPECT_EQ(Rapports.back().Id, 101u);
}

TEST_F(TestHoteService, ArretPendantQuUneReponseEstAttendueEtPointsDeControle)
{
    TOptionsPointService options;
    options.Muet = true;
    TPointService muet;
    ASSERT_EQ(muet.Demarre("127.0.41.3", 5010, options), 0u);
    EcritDomaines({"127.0.41.3", "127.0.41.4"});
    // The event log takes its time at the close: the stop lasts more than a checkpoint's period.
    Lance({Domaines()});
    ASSERT_TRUE(Attend([&muet] { return muet.NombreDemandes() > 0; }, 30000));
    LenteurRapportsMs = 1500;
    Hote->DemandeArret();
    ASSERT_TRUE(Termine());
    EXPECT_EQ(Code, 0u);
    const std::vector<SERVICE_STATUS> etats = Etats.Copie();
    DWORD dernierPoint = 0;
    size_t enAttente = 0;
    for (const SERVICE_STATUS &e : etats) {
        if (e.dwCurrentState != SERVICE_STOP_PENDING)
            continue;
        ++enAttente;
        EXPECT_GT(e.dwCheckPoint, dernierPoint);
        dernierPoint = e.dwCheckPoint;
    }
    EXPECT_GE(enAttente, 2u);
    EXPECT_EQ(etats.back().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    // The second server was never asked: the stop ended the cycle at the first one's wait.
    const std::string log = Lit(Log());
    EXPECT_EQ(Compte(log, A("Fin de la surveillance : ")), 1u);
    EXPECT_EQ(log.find("127.0.41.4"), std::string::npos);
}

// The system's lookup stood in for by a name service that never answers: every lookup started is kept, and let go
// (as failed) only at the test's end.
std::mutex VerrouMuettes;
std::vector<TFinRechercheSysteme> Muettes;
uint32_t RechercheMuette(const std::string &, TFinRechercheSysteme fin) noexcept
{
    try {
        const std::lock_guard<std::mutex> garde(VerrouMuettes);
        Muettes.push_back(std::move(fin));
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
size_t NombreMuettes()
{
    const std::lock_guard<std::mutex> garde(VerrouMuettes);
    return Muettes.size();
}

TEST_F(TestHoteService, ArretPendantQueDesNomsSontResolus)
{
    // Names the name service never answers, asked several at once: the stop does not wait for them.
    TResolutionAsynchrone::RemplaceRechercheSysteme(&RechercheMuette);
    EcritDomaines({"muet-1.hote.test", "muet-2.hote.test", "muet-3.hote.test"});
    Lance({"/simultanes:4", Domaines()});
    ASSERT_TRUE(Attend([] { return NombreMuettes() >= 3; }, 30000)) << "the names were not looked up";
    const DWORD debut = ::GetTickCount();
    Hote->DemandeArret();
    const bool arrete = Termine();
    const DWORD duree = ::GetTickCount() - debut;
    {
        // Let go only now: an answer would have ended the cycle by itself.
        const std::lock_guard<std::mutex> garde(VerrouMuettes);
        for (TFinRechercheSysteme &fin : Muettes)
            fin(Code::WsaEssaieEncore, std::string());
        Muettes.clear();
    }
    TResolutionAsynchrone::RemplaceRechercheSysteme(nullptr);
    ASSERT_TRUE(arrete);
    EXPECT_EQ(Code, 0u);
    std::cout << "stop while names are looked up: " << duree << " ms\n";
    const std::string log = Lit(Log());
    EXPECT_EQ(Compte(log, A("Fin de la surveillance : ")), 1u);
    // No name was judged: the stop came well within their 10 s.
    EXPECT_EQ(log.find("11002"), std::string::npos) << log;
}

TEST_F(TestHoteService, SansListeDeServeursLeServiceDitPourquoiEtSArreteEnErreur)
{
    // No Domaines.xml, and the switch the console alone knows.
    Lance({"/zone-notification", Domaines()});
    ASSERT_TRUE(Termine());
    EXPECT_EQ(Code, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    const std::vector<SERVICE_STATUS> etats = Etats.Copie();
    EXPECT_EQ(etats.front().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(etats.back().dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(etats.back().dwServiceSpecificExitCode, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const std::string log = Lit(Log());
    EXPECT_THAT(log, HasSubstr(A("Argument \"/zone-notification\" ignoré : le service n'a pas de bureau.")));
    EXPECT_THAT(log, HasSubstr(A("Fichier \"") + Domaines() + A("\" non trouvé.")));
    EXPECT_EQ(log.find(A("Début de la surveillance")), std::string::npos);
    (void)TermineEvenements(5000);
    std::lock_guard<std::mutex> garde(VerrouRapports);
    ASSERT_EQ(Rapports.size(), 1u);
    EXPECT_EQ(Rapports[0].Id, 110u);
    EXPECT_THAT(Rapports[0].Texte, HasSubstr(Log()));
}

TEST_F(TestHoteService, InterrupteurGardeEntreDeuxDemarrages)
{
    // No file yet: the switch is on, and a start that changes nothing writes nothing.
    EcritDomaines({"127.0.41.5"});
    Lance({Domaines()});
    ASSERT_TRUE(Attend([this] { return Lit(Log()).find("127.0.41.5    [") != std::string::npos; }, 60000));
    EXPECT_TRUE(RedemarrageActif);
    Hote->DemandeArret();
    ASSERT_TRUE(Termine());
    EXPECT_EQ(::GetFileAttributesA((Dossier + "\\" + THoteService::NomFichierRedemarrage).c_str()),
              INVALID_FILE_ATTRIBUTES);
}
// A console of the test's own on the host's pipe: what it receives, decoded on the test's thread.
struct TConsoleEssai
{
    TClientTuyau Client;
    std::mutex Verrou;
    std::string Recus;
    TLecteurMessages Lecteur{TSensTuyau::VersConsole};
    std::vector<TMessageTuyau> Messages;

    [[nodiscard]] uint32_t Connecte(const std::string &nom)
    {
        TRappelsTuyau rappels;
        rappels.SurOctets = [this](std::string octets) {
            const std::lock_guard<std::mutex> garde(Verrou);
            Recus += octets;
        };
        rappels.SurRupture = [](uint32_t) {};
        return Client.Connecte(nom, ::GetCurrentProcessId(), std::move(rappels));
    }
    [[nodiscard]] uint32_t Envoie(const TMessageTuyau &message)
    {
        std::vector<uint8_t> octets;
        if (const uint32_t code = EncodeMessage(message, octets))
            return code;
        return Client.Envoie(std::string(octets.begin(), octets.end()));
    }
    template <class T> [[nodiscard]] const T *Attends()
    {
        const T *trouve = nullptr;
        (void)Attend(
            [&] {
                std::string octets;
                {
                    const std::lock_guard<std::mutex> garde(Verrou);
                    octets.swap(Recus);
                }
                std::span<const uint8_t> reste(reinterpret_cast<const uint8_t *>(octets.data()), octets.size());
                TMessageTuyau m;
                while (!reste.empty() && Lecteur.Prend(reste, m) == TLecteurTrames::TLecture::Trame)
                    Messages.push_back(std::move(m));
                for (const TMessageTuyau &message : Messages)
                    if ((trouve = std::get_if<T>(&message)) != nullptr)
                        return true;
                return false;
            },
            30000);
        return trouve;
    }
};

TEST_F(TestHoteService, LesConsolesVoientLeServiceDepuisSonDemarrage)
{
    const std::string nom = "\\\\.\\pipe\\VavovirudEzedivu-essai-hote-" + std::to_string(::GetCurrentProcessId());
    TSurveillance::PeriodeCycleMs = 300;
    EcritDomaines({"127.0.41.6"});
    const std::string maintenance = Dossier + "\\maintenance.txt";
    Lance({"/maintenance:" + maintenance, Domaines()}, nom);
    ASSERT_TRUE(Attend([this] { return Lit(Log()).find("127.0.41.6    [") != std::string::npos; }, 60000));

    // The snapshot names the service's account, and its pane's tail starts with the watch's start-up, as a console's
    // own pane would.
    TConsoleEssai console;
    ASSERT_EQ(console.Connecte(nom), 0u);
    ASSERT_EQ(console.Envoie(TBonjourConsoleTuyau{}), 0u);
    ASSERT_NE(console.Attends<TFinInstantane>(), nullptr);
    const TDebutInstantane *debut = console.Attends<TDebutInstantane>();
    ASSERT_NE(debut, nullptr);
    EXPECT_EQ(debut->NombreLignes, 1u);
    EXPECT_EQ(debut->Compte, "DOMAINE\\surveillance$");
    const TJournalInstantane *queue = console.Attends<TJournalInstantane>();
    ASSERT_NE(queue, nullptr);
    ASSERT_GE(queue->Lignes.size(), 3u);
    EXPECT_THAT(queue->Lignes[0], StartsWith(A("Fichier LOG : ")));
    EXPECT_THAT(queue->Lignes[1], StartsWith(A("Fichier de maintenance : ")));
    EXPECT_THAT(queue->Lignes[2], StartsWith(A("Début de la surveillance : ")));

    // An untick from the console: done, saved at once, and journaled with the console's account.
    ASSERT_EQ(console.Envoie(TActionTuyau{1, TGenreAction::Decoche, 0, 0}), 0u);
    const TAccuseTuyau *accuse = console.Attends<TAccuseTuyau>();
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, 0u);
    EXPECT_TRUE(Attend([this] { return Lit(Dossier + "\\VavovirudEzedivu.dat").empty() &&
                                       Lit(Log()).find(A("Serveur 127.0.41.6 décoché depuis la console de ")) !=
                                           std::string::npos; },
                       10000));
    // A maintenance hour from the console: journaled with its account, then written by the watch.
    console.Messages.clear();
    ASSERT_EQ(console.Envoie(TActionTuyau{2, TGenreAction::Maintenance, 0, 60}), 0u);
    accuse = console.Attends<TAccuseTuyau>();
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Id, 2u);
    EXPECT_EQ(accuse->Code, 0u);
    EXPECT_TRUE(Attend([&] { return Lit(maintenance).find("127.0.41.6") != std::string::npos; }, 10000));
    const std::string log = Lit(Log());
    EXPECT_NE(log.find(A("Maintenance de 127.0.41.6 pour 60 min demandée depuis la console de ")), std::string::npos);
    EXPECT_EQ(log.find(A("depuis la console de compte inconnu")), std::string::npos) << log;

    // The selection and the switch while another program holds their files: the change is kept, said once, and
    // written at a cycle's end once the files are free.
    const std::string selection = Dossier + "\\VavovirudEzedivu.dat";
    const std::string interrupteur = Dossier + "\\" + THoteService::NomFichierRedemarrage;
    std::ofstream(interrupteur, std::ios::binary) << "1\r\n";
    {
        const THandleFichier tenuSelection(::CreateFileA(selection.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                         OPEN_EXISTING, 0, nullptr));
        const THandleFichier tenuInterrupteur(::CreateFileA(interrupteur.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                            nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(tenuSelection);
        ASSERT_TRUE(tenuInterrupteur);
        console.Messages.clear();
        ASSERT_EQ(console.Envoie(TActionTuyau{3, TGenreAction::Coche, 0, 0}), 0u);
        ASSERT_EQ(console.Envoie(TActionTuyau{4, TGenreAction::RedemarrageInactif, 0, 0}), 0u);
        ASSERT_TRUE(Attend([&] { return Compte(Lit(Log()), A("Redémarrage du service désactivé")) == 1; }, 10000));
        ::Sleep(1000); // cycles pass while the files are held
        EXPECT_EQ(Compte(Lit(Log()), A("Sélection non enregistrée (")), 1u);
        EXPECT_EQ(Lit(selection), "");
        EXPECT_EQ(Lit(interrupteur), "1\r\n");
    }
    EXPECT_TRUE(Attend([&] { return Lit(selection) == "127.0.41.6\r\n" && Lit(interrupteur) == "0\r\n"; }, 10000))
        << Lit(selection) << Lit(interrupteur);

    Hote->DemandeArret();
    ASSERT_TRUE(Termine());
    EXPECT_EQ(Code, 0u);
}

TEST_F(TestHoteService, UnTuyauTenuParUnAutreNArretePasLaSurveillance)
{
    // Another process took the name, every instance of it: no console can be misled, and the watch goes on.
    const std::string nom = "\\\\.\\pipe\\VavovirudEzedivu-essai-tenu-" + std::to_string(::GetCurrentProcessId());
    THandleFichier squatteur(::CreateNamedPipeA(nom.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
                                                nullptr));
    ASSERT_TRUE(squatteur);
    TSurveillance::PeriodeCycleMs = 300;
    EcritDomaines({"127.0.41.7"});
    Lance({Domaines()}, nom);
    ASSERT_TRUE(Attend([this] { return Lit(Log()).find("127.0.41.7    [") != std::string::npos; }, 60000));
    // Several cycles: the refusal is told once.
    ::Sleep(1500);
    EXPECT_EQ(Compte(Lit(Log()), A("Tuyau des consoles non ouvert (")), 1u);
    // The name given back: the pipe opens at a cycle's end, with its line.
    squatteur.reset();
    EXPECT_TRUE(Attend([this] { return Compte(Lit(Log()), A("Tuyau des consoles ouvert")) == 1; }, 30000));
    TConsoleEssai console;
    EXPECT_EQ(console.Connecte(nom), 0u);
    Hote->DemandeArret();
    ASSERT_TRUE(Termine());
    EXPECT_EQ(Code, 0u);
}
} // namespace
