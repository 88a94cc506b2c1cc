// The watch served over the pipe: a console's snapshot as the watch stands, the live changes after it in order, its
// actions applied and acknowledged, and a console that sends what cannot be read dropped while the others go on.
#include "watch/DiffusionSurveillance.h"

#include "common/CodesResultat.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "platform/AppelsDifferes.h"
#include "platform/ClientTuyau.h"
#include "tests/watch/LanceSurveillance.h"
#include "tests/protocol/OutilsReseau.h"
#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/Surveillance.h"

#include <windows.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {
std::string A(const char *utf8)
{
    return TexteAnsi(utf8);
}

// The service's host as it will be: every report forwarded to the pipe, the journal's lines kept.
struct TObservateurDiffuse : TObservateurSurveillance
{
    TDiffusionSurveillance *Diffusion = nullptr;
    std::vector<std::string> Journal;
    int Cycles = 0;

    void LigneVolet(const std::string &) override {}
    void LignesJournal(const std::vector<std::string> &lignes) override
    {
        Journal.insert(Journal.end(), lignes.begin(), lignes.end());
        if (Diffusion)
            Diffusion->LignesJournal(lignes);
    }
    void LignesCreees() override {}
    void LigneModifiee(int ligne, uint32_t changements) override
    {
        if (Diffusion)
            Diffusion->LigneModifiee(ligne, changements);
    }
    void FrisesModifiees() override
    {
        if (Diffusion)
            Diffusion->FrisesModifiees();
    }
    void Affiche() override
    {
        if (Diffusion)
            Diffusion->Affiche();
    }
    void RedemarrageModifie(bool actif) override
    {
        if (Diffusion)
            Diffusion->RedemarrageModifie(actif);
    }
    void FinCycle(const TFinCycle &fin) override
    {
        ++Cycles;
        if (Diffusion)
            Diffusion->FinCycle(fin);
    }
    void ArretPret() override {}
};

std::string Trame(const TMessageTuyau &message)
{
    std::vector<uint8_t> octets;
    EXPECT_EQ(EncodeMessage(message, octets), 0u);
    return {octets.begin(), octets.end()};
}

// A console of the test's own: what it receives, decoded on the test's thread.
struct TConsole
{
    TClientTuyau Client;
    std::mutex Verrou;
    std::string Recus;
    bool Rompu = false;
    TLecteurMessages Lecteur{TSensTuyau::VersConsole};
    std::vector<TMessageTuyau> Messages;

    [[nodiscard]] uint32_t Connecte(const std::string &nom)
    {
        TRappelsTuyau rappels;
        rappels.SurOctets = [this](std::string octets) {
            const std::lock_guard<std::mutex> garde(Verrou);
            Recus += octets;
        };
        rappels.SurRupture = [this](uint32_t) {
            const std::lock_guard<std::mutex> garde(Verrou);
            Rompu = true;
        };
        return Client.Connecte(nom, ::GetCurrentProcessId(), std::move(rappels));
    }
    [[nodiscard]] bool EstRompu()
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Rompu;
    }
    void Lis()
    {
        std::string octets;
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            octets.swap(Recus);
        }
        std::span<const uint8_t> reste(reinterpret_cast<const uint8_t *>(octets.data()), octets.size());
        while (!reste.empty()) {
            TMessageTuyau message;
            const TLecteurTrames::TLecture lu = Lecteur.Prend(reste, message);
            ASSERT_NE(lu, TLecteurTrames::TLecture::Erreur) << static_cast<int>(Lecteur.Erreur());
            if (lu == TLecteurTrames::TLecture::Incomplet)
                break;
            Messages.push_back(std::move(message));
        }
    }
    template <class T> [[nodiscard]] const T *Premier()
    {
        for (const TMessageTuyau &m : Messages)
            if (const T *t = std::get_if<T>(&m))
                return t;
        return nullptr;
    }
    // Pumps the test's thread until a message of that type came.
    template <class T> [[nodiscard]] const T *Attends()
    {
        (void)Pompe([this] {
            Lis();
            return Premier<T>() != nullptr;
        });
        return Premier<T>();
    }
    // Index of the first message satisfying the predicate, or -1.
    [[nodiscard]] int Indice(const std::function<bool(const TMessageTuyau &)> &predicat) const
    {
        for (size_t i = 0; i < Messages.size(); ++i)
            if (predicat(Messages[i]))
                return static_cast<int>(i);
        return -1;
    }
};

