#include "common/DateHeure.h"
#include "common/Ticks.h"

#include <gtest/gtest.h>

namespace
{
TEST(DateHeure, OrigineEtDatesConnues)
{
    EXPECT_DOUBLE_EQ(ComposeDateHeure({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(ComposeDateHeure({1900, 1, 1, 0, 0, 0, 0}), 2.0);
    EXPECT_DOUBLE_EQ(ComposeDateHeure({2000, 1, 1, 0, 0, 0, 0}), 36526.0);
    EXPECT_DOUBLE_EQ(ComposeDateHeure({2024, 3, 5, 12, 0, 0, 0}), 45356.5);
}

TEST(DateHeure, AllerRetour)
{
    const TComposantsDateHeure cas[] = {
        {2024, 2, 29, 23, 59, 59, 999}, {1999, 12, 31, 0, 0, 0, 0}, {2026, 12, 16, 1, 2, 3, 4}, {2100, 3, 1, 14, 7, 9, 0}};
    for (const auto &c : cas)
    {
        const TComposantsDateHeure r = DecomposeDateHeure(ComposeDateHeure(c));
        EXPECT_EQ(r.Annee, c.Annee);
        EXPECT_EQ(r.Mois, c.Mois);
        EXPECT_EQ(r.Jour, c.Jour);
        EXPECT_EQ(r.Heure, c.Heure);
        EXPECT_EQ(r.Minute, c.Minute);
        EXPECT_EQ(r.Seconde, c.Seconde);
        EXPECT_EQ(r.Milliseconde, c.Milliseconde);
    }
}

TEST(DateHeure, SecondesEcouleesTronqueesSansErreurDArrondi)
{
    const TDateHeure debut = ComposeDateHeure({2026, 12, 16, 10, 0, 0, 0});
    for (int s : {0, 1, 59, 120, 121, 301, 86399, 86400, 100000})
    {
        const TDateHeure fin = debut + s / 86400.0;
        EXPECT_EQ(SecondesEcoulees(debut, fin), s) << s;
        EXPECT_EQ(SecondesEcouleesBornees(debut, fin), static_cast<uint32_t>(s)) << s;
    }
    EXPECT_EQ(SecondesEcoulees(debut, debut + 1.999 / 86400.0), 1);
    EXPECT_EQ(SecondesEcoulees(debut, debut - 1.5 / 86400.0), -1);
}

TEST(DateHeure, HorlogeReculeeCompteZero)
{
    const TDateHeure debut = ComposeDateHeure({2026, 12, 16, 10, 0, 0, 0});
    EXPECT_EQ(SecondesEcouleesBornees(debut, debut - 3600.0 / 86400.0), 0u);
}

TEST(Ticks, EcartSurvitAuRebouclage)
{
    EXPECT_EQ(EcartTicks(100, 350), 250u);
    EXPECT_EQ(EcartTicks(0xFFFFFF00u, 0x100u), 0x200u);
    EXPECT_EQ(EcartTicks(5, 5), 0u);
}
} // namespace
