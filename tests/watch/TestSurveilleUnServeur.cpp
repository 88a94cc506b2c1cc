#include "watch/EtatConsole.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "env/RecherchesSysteme.h"
#include "protocol/GetInfoServeur.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {
// The monitor's clock and its restart threads are replaced: 120 s, 121 s and 301 s pass without waiting,
// and no service is touched.
TDateHeure Horloge = 0;
TDateHeure HorlogeTest()
{
    return Horloge;
}
// The monotonic clock durations are measured on, far from 0.
constexpr uint64_t TicksDepart = 1000000000;
uint64_t Ticks = TicksDepart;
uint64_t TicksTest()
{
    return Ticks;
}
// Time passes: both clocks move on.
void Avance(double secondes)
{
    Horloge += secondes / 86400.0;
    Ticks += static_cast<uint64_t>(secondes * 1000);
}
// The local clock alone jumps: summer time, a clock set by hand or by the time service.
void SauteHorlogeLocale(double secondes)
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
        Ticks = TicksDepart;
        RemplaceSourceDateHeure(&HorlogeTest);
        RemplaceSourceTicksMonotones(&TicksTest);
        Ancien = TSurveilleUnServeur::DemarreurRedemarrage;
        TSurveilleUnServeur::DemarreurRedemarrage = &DemarreurTest;
        Demarrages.clear();
        RefuseThread = false;
        RedemarrageActif = true;
    }
    void TearDown() override
    {
        RemplaceSourceDateHeure(nullptr);
        RemplaceSourceTicksMonotones(nullptr);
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

TEST_F(SurveilleUnServeur, LesDureesNeSuiventPasLesSautsDeLHeureLocale)
{
    // The local clock jumps 40 s into an episode; the pace of restarts and the time in error keep to the time that
    // passed. The dates shown and written are the local clock's, as it stands.
    const struct
    {
        const char *Quoi;
        double Saut;
    } cas[] = {
        {"passage a l'heure d'ete", 3600},
        {"retour a l'heure d'hiver", -3600},
        {"horloge avancee de 5 h a la main", 5 * 3600},
        {"horloge retardee de 5 h par le service de temps", -5 * 3600},
        {"horloge qui avait 2 jours d'avance remise a l'heure", -2 * 86400},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Quoi);
        Demarrages.clear();
        TSurveilleUnServeur s("SRV");
        s.DebuteErreur();
        Avance(40);
        SauteHorlogeLocale(c.Saut);
        // A failure 40 s old is not restarted, however far the local clock moved.
        EXPECT_FALSE(s.TesteRedemarrage(10061));
        EXPECT_EQ(s.DureeErreur, 40u);
        EXPECT_TRUE(Demarrages.empty());
        Avance(80);
        EXPECT_FALSE(s.TesteRedemarrage(10061)) << "120 s into the episode";
        Avance(1);
        EXPECT_TRUE(s.TesteRedemarrage(10061));
        s.ThreadRedemarrage = nullptr;
        EXPECT_EQ(s.DelaiRedemarrage, 301u);
        // The next attempt 180 s later, whatever the local clock does meanwhile.
        SauteHorlogeLocale(-c.Saut);
        Avance(180);
        EXPECT_FALSE(s.TesteRedemarrage(10061));
        Avance(1);
        EXPECT_TRUE(s.TesteRedemarrage(10061));
        s.ThreadRedemarrage = nullptr;
        SauteHorlogeLocale(c.Saut);
        Avance(18);
        EXPECT_EQ(s.DureeEpisodeEnCours(), 320u);
        s.TermineErreur();
        // The history's length and the total in error are the time that passed; its end is the local clock's date.
        EXPECT_EQ(s.DernierEpisode.Duree, 320u);
        EXPECT_EQ(s.DureeTotaleErreurs, 320u);
        EXPECT_EQ(s.DernierEpisode.Fin, Horloge);
        Avance(3600);
    }
}

