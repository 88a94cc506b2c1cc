#include "app/EtatConsole.h"
#include "app/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "env/RecherchesSysteme.h"
#include "protocol/GetInfoServeur.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The monitor's clock and its restart threads are replaced: 120 s, 121 s and 301 s pass without waiting,
// and no service is touched.
TDateHeure Horloge = 0;
TDateHeure HorlogeTest()
{
    return Horloge;
}
void Avance(double secondes)
{
    Horloge += secondes / 86400.0;
}

std::vector<std::optional<std::string>> Demarrages;
bool RefuseThread = false;
TThreadRedemarrer *DemarreurTest(std::optional<std::string> nom)
{
    if (RefuseThread)
        return nullptr;
    Demarrages.push_back(std::move(nom));
    // The monitor only keeps the pointer; the watch cycle would use it.
    static char faux;
    return reinterpret_cast<TThreadRedemarrer *>(&faux);
}

class SurveilleUnServeur : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Horloge = ComposeDateHeure({2026, 12, 16, 10, 0, 0, 0});
        RemplaceSourceDateHeure(&HorlogeTest);
        Ancien = TSurveilleUnServeur::DemarreurRedemarrage;
        TSurveilleUnServeur::DemarreurRedemarrage = &DemarreurTest;
        Demarrages.clear();
        RefuseThread = false;
        RedemarrageActif = true;
    }
    void TearDown() override
    {
        RemplaceSourceDateHeure(nullptr);
        TSurveilleUnServeur::DemarreurRedemarrage = Ancien;
        RedemarrageActif = false;
    }
    TSurveilleUnServeur::TDemarreur Ancien = nullptr;
};

TEST_F(SurveilleUnServeur, MachineLocaleSelonLeNomDeLOrdinateur)
{
    const std::string local = NomOrdinateur();
    ASSERT_FALSE(local.empty());
    std::string autreCasse = local;
    for (char &c : autreCasse)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;

    EXPECT_FALSE(TSurveilleUnServeur("").NomMachine.has_value());
    EXPECT_FALSE(TSurveilleUnServeur(local).NomMachine.has_value());
    EXPECT_FALSE(TSurveilleUnServeur(autreCasse).NomMachine.has_value());
    for (const std::string &autre : {local + ".domaine.local", std::string("127.0.0.1"), std::string("SRV-DISTANT")}) {
        TSurveilleUnServeur s(autre);
        ASSERT_TRUE(s.NomMachine.has_value()) << autre;
        EXPECT_EQ(*s.NomMachine, autre);
    }
    TSurveilleUnServeur s("x");
    ASSERT_NE(s.InfoServeur, nullptr);
    EXPECT_EQ(s.InfoServeur->FiltreAttente, 0u);
    EXPECT_EQ(s.ThreadRedemarrage, nullptr);
    EXPECT_EQ(s.NbErreurs, 0);
}

TEST_F(SurveilleUnServeur, EpisodesComptesEtChronometres)
{
    TSurveilleUnServeur s("SRV");
    s.TermineErreur(); // no episode: nothing changes
    EXPECT_EQ(s.DureeTotaleErreurs, 0u);
    EXPECT_FALSE(s.TesteRedemarrage(10061));

    const TDateHeure debut = Horloge;
    s.DebuteErreur();
    EXPECT_EQ(s.DateDerniereErreur, debut);
    EXPECT_EQ(s.DebutErreur, debut);
    EXPECT_EQ(s.NbErreurs, 1);
    EXPECT_EQ(s.DelaiRedemarrage, 120u);

    Avance(30);
    EXPECT_FALSE(s.TesteRedemarrage(1460));
    EXPECT_EQ(s.DureeErreur, 30u);
    // The episode's length is measured when it ends, not taken from the last decision.
    Avance(45);
    s.TermineErreur();
    EXPECT_EQ(s.DureeTotaleErreurs, 75u);
    EXPECT_EQ(s.DureeErreur, 0u);
    EXPECT_EQ(s.DebutErreur, 0);
    EXPECT_EQ(s.DelaiRedemarrage, 0u);
    EXPECT_EQ(s.DateDerniereErreur, debut);
    EXPECT_EQ(s.NbErreurs, 1);

    Avance(100);
    s.DebuteErreur();
    EXPECT_EQ(s.NbErreurs, 2);
    EXPECT_EQ(s.DureeTotaleErreurs, 75u);
    Avance(10);
    s.TermineErreur();
    EXPECT_EQ(s.DureeTotaleErreurs, 85u);
}

TEST_F(SurveilleUnServeur, PremiereTentativeApres120PuisTous180)
{
    TSurveilleUnServeur s("SRV");
    s.DebuteErreur();
    Avance(120);
    EXPECT_FALSE(s.TesteRedemarrage(10061)) << "at exactly 120 s, no attempt";
    Avance(1);
    EXPECT_TRUE(s.TesteRedemarrage(10061));
    EXPECT_NE(s.ThreadRedemarrage, nullptr);
    EXPECT_EQ(s.DelaiRedemarrage, 301u);
    ASSERT_EQ(Demarrages.size(), 1u);
    EXPECT_EQ(Demarrages[0], std::optional<std::string>("SRV"));

    s.ThreadRedemarrage = nullptr; // collected by the watch cycle
    Avance(180);
    EXPECT_FALSE(s.TesteRedemarrage(10061));
    EXPECT_EQ(s.DureeErreur, 301u);
    Avance(1);
    EXPECT_TRUE(s.TesteRedemarrage(10060));
    EXPECT_EQ(s.DelaiRedemarrage, 482u);
    EXPECT_EQ(Demarrages.size(), 2u);
}