class TestDiffusionSurveillance : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char temp[MAX_PATH]{};
        ::GetTempPathA(sizeof temp, temp);
        static int numero = 0;
        ++numero;
        Dossier = std::string(temp) + "vediff" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(numero);
        ::CreateDirectoryA(Dossier.c_str(), nullptr);
        NomTuyau = "\\\\.\\pipe\\VavovirudEzedivu-essai-diffusion-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   std::to_string(numero);
        RedemarrageActif = false;
        CycleEnCours = false;
        TSurveillance::PeriodeCycleMs = 3600000; // the tests run each cycle themselves
    }
    void TearDown() override
    {
        Observateur.Diffusion = nullptr;
        Diffusion.reset();
        Surveillance.reset();
        TSurveillance::PeriodeCycleMs = 10000;
        for (const char *f : {"Domaines.xml", "VavovirudEzedivu.log", "VavovirudEzedivu.dat", "VavovirudEzedivu.csv"})
            ::DeleteFileA((Dossier + "\\" + f).c_str());
        ::RemoveDirectoryA(Dossier.c_str());
    }

    // The watch started on these servers, its first cycle run, and served on the pipe.
    TSurveillance &Demarre(const std::vector<std::string> &serveurs, std::vector<std::string> arguments = {})
    {
        LanceSurveillance(Surveillance, Observateur, Dossier, serveurs, std::move(arguments));
        EXPECT_TRUE(Pompe([this] { return Observateur.Cycles > 0; }, 60000));
        Diffusion = std::make_unique<TDiffusionSurveillance>(*Surveillance, NomTuyau, RecepteurAppelsDuThread(),
                                                             "NT AUTHORITY\\LocalService");
        EXPECT_EQ(Diffusion->Demarre(), 0u);
        Observateur.Diffusion = Diffusion.get();
        return *Surveillance;
    }

    // A console that said hello and received its whole snapshot.
    void ConnecteEtInstantane(TConsole &console)
    {
        ASSERT_EQ(console.Connecte(NomTuyau), 0u);
        ASSERT_EQ(console.Client.Envoie(Trame(TBonjourConsoleTuyau{})), 0u);
        ASSERT_NE(console.Attends<TFinInstantane>(), nullptr);
    }

    // Sends an action and waits for its acknowledgement.
    const TAccuseTuyau *Action(TConsole &console, const TActionTuyau &action)
    {
        console.Messages.clear();
        EXPECT_EQ(console.Client.Envoie(Trame(action)), 0u);
        const TAccuseTuyau *accuse = console.Attends<TAccuseTuyau>();
        EXPECT_NE(accuse, nullptr);
        if (accuse) {
            EXPECT_EQ(accuse->Id, action.Id);
        }
        return accuse;
    }

    bool JournalContient(const std::string &texte) const
    {
        for (const std::string &l : Observateur.Journal)
            if (l.find(texte) != std::string::npos)
                return true;
        return false;
    }

    std::string Dossier;
    std::string NomTuyau;
    TObservateurDiffuse Observateur;
    std::unique_ptr<TSurveillance> Surveillance;
    std::unique_ptr<TDiffusionSurveillance> Diffusion;
};