TEST_F(SurveilleUnServeur, UnEpisodeDePlusDe49JoursEtDemi)
{
    // A 32-bit millisecond counter starts again from 0 after 49.7 days; a service watched for months gets there.
    TSurveilleUnServeur s("SRV");
    RedemarrageActif = false;
    s.DebuteErreur();
    Avance(50.0 * 86400 + 7);
    EXPECT_FALSE(s.TesteRedemarrage(10061));
    EXPECT_EQ(s.DureeErreur, 50u * 86400 + 7);
    RedemarrageActif = true;
    EXPECT_TRUE(s.TesteRedemarrage(10061));
    s.ThreadRedemarrage = nullptr;
    Avance(20.0 * 86400);
    s.TermineErreur();
    EXPECT_EQ(s.DureeTotaleErreurs, 70u * 86400 + 7);
}

TEST_F(SurveilleUnServeur, AvecUneLimiteLAttenteDoubleJusquAUneHeurePuisLeServeurEstAbandonne)
{
    // /tentatives:7: 180 s after the first attempt, then 360, 720, 1440, 2880, then never more than an hour.
    TSurveilleUnServeur s("SRV");
    s.Limite = TLimiteTentatives(7);
    s.DebuteErreur();
    const uint32_t attentes[] = {180, 360, 720, 1440, 2880, 3600};
    uint32_t depuisDebut = 121;
    Avance(121);
    for (size_t n = 0; n < std::size(attentes); ++n) {
        SCOPED_TRACE(n + 1);
        ASSERT_TRUE(s.TesteRedemarrage(10061));
        s.ThreadRedemarrage = nullptr;
        EXPECT_EQ(s.DelaiRedemarrage, depuisDebut + attentes[n]);
        // Not a second sooner.
        Avance(attentes[n]);
        EXPECT_FALSE(s.TesteRedemarrage(10061));
        Avance(1);
        depuisDebut += attentes[n] + 1;
    }
    // The seventh and last attempt; then none however long the failure lasts.
    EXPECT_TRUE(s.TesteRedemarrage(10061));
    s.ThreadRedemarrage = nullptr;
    Avance(10 * 3600);
    EXPECT_FALSE(s.TesteRedemarrage(10061));
    EXPECT_EQ(Demarrages.size(), 7u);
}

TEST_F(SurveilleUnServeur, CocherDeNouveauRemetLeCompteEtLeRythme)
{
    // /tentatives:6 after five attempts: the next one is 2880 s away. Ticked again 200 s after the last attempt, the
    // row starts a new count, whose first attempt does not wait for the old pace, yet never comes sooner than 180 s
    // after the last one.
    struct TCas
    {
        const char *Quoi;
        uint32_t DepuisDerniere; // s between the last attempt and the row ticked again
        bool Aussitot;           // an attempt at the very next failing check
    };
    for (const TCas c : {TCas{"200 s apres", 200, true}, TCas{"60 s apres", 60, false}}) {
        SCOPED_TRACE(c.Quoi);
        TSurveilleUnServeur s("SRV");
        s.Limite = TLimiteTentatives(6);
        s.DebuteErreur();
        Avance(121);
        for (int n = 0; n < 5; ++n) {
            ASSERT_TRUE(s.TesteRedemarrage(10061)) << n;
            s.ThreadRedemarrage = nullptr;
            if (n < 4)
                Avance(s.DelaiRedemarrage - s.DureeErreur + 1);
        }
        ASSERT_EQ(s.DelaiRedemarrage - s.DureeErreur, 2880u);
        Avance(c.DepuisDerniere);
        s.RemetTentatives();
        EXPECT_EQ(s.TesteRedemarrage(10061), c.Aussitot);
        if (!c.Aussitot) {
            s.ThreadRedemarrage = nullptr;
            Avance(180 - c.DepuisDerniere);
            EXPECT_FALSE(s.TesteRedemarrage(10061));
            Avance(1);
            EXPECT_TRUE(s.TesteRedemarrage(10061));
        }
        s.ThreadRedemarrage = nullptr;
        // The new count's pace: 180 s after its first attempt.
        EXPECT_EQ(s.DelaiRedemarrage - s.DureeErreur, 180u);
    }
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
