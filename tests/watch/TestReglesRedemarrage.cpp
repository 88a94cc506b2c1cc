// The restart rules that need no window: the general outage's hold and release, and the restart limit's count and
// its doubling wait.
#include "watch/LimiteTentatives.h"
#include "watch/PanneGenerale.h"
#include "tests/watch/ImpressionBilan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
TEST(PanneGenerale, SeuilDeTroisServeursEtDePourcentage)
{
    const struct
    {
        uint32_t X, Y, P;
        bool Panne;
        uint32_t Pourcent;
    } cas[] = {
        {2, 2, 50, false, 100},  // every server, but only two: no outage of the console
        {3, 3, 50, true, 100},   // exactly 3
        {3, 6, 50, true, 50},    // exactly P %
        {3, 7, 50, false, 42},   // just under
        {9, 100, 10, false, 9},  // 3 or more, under P
        {10, 100, 10, true, 10}, // exactly P % at the lowest P
        {3, 3, 100, true, 100},
        {3, 4, 100, false, 75},
        {0, 0, 50, false, 0},    // nothing monitored
        {1, 3, 10, false, 33},   // rounded down
        {2, 3, 10, false, 66},
        // No wrap: X * 100 is past 32 bits.
        {4000000000u, 4000000000u, 100, true, 100},
        {3000000000u, 4000000000u, 80, false, 75},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::Message() << c.X << " sur " << c.Y << " a " << c.P << " %");
        const TBilanCycle bilan{c.X, c.Y};
        EXPECT_EQ(EstPanneGenerale(bilan, c.P), c.Panne);
        EXPECT_EQ(PourcentageEnErreur(bilan), c.Pourcent);
    }
}

TEST(PanneGenerale, UnRedemarrageEnCoursCompteEnErreurLaMaintenanceNeComptePas)
{
    using I = TIssueTour;
    const struct
    {
        std::vector<TIssueTour> Issues;
        uint32_t Seuil;
        TBilanCycle Bilan;
        bool Panne;
    } cas[] = {
        // Two failing and one restarting out of four is an outage at 75 %: the restart in progress does not hide it.
        {{I::Reussite, I::Echec, I::RedemarrageEnCours, I::Maintenance, I::Maintenance, I::Echec}, 75, {3, 4}, true},
        // 3 of the 3 monitored: held. Were the servers under maintenance monitored, 3 of 6 (50 %) would hold nothing.
        {{I::Echec, I::Maintenance, I::Echec, I::Maintenance, I::Echec, I::Maintenance}, 60, {3, 3}, true},
        // Two failing and one answering: no outage. Were the servers under maintenance failing, 5 of 6 would be one.
        {{I::Maintenance, I::Echec, I::Maintenance, I::Reussite, I::Maintenance, I::Echec}, 50, {2, 3}, false},
        // Nothing but maintenance: nothing monitored.
        {{I::Maintenance, I::Maintenance, I::Maintenance}, 10, {0, 0}, false},
    };
    int n = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::Message() << "cas " << ++n);
        TBilanCycle bilan;
        for (const TIssueTour issue : c.Issues)
            AjouteAuBilan(bilan, issue);
        EXPECT_EQ(bilan, c.Bilan);
        EXPECT_EQ(EstPanneGenerale(bilan, c.Seuil), c.Panne);
    }
}

TEST(PanneGenerale, UneLigneParChangementJamaisUneParCycle)
{
    TPanneGenerale panne(50);
    const struct
    {
        TBilanCycle Bilan;
        TChangementPanne Changement;
        bool Suspendu;
    } cycles[] = {
        {{1, 10}, TChangementPanne::Aucun, false},
        {{10, 10}, TChangementPanne::Suspension, true},
        {{10, 10}, TChangementPanne::Aucun, true},
        {{5, 10}, TChangementPanne::Aucun, true}, // still at P %
        {{4, 10}, TChangementPanne::Reprise, false},
        {{4, 10}, TChangementPanne::Aucun, false},
        {{3, 6}, TChangementPanne::Suspension, true},
        {{2, 2}, TChangementPanne::Reprise, false}, // under three servers
        {{0, 0}, TChangementPanne::Aucun, false},
    };
    int n = 0;
    for (const auto &c : cycles) {
        SCOPED_TRACE(::testing::Message() << "cycle " << ++n);
        EXPECT_EQ(panne.Juge(c.Bilan), c.Changement);
        EXPECT_EQ(panne.Suspendu(), c.Suspendu);
    }
}

TEST(LimiteTentatives, LAttenteDoubleJusquAUneHeureSeulementAvecUneLimite)
{
    const struct
    {
        uint32_t Faites;
        bool Doublement;
        uint32_t Delai;
    } cas[] = {
        {1, true, 180},   {2, true, 360},    {3, true, 720},    {4, true, 1440},
        {5, true, 2880},  {6, true, 3600},   {7, true, 3600},   {100, true, 3600},
        {UINT32_MAX, true, 3600},            {0, true, 180},
        {1, false, 180},  {5, false, 180},   {100, false, 180},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::Message() << c.Faites << (c.Doublement ? " avec" : " sans") << " limite");
        EXPECT_EQ(DelaiApresTentative(c.Faites, c.Doublement), c.Delai);
    }
}

TEST(LimiteTentatives, AbandonDitUneFoisEtRemiseAZero)
{
    TLimiteTentatives limite(2);
    EXPECT_FALSE(limite.Epuisee());
    EXPECT_FALSE(limite.Abandonne()); // failing before the last attempt: nothing to say yet
    EXPECT_EQ(limite.Compte(), 180u);
    EXPECT_FALSE(limite.Epuisee());
    EXPECT_EQ(limite.Compte(), 360u);
    EXPECT_TRUE(limite.Epuisee());
    EXPECT_TRUE(limite.Abandonne());
    EXPECT_FALSE(limite.Abandonne()); // said once
    EXPECT_TRUE(limite.Abandonnee());
    EXPECT_EQ(limite.Tentatives(), 2u);

    limite.Remet();
    EXPECT_FALSE(limite.Epuisee());
    EXPECT_FALSE(limite.Abandonnee());
    EXPECT_EQ(limite.Tentatives(), 0u);
    // The pace starts again too.
    EXPECT_EQ(limite.Compte(), 180u);

    TLimiteTentatives une(1);
    EXPECT_EQ(une.Compte(), 180u);
    EXPECT_TRUE(une.Epuisee());
    EXPECT_TRUE(une.Abandonne());
}

TEST(LimiteTentatives, SansLimiteJamaisEpuisee)
{
    TLimiteTentatives limite;
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(limite.Compte(), 180u);
    EXPECT_FALSE(limite.Epuisee());
    EXPECT_FALSE(limite.Abandonne());
}
} // namespace