TEST_F(TestDiffusionSurveillance, InstantaneChangementsEnDirectEtActions)
{
    const TGardeAttente garde(120000, "diffusion");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.44.1", 5010, {}), 0u);
    // 127.0.44.2: nothing listens, the connection is refused.
    TSurveillance &s = Demarre({"127.0.44.1", "127.0.44.2"});

    TConsole console;
    ConnecteEtInstantane(console);
    EXPECT_EQ(Diffusion->ConsolesPretes(), 1u);

    // The welcome, the watch as a whole, its rows as they stand, and the end; no journal tail is kept by the watch.
    ASSERT_EQ(console.Messages.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<TAccueilTuyau>(console.Messages[0]));
    const TDebutInstantane *debut = std::get_if<TDebutInstantane>(&console.Messages[1]);
    ASSERT_NE(debut, nullptr);
    EXPECT_EQ(*debut, (TDebutInstantane{2, true, 0, "", "NT AUTHORITY\\LocalService"}));
    const TLignesInstantane *lignes = std::get_if<TLignesInstantane>(&console.Messages[2]);
    ASSERT_NE(lignes, nullptr);
    EXPECT_EQ(lignes->Premiere, 0u);
    ASSERT_EQ(lignes->Lignes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const TLigneTuyau &l = lignes->Lignes[static_cast<size_t>(i)];
        EXPECT_EQ(l.Nom, s.Ligne(i).Nom);
        EXPECT_EQ(l.Coche, s.Ligne(i).Coche);
        EXPECT_EQ(l.Image, s.Ligne(i).Image);
        for (int c = 0; c < TRepereLignes::NombreColonnesTexte; ++c)
            EXPECT_EQ(l.Textes[static_cast<size_t>(c)], s.Ligne(i).Textes[c]) << i << " " << c;
        EXPECT_TRUE(l.Frise.empty());
    }
    EXPECT_EQ(lignes->Lignes[0].Image, TRepereLignes::ImageOk);
    EXPECT_EQ(lignes->Lignes[1].Image, TRepereLignes::ImageErreur);
    EXPECT_EQ(lignes->Lignes[1].Textes[TRepereLignes::ColonneNbErreurs - 1], "1");
    EXPECT_NE(std::get_if<TFinInstantane>(&console.Messages[3]), nullptr);

    // A cycle: the first row's image goes to "under way", then back to OK, and the cycle's end follows.
    console.Messages.clear();
    s.TimerDogTimer();
    const TFinCycleTuyau *fin = console.Attends<TFinCycleTuyau>();
    ASSERT_NE(fin, nullptr);
    EXPECT_EQ(fin->Bilan, (TBilanCycle{1, 2}));
    EXPECT_EQ(fin->Etat, TEtatGlobal::Erreur);
    EXPECT_TRUE(fin->DemarrageReussi);
    const auto image = [](uint32_t ligne, int valeur) {
        return [ligne, valeur](const TMessageTuyau &m) {
            const TLigneModifieeTuyau *l = std::get_if<TLigneModifieeTuyau>(&m);
            return l && l->Ligne == ligne && (l->Changements & ChangementLigne::Image) != 0 && l->Image == valeur;
        };
    };
    const int enCours = console.Indice(image(0, TRepereLignes::ImageEnCours));
    const int ok = console.Indice(image(0, TRepereLignes::ImageOk));
    ASSERT_GE(enCours, 0);
    EXPECT_GT(ok, enCours);
    // The second row fails again, as the watch now shows it.
    const int erreur = console.Indice(image(1, TRepereLignes::ImageErreur));
    EXPECT_GT(erreur, console.Indice(image(1, TRepereLignes::ImageEnCours)));
    EXPECT_EQ(s.Ligne(1).Image, TRepereLignes::ImageErreur);

    // Unticking a row: the watch's row is unticked, and the console hears of the change before the acknowledgement.
    const TAccuseTuyau *accuse = Action(console, {7, TGenreAction::Decoche, 1, 0});
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, 0u);
    EXPECT_FALSE(s.Ligne(1).Coche);
    const int decoche = console.Indice([](const TMessageTuyau &m) {
        const TLigneModifieeTuyau *l = std::get_if<TLigneModifieeTuyau>(&m);
        return l && l->Ligne == 1 && l->Changements == ChangementLigne::Coche && !l->Coche;
    });
    const int indiceAccuse =
        console.Indice([](const TMessageTuyau &m) { return std::holds_alternative<TAccuseTuyau>(m); });
    ASSERT_GE(decoche, 0);
    EXPECT_LT(decoche, indiceAccuse);

    // A row the watch does not have, and maintenance without /maintenance: refused, nothing changed.
    accuse = Action(console, {8, TGenreAction::Coche, 5, 0});
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, Code::ParametreInvalide);
    accuse = Action(console, {9, TGenreAction::Maintenance, 0, 10});
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, Code::ParametreInvalide);
    EXPECT_FALSE(s.Ligne(1).Coche);

    // The restart switch turned off, told before the acknowledgement.
    accuse = Action(console, {10, TGenreAction::RedemarrageInactif, 0, 0});
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, 0u);
    EXPECT_FALSE(RedemarrageActif);
    const TRedemarrageModifieTuyau *redemarrage = console.Premier<TRedemarrageModifieTuyau>();
    ASSERT_NE(redemarrage, nullptr);
    EXPECT_FALSE(redemarrage->Actif);

    // All ticked: the row is ticked again.
    accuse = Action(console, {11, TGenreAction::ToutCocher, 0, 0});
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, 0u);
    EXPECT_TRUE(s.Ligne(1).Coche);

    // A second console, attaching now, gets the watch as it now stands.
    TConsole seconde;
    ConnecteEtInstantane(seconde);
    const TDebutInstantane *debutSeconde = seconde.Premier<TDebutInstantane>();
    ASSERT_NE(debutSeconde, nullptr);
    EXPECT_FALSE(debutSeconde->Redemarrage);
    EXPECT_EQ(Diffusion->ConsolesPretes(), 2u);
}

