// The watch with no window at all: what it tells its host as it goes, the user's actions it takes as calls, its files,
// and its stop, whether a cycle waits further down the stack or not.
#include "watch/Surveillance.h"

#include "common/Horloge.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/FichierHistorique.h"
#include "env/FichierLog.h"
#include "protocol/AttendCondition.h"
#include "tests/watch/LanceSurveillance.h"
#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"

#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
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

// The lines of a log file, each without its date.
std::vector<std::string> LignesSansDate(const std::string &texte)
{
    std::vector<std::string> lignes;
    std::istringstream s(texte);
    std::string ligne;
    while (std::getline(s, ligne)) {
        if (!ligne.empty() && ligne.back() == '\r')
            ligne.pop_back();
        lignes.push_back(ligne);
    }
    return lignes;
}

// What a host is told, in order.
struct TObservateurEnregistreur : TObservateurSurveillance
{
    std::vector<std::string> Volet;
    std::vector<std::string> Journal;
    int LignesFaites = 0;
    std::vector<std::pair<int, uint32_t>> Changements;
    int Frises = 0;
    int Affichages = 0;
    std::vector<bool> Redemarrages;
    std::vector<TBilanCycle> Cycles;
    int ArretsPrets = 0;
    std::function<void()> PendantAffiche;

    void LigneVolet(const std::string &ligne) override { Volet.push_back(ligne); }
    void LignesJournal(const std::vector<std::string> &lignes) override
    {
        Journal.insert(Journal.end(), lignes.begin(), lignes.end());
    }
    void LignesCreees() override { ++LignesFaites; }
    void LigneModifiee(int ligne, uint32_t changements) override { Changements.emplace_back(ligne, changements); }
    void FrisesModifiees() override { ++Frises; }
    void Affiche() override
    {
        ++Affichages;
        if (PendantAffiche)
            PendantAffiche();
    }
    void RedemarrageModifie(bool actif) override { Redemarrages.push_back(actif); }
    void FinCycle(const TFinCycle &fin) override { Cycles.push_back(fin.Bilan); }
    void ArretPret() override { ++ArretsPrets; }
};

class TestSurveillance : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char temp[MAX_PATH]{};
        ::GetTempPathA(sizeof temp, temp);
        static int numero = 0;
        Dossier =
            std::string(temp) + "vesurv" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++numero);
        ::CreateDirectoryA(Dossier.c_str(), nullptr);
        FichierLog.clear();
        RedemarrageActif = false;
        CycleEnCours = false;
        TSurveillance::PeriodeCycleMs = 3600000; // the tests run each cycle themselves
    }
    void TearDown() override
    {
        Surveillance.reset();
        TSurveillance::PeriodeCycleMs = 10000;
        FichierLog.clear();
        FichierHistorique.clear();
        for (const char *f : {"Domaines.xml", "VavovirudEzedivu.log", "VavovirudEzedivu.dat", "VavovirudEzedivu.csv"})
            ::DeleteFileA((Dossier + "\\" + f).c_str());
        ::RemoveDirectoryA(Dossier.c_str());
    }

    // The watch started on these servers, its first cycle run.
    TSurveillance &Demarre(const std::vector<std::string> &serveurs, std::vector<std::string> arguments = {})
    {
        LanceSurveillance(Surveillance, Observateur, Dossier, serveurs, std::move(arguments));
        EXPECT_TRUE(Pompe([this] { return !Observateur.Cycles.empty(); }, 60000));
        return *Surveillance;
    }
    std::string Log() const { return Dossier + "\\VavovirudEzedivu.log"; }

    std::string Dossier;
    TObservateurEnregistreur Observateur;
    std::unique_ptr<TSurveillance> Surveillance;
};