TEST_F(SurveilleUnServeur, SeulsLesCodesDeRedemarrageDeclenchent)
{
    for (uint32_t code : {1060u, 10057u, 10060u, 10061u, 10064u, 10065u}) {
        Horloge = ComposeDateHeure({2026, 12, 16, 10, 0, 0, 0});
        TSurveilleUnServeur s("");
        s.DebuteErreur();
        Avance(500);
        EXPECT_TRUE(s.TesteRedemarrage(code)) << code;
        EXPECT_FALSE(Demarrages.back().has_value()) << "an empty name restarts locally";
    }
    TSurveilleUnServeur s("SRV");
    s.DebuteErreur();
    const size_t avant = Demarrages.size();
    for (uint32_t code : {1460u, 13u, 87u, 10062u, 18u, 5u}) {
        Avance(1000);
        EXPECT_FALSE(s.TesteRedemarrage(code)) << code;
    }
    EXPECT_EQ(Demarrages.size(), avant);
    // A code outside the table did not reset the threshold: a restart code may attempt at once.
    EXPECT_TRUE(s.TesteRedemarrage(10061));
}

TEST_F(SurveilleUnServeur, InterrupteurCoupe)
{
    TSurveilleUnServeur s("SRV");
    s.DebuteErreur();
    RedemarrageActif = false;
    Avance(200);
    EXPECT_FALSE(s.TesteRedemarrage(10061));
    EXPECT_EQ(s.DureeErreur, 200u) << "the time in error advances with the switch off";
    EXPECT_TRUE(Demarrages.empty());
    RedemarrageActif = true;
    Avance(10);
    EXPECT_TRUE(s.TesteRedemarrage(10061));
}

TEST_F(SurveilleUnServeur, HorlogeReculeeCompteZero)
{
    TSurveilleUnServeur s("SRV");
    s.DebuteErreur();
    Avance(-3600);
    EXPECT_FALSE(s.TesteRedemarrage(10061));
    EXPECT_EQ(s.DureeErreur, 0u);
    s.TermineErreur();
    EXPECT_EQ(s.DureeTotaleErreurs, 0u);
}

TEST_F(SurveilleUnServeur, ThreadImpossibleNeComptePasCommeTentative)
{
    TSurveilleUnServeur s("SRV");
    s.DebuteErreur();
    Avance(150);
    RefuseThread = true;
    EXPECT_FALSE(s.TesteRedemarrage(10061));
    EXPECT_EQ(s.ThreadRedemarrage, nullptr);
    EXPECT_EQ(s.DelaiRedemarrage, 120u);
    RefuseThread = false;
    Avance(10);
    EXPECT_TRUE(s.TesteRedemarrage(10061));
}

TEST_F(SurveilleUnServeur, SiMuetLeDelaiDepasseDeclencheAussi)
{
    TSurveilleUnServeur s("SRV");
    s.RedemarreSiMuet = true;
    s.DebuteErreur();
    Avance(121);
    EXPECT_FALSE(s.TesteRedemarrage(13));
    EXPECT_TRUE(s.TesteRedemarrage(1460));
    EXPECT_TRUE(EstCodeRedemarrage(1460, true));
    EXPECT_FALSE(EstCodeRedemarrage(1460));
    EXPECT_TRUE(EstCodeRedemarrage(10061, true));
}

TEST_F(SurveilleUnServeur, CeQueLHistoriqueRetientDeLEpisode)
{
    // Attempts counted per episode; the episode that ends keeps its start, end and length.
    TSurveilleUnServeur s("SRV");
    s.DebuteErreur();
    const TDateHeure debut = Horloge;
    s.ResultatDerniereTentative = 7;
    Avance(121);
    EXPECT_TRUE(s.TesteRedemarrage(10061));
    Avance(181);
    EXPECT_TRUE(s.TesteRedemarrage(10061));
    EXPECT_EQ(s.TentativesEpisode, 2);
    EXPECT_EQ(s.DureeEpisodeEnCours(), 302u);
    Avance(8);
    s.TermineErreur();
    EXPECT_EQ(s.DernierEpisode.Debut, debut);
    EXPECT_EQ(s.DernierEpisode.Fin, Horloge);
    EXPECT_EQ(s.DernierEpisode.Duree, 310u);
    EXPECT_EQ(s.DureeTotaleErreurs, 310u);
    EXPECT_EQ(s.DureeEpisodeEnCours(), 0u);
    // A new episode starts with no attempt and no result.
    s.DebuteErreur();
    EXPECT_EQ(s.TentativesEpisode, 0);
    EXPECT_FALSE(s.ResultatDerniereTentative.has_value());
}
} // namespace