TEST_F(TestDiffusionSurveillance, UneConsoleIllisibleEstRompueEtLesAutresContinuent)
{
    const TGardeAttente garde(120000, "diffusion");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.44.3", 5010, {}), 0u);
    TSurveillance &s = Demarre({"127.0.44.3"});

    TConsole bonne;
    ConnecteEtInstantane(bonne);
    bonne.Messages.clear();

    // Garbage: the console is dropped, one line says why, and the console that reads well hears that line too.
    TConsole mauvaise;
    ASSERT_EQ(mauvaise.Connecte(NomTuyau), 0u);
    ASSERT_EQ(mauvaise.Client.Envoie("n'importe quoi, pas une trame"), 0u);
    ASSERT_TRUE(Pompe([&mauvaise] { return mauvaise.EstRompu(); }));
    ASSERT_TRUE(Pompe([this] { return JournalContient(A("déconnectée : octets étrangers au tuyau")); }));
    EXPECT_TRUE(JournalContient(A("Console n°")));
    const TLignesJournalTuyau *journal = bonne.Attends<TLignesJournalTuyau>();
    ASSERT_NE(journal, nullptr);
    ASSERT_FALSE(journal->Lignes.empty());
    EXPECT_THAT(journal->Lignes[0], HasSubstr(A("octets étrangers au tuyau")));

    // A frame announced past the largest payload: dropped at its header.
    TConsole tropLongue;
    ASSERT_EQ(tropLongue.Connecte(NomTuyau), 0u);
    std::string entete = "VETU";
    const auto u16 = [](std::string &s, uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    const auto u32 = [&u16](std::string &s, uint32_t v) {
        u16(s, static_cast<uint16_t>(v & 0xffff));
        u16(s, static_cast<uint16_t>(v >> 16));
    };
    u16(entete, VersionTuyau);
    u16(entete, static_cast<uint16_t>(TTypeTuyau::Action));
    u32(entete, ContenuMaxTuyau + 1);
    ASSERT_EQ(tropLongue.Client.Envoie(entete), 0u);
    ASSERT_TRUE(Pompe([&tropLongue] { return tropLongue.EstRompu(); }));
    ASSERT_TRUE(Pompe([this] { return JournalContient(A("déconnectée : message trop long")); }));

    // An action before the hello: dropped, and the action is not applied.
    TConsole presse;
    ASSERT_EQ(presse.Connecte(NomTuyau), 0u);
    ASSERT_EQ(presse.Client.Envoie(Trame(TActionTuyau{1, TGenreAction::RienCocher, 0, 0})), 0u);
    ASSERT_TRUE(Pompe([&presse] { return presse.EstRompu(); }));
    ASSERT_TRUE(Pompe([this] { return JournalContient(A("déconnectée : action avant le bonjour")); }));
    EXPECT_TRUE(s.Ligne(0).Coche);

    // Another version: the refusal that says so, then nothing of it is read.
    TConsole autre;
    ASSERT_EQ(autre.Connecte(NomTuyau), 0u);
    std::string bonjour = "VETU";
    u16(bonjour, VersionTuyau + 1);
    u16(bonjour, static_cast<uint16_t>(TTypeTuyau::BonjourConsole));
    u32(bonjour, 2);
    u16(bonjour, VersionTuyau + 1);
    ASSERT_EQ(autre.Client.Envoie(bonjour), 0u);
    const TRefusTuyau *refus = autre.Attends<TRefusTuyau>();
    ASSERT_NE(refus, nullptr);
    EXPECT_EQ(refus->Raison, TRaisonRefus::AutreVersion);
    EXPECT_EQ(refus->Version, VersionTuyau);
    EXPECT_EQ(autre.Premier<TAccueilTuyau>(), nullptr);
    ASSERT_TRUE(Pompe([this] { return JournalContient(A("refusée : autre version")); }));
    // The service closes its end once the refusal is written, whatever the console does.
    ASSERT_TRUE(Pompe([&autre] { return autre.EstRompu(); }));
    EXPECT_EQ(autre.Client.Ferme(), 0u);

    // The watch goes on, and the console that read well is still served.
    bonne.Messages.clear();
    s.TimerDogTimer();
    const TFinCycleTuyau *fin = bonne.Attends<TFinCycleTuyau>();
    ASSERT_NE(fin, nullptr);
    EXPECT_EQ(fin->Bilan, (TBilanCycle{0, 1}));
    EXPECT_FALSE(bonne.EstRompu());
    const TAccuseTuyau *accuse = Action(bonne, {3, TGenreAction::RienCocher, 0, 0});
    ASSERT_NE(accuse, nullptr);
    EXPECT_EQ(accuse->Code, 0u);
    EXPECT_FALSE(s.Ligne(0).Coche);
    EXPECT_EQ(Diffusion->ConsolesPretes(), 1u);
}
TEST_F(TestDiffusionSurveillance, AvecFrisesLInstantaneDonneChaqueBandeEtLesInterrupteurs)
{
    const TGardeAttente garde(120000, "diffusion");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.44.4", 5010, {}), 0u);
    TSurveillance &s = Demarre({"127.0.44.4", "127.0.44.5"}, {"/frise:12", "/simultanes:2"});
    ASSERT_TRUE(s.EchelleFrise().has_value());

    TConsole console;
    ConnecteEtInstantane(console);
    const TDebutInstantane *debut = console.Premier<TDebutInstantane>();
    ASSERT_NE(debut, nullptr);
    EXPECT_EQ(debut->HeuresFrise, 12u);
    EXPECT_EQ(debut->Parametres, "/simultanes:2 /frise:12");
    const TLignesInstantane *lignes = console.Premier<TLignesInstantane>();
    ASSERT_NE(lignes, nullptr);
    ASSERT_EQ(lignes->Lignes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(s.Surveillant(i), nullptr);
        std::vector<uint8_t> attendu;
        s.Surveillant(i)->Frise.VersOctets(attendu);
        EXPECT_FALSE(attendu.empty());
        EXPECT_EQ(lignes->Lignes[static_cast<size_t>(i)].Frise, attendu) << i;
        // The bytes rebuild a strip, as the console will.
        TFrise frise;
        EXPECT_EQ(TFrise::DepuisOctets(lignes->Lignes[static_cast<size_t>(i)].Frise, frise), 0u);
    }

    // Every strip changed: each row's strip as the watch now holds it.
    console.Messages.clear();
    Diffusion->FrisesModifiees();
    ASSERT_NE(console.Attends<TLigneModifieeTuyau>(), nullptr);
    (void)Pompe([&console] {
        console.Lis();
        return console.Messages.size() >= 2;
    });
    ASSERT_EQ(console.Messages.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const TLigneModifieeTuyau *l = std::get_if<TLigneModifieeTuyau>(&console.Messages[i]);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Ligne, i);
        EXPECT_EQ(l->Changements, ChangementLigne::Frise);
        std::vector<uint8_t> attendu;
        s.Surveillant(static_cast<int>(i))->Frise.VersOctets(attendu);
        EXPECT_EQ(l->Frise, attendu);
    }
}