TEST_F(TestSurveillance, RapporteSesLignesEtSonJournalSansFenetre)
{
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.40.1", 5010, {}), 0u);
    // 127.0.40.2: nothing listens, the connection is refused.
    TSurveillance &s = Demarre({"127.0.40.1", "127.0.40.2"});

    // The start-up's words for the pane alone, the rows made once, checked, and the switch turned on.
    EXPECT_THAT(Observateur.Volet, ElementsAre(A("Fichier LOG : ") + Log()));
    EXPECT_EQ(Observateur.LignesFaites, 1);
    ASSERT_EQ(s.NombreLignes(), 2);
    EXPECT_EQ(s.Ligne(0).Nom, "127.0.40.1");
    EXPECT_TRUE(s.Ligne(0).Coche && s.Ligne(1).Coche);
    EXPECT_THAT(Observateur.Redemarrages, ElementsAre(true));
    EXPECT_TRUE(RedemarrageActif);

    // What the cycle did, row by row, as the host was told it.
    EXPECT_EQ(s.Ligne(0).Image, TRepereLignes::ImageOk);
    EXPECT_EQ(s.Texte(0, TRepereLignes::ColonneDateService), "01/06/2024 10:15:00");
    EXPECT_EQ(s.Ligne(1).Image, TRepereLignes::ImageErreur);
    EXPECT_EQ(s.Texte(1, TRepereLignes::ColonneDateService), "???");
    EXPECT_EQ(s.Texte(1, TRepereLignes::ColonneNbErreurs), "1");
    EXPECT_FALSE(s.Texte(1, TRepereLignes::ColonneTypeErreur).empty());
    const auto dit = [this](int ligne, uint32_t changement) {
        for (const auto &[l, c] : Observateur.Changements)
            if (l == ligne && (c & changement) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(dit(0, ChangementLigne::Image));
    EXPECT_TRUE(dit(0, ChangementLigne::Texte(TRepereLignes::ColonneDateService)));
    EXPECT_TRUE(dit(1, ChangementLigne::Texte(TRepereLignes::ColonneTypeErreur)));
    EXPECT_TRUE(dit(1, ChangementLigne::Texte(TRepereLignes::ColonneDureeErreur)));
    EXPECT_FALSE(dit(0, ChangementLigne::Coche));
    EXPECT_GE(Observateur.Affichages, 2); // after each row's turn, one after the other
    ASSERT_EQ(Observateur.Cycles.size(), 1u);
    EXPECT_EQ(Observateur.Cycles[0], (TBilanCycle{1, 2}));

    // The journal's lines reach the host, then the log file, in the same order.
    ASSERT_EQ(Observateur.Journal.size(), 2u);
    EXPECT_THAT(Observateur.Journal[0], StartsWith(A("Début de la surveillance : ")));
    EXPECT_THAT(Observateur.Journal[1], StartsWith("127.0.40.2    ["));
    EXPECT_THAT(Observateur.Journal[1], HasSubstr(A("] Erreur n°10061 : ")));
    const std::vector<std::string> log = LignesSansDate(Lit(Log()));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr(Observateur.Journal[0]));
    EXPECT_THAT(log[1], HasSubstr(Observateur.Journal[1]));
}

TEST_F(TestSurveillance, ActionsDeLUtilisateurEtSelection)
{
    TSurveillance &s = Demarre({"127.0.40.3", "127.0.40.4"});
    Observateur.Changements.clear();

    // Unticked: told once, and the next cycle leaves the row aside, with no line about it.
    s.CocheLigne(1, false);
    s.CocheLigne(1, false);
    EXPECT_THAT(Observateur.Changements, ElementsAre(std::make_pair(1, ChangementLigne::Coche)));
    const size_t lignesAvant = Observateur.Journal.size();
    s.TimerDogTimer();
    EXPECT_EQ(s.Ligne(1).Image, TRepereLignes::ImageNonCoche);
    EXPECT_EQ(Observateur.Journal.size(), lignesAvant);
    EXPECT_EQ(Observateur.Cycles.back(), (TBilanCycle{1, 1}));

    // All, none, and the restart switch, each told.
    s.ToutCocher();
    EXPECT_TRUE(s.Ligne(0).Coche && s.Ligne(1).Coche);
    EXPECT_EQ(s.Ligne(1).Image, TRepereLignes::ImageEnCours);
    s.DefinitRedemarrage(false);
    EXPECT_THAT(Observateur.Redemarrages, ElementsAre(true, false));
    EXPECT_FALSE(RedemarrageActif);
    s.RienCocher();
    s.CocheServeur("127.0.40.4");
    EXPECT_FALSE(s.Ligne(0).Coche);
    EXPECT_TRUE(s.Ligne(1).Coche);

    // The close saves the selection as the rows stand, journals the end line once, and may go at once.
    EXPECT_EQ(s.Ferme(), TSurveillance::TFermeture::Faite);
    EXPECT_EQ(s.Ferme(), TSurveillance::TFermeture::DejaDemandee);
    EXPECT_EQ(Lit(Dossier + "\\VavovirudEzedivu.dat"), "127.0.40.4\r\n");
    EXPECT_THAT(Observateur.Journal.back(), StartsWith(A("Fin de la surveillance : ")));
    EXPECT_EQ(Observateur.ArretsPrets, 0);
    // The open episode of the first server went to the history at the close.
    EXPECT_THAT(Lit(Dossier + "\\VavovirudEzedivu.csv"), HasSubstr("127.0.40.3"));
}

// What the stop test's timer, dispatched by the cycle's own wait, looks at.
struct TArretPendantAttente
{
    TSurveillance *Surveillance = nullptr;
    TPointService *Silencieux = nullptr;
    bool Fait = false;
    bool EnCycle = false;
    TSurveillance::TFermeture Fermeture = TSurveillance::TFermeture::Refusee;
};
TArretPendantAttente Arret;

void CALLBACK ArreteQuandDemande(HWND, UINT, UINT_PTR id, DWORD)
{
    if (Arret.Fait || Arret.Silencieux->NombreDemandes() == 0)
        return;
    ::KillTimer(nullptr, id);
    Arret.Fait = true;
    Arret.EnCycle = Arret.Surveillance->EnCycle();
    Arret.Fermeture = Arret.Surveillance->Ferme();
}

TEST_F(TestSurveillance, ArretPendantQuUnServeurMuetEstAttendu)
{
    TOptionsPointService muet;
    muet.Muet = true;
    TPointService silencieux;
    ASSERT_EQ(silencieux.Demarre("127.0.40.5", 5010, muet), 0u);
    std::ofstream(Dossier + "\\Domaines.xml", std::ios::binary)
        << "<Servers>\r\n  <Server Name=\"127.0.40.5\" />\r\n  <Server Name=\"127.0.40.6\" />\r\n</Servers>\r\n";
    Surveillance = std::make_unique<TSurveillance>(Observateur);
    ASSERT_EQ(Surveillance->Cree(), 0u);
    Surveillance->Prepare({Dossier + "\\Domaines.xml"});
    Surveillance->Demarre(Dossier);
    // The stop comes from a message that the wait for the silent server's reply dispatches, once it is asked.
    Arret = {Surveillance.get(), &silencieux};
    const UINT_PTR minuterie = ::SetTimer(nullptr, 0, 100, &ArreteQuandDemande);
    ASSERT_NE(minuterie, 0u);
    ASSERT_TRUE(Pompe([] { return Arret.Fait && !Arret.Surveillance->EnCycle(); }, 60000));
    ::KillTimer(nullptr, minuterie);
    EXPECT_TRUE(Arret.EnCycle);
    EXPECT_EQ(Arret.Fermeture, TSurveillance::TFermeture::ApresCycle);
    EXPECT_EQ(Observateur.ArretsPrets, 1);
    EXPECT_FALSE(Surveillance->EnCycle());
    // Nothing recorded after the stop: the second server was never asked, the cycle told no end, and the end line
    // is there once.
    EXPECT_EQ(Surveillance->Ligne(1).Image, TRepereLignes::ImageEnCours);
    EXPECT_TRUE(Observateur.Cycles.empty());
    size_t fins = 0;
    for (const std::string &l : Observateur.Journal)
        if (l.rfind(A("Fin de la surveillance : "), 0) == 0)
            ++fins;
    EXPECT_EQ(fins, 1u);
}
} // namespace