TEST(TexteParametres, DitLesInterrupteursEnVigueur)
{
    EXPECT_EQ(TexteParametres(TArgumentsConsole{}), "");
    EXPECT_EQ(TexteParametres(AnalyseArguments({"/maintenance", "/redemarrer-si-muet", "x.xml"})),
              "/redemarrer-si-muet /maintenance");
    EXPECT_EQ(TexteParametres(AnalyseArguments(
                  {"/panne-generale:30", "/tentatives:3", "/zone-notification", "/maintenance:c:\\m.txt"})),
              "/panne-generale:30 /tentatives:3 /maintenance:c:\\m.txt /zone-notification");
}
TEST_F(TestDiffusionSurveillance, UneConsoleQuiNeLitPlusEstLacheeEtLeJournalLeDit)
{
    const TGardeAttente garde(120000, "diffusion");
    TSurveillance &s = Demarre({"127.0.44.6"});
    TConsole bonne;
    ConnecteEtInstantane(bonne);

    // A console that says hello and never reads.
    const HANDLE muette =
        ::CreateFileA(NomTuyau.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(muette, INVALID_HANDLE_VALUE) << ::GetLastError();
    const std::string bonjour = Trame(TBonjourConsoleTuyau{});
    DWORD ecrits = 0;
    ASSERT_TRUE(::WriteFile(muette, bonjour.data(), static_cast<DWORD>(bonjour.size()), &ecrits, nullptr));
    ASSERT_TRUE(Pompe([this] { return Diffusion->ConsolesPretes() == 2; }));

    // Live lines past its bound: it is dropped and the journal says so; the console that reads has them all.
    const std::vector<std::string> longues(1, std::string(256 * 1024, 'x'));
    for (int i = 0; i < 24 && !JournalContient(A("ne lit plus")); ++i) {
        Diffusion->LignesJournal(longues);
        (void)Pompe([] { return false; }, 20);
    }
    EXPECT_TRUE(Pompe([this] { return JournalContient(A("déconnectée : elle ne lit plus")); }));
    EXPECT_TRUE(Pompe([this] { return Diffusion->ConsolesPretes() == 1; }));
    ::CloseHandle(muette);

    // The console that reads is still served.
    bonne.Messages.clear();
    s.Journalise("suite");
    EXPECT_TRUE(Pompe([&bonne] {
        bonne.Lis();
        for (const TMessageTuyau &m : bonne.Messages)
            if (const TLignesJournalTuyau *l = std::get_if<TLignesJournalTuyau>(&m))
                if (!l->Lignes.empty() && l->Lignes.back() == "suite")
                    return true;
        return false;
    }));
    EXPECT_FALSE(bonne.EstRompu());
}
} // namespace
