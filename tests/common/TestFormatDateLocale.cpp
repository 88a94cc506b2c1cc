// Dates the system wrote in the user's format, read back: the format learnt from two samples of a known moment.
#include "common/FormatDateLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {
struct TCasLecture
{
    const char *Texte;
    std::optional<TComposantsDateHeure> Attendu;
};

void VerifieLectures(const TFormatDateLocale &format, std::initializer_list<TCasLecture> cas)
{
    for (const TCasLecture &c : cas) {
        SCOPED_TRACE(c.Texte);
        const std::optional<TDateHeure> lu = format.Lit(c.Texte);
        ASSERT_EQ(lu.has_value(), c.Attendu.has_value());
        if (!lu)
            continue;
        const TComposantsDateHeure d = DecomposeDateHeure(*lu);
        EXPECT_EQ(d.Annee, c.Attendu->Annee);
        EXPECT_EQ(d.Mois, c.Attendu->Mois);
        EXPECT_EQ(d.Jour, c.Attendu->Jour);
        EXPECT_EQ(d.Heure, c.Attendu->Heure);
        EXPECT_EQ(d.Minute, c.Attendu->Minute);
        EXPECT_EQ(d.Seconde, c.Attendu->Seconde);
    }
}

TEST(FormatDateLocale, JourMoisAnnee24Heures)
{
    const auto f = TFormatDateLocale::Deduit("22/11/2033 13:44:55", "22/11/2033 01:44:55");
    ASSERT_TRUE(f);
    VerifieLectures(*f, {
                            {"05/03/2026 07:08:09", TComposantsDateHeure{2026, 3, 5, 7, 8, 9, 0}},
                            {"5/3/2026 23:59:59", TComposantsDateHeure{2026, 3, 5, 23, 59, 59, 0}},
                            // Midnight: the system writes the date alone.
                            {"29/02/2028", TComposantsDateHeure{2028, 2, 29, 0, 0, 0, 0}},
                            {"29/02/2027 10:00:00", std::nullopt}, // no such day
                            {"05/13/2026 10:00:00", std::nullopt},
                            {"05/03/2026 24:00:00", std::nullopt},
                            {"05/03/2026 10:00", std::nullopt}, // a field short
                            {"05/03/2026 10:00:00:01", std::nullopt},
                            {"Serveur", std::nullopt},
                            {"", std::nullopt},
                            {"05/03/99999 10:00:00", std::nullopt},
                        });
}

TEST(FormatDateLocale, AutresOrdresAnneesCourtesEtDouzeHeures)
{
    const struct
    {
        const char *ApresMidi, *Matin;
        const char *Texte;
        TComposantsDateHeure Attendu;
    } cas[] = {
        {"11/22/2033 1:44:55 PM", "11/22/2033 1:44:55 AM", "3/5/2026 7:08:09 PM", {2026, 3, 5, 19, 8, 9, 0}},
        {"11/22/2033 1:44:55 PM", "11/22/2033 1:44:55 AM", "3/5/2026 12:08:09 AM", {2026, 3, 5, 0, 8, 9, 0}},
        {"11/22/2033 1:44:55 PM", "11/22/2033 1:44:55 AM", "3/5/2026 12:08:09 PM", {2026, 3, 5, 12, 8, 9, 0}},
        {"2033-11-22 13:44:55", "2033-11-22 01:44:55", "2026-03-05 07:08:09", {2026, 3, 5, 7, 8, 9, 0}},
        {"22.11.33 13:44", "22.11.33 01:44", "05.03.26 07:08", {2026, 3, 5, 7, 8, 0, 0}},
        // The designator before the time.
        {"2033/11/22 PM 1:44:55", "2033/11/22 AM 1:44:55", "2026/03/05 PM 3:00:01", {2026, 3, 5, 15, 0, 1, 0}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.ApresMidi) + " | " + c.Texte);
        const auto f = TFormatDateLocale::Deduit(c.ApresMidi, c.Matin);
        ASSERT_TRUE(f);
        VerifieLectures(*f, {{c.Texte, c.Attendu}});
    }
    const auto douze = TFormatDateLocale::Deduit("11/22/2033 1:44:55 PM", "11/22/2033 1:44:55 AM");
    ASSERT_TRUE(douze);
    VerifieLectures(*douze, {{"3/5/2026 7:08:09 XM", std::nullopt}, {"3/5/2026 13:08:09 PM", std::nullopt}});
}

TEST(FormatDateLocale, FormatsQuiNeSeLisentPas)
{
    const struct
    {
        const char *ApresMidi, *Matin;
    } cas[] = {
        {"22-nov.-2033 13:44:55", "22-nov.-2033 01:44:55"}, // the month as a word
        {"13:44:55 22/11/2033", "01:44:55 22/11/2033"},     // the time first
        {"22/11/2033 1:44:55", "22/11/2033 1:44:55"},       // 12 hours with nothing to tell them apart
        {"22/11/2033", "22/11/2033"},                       // no time
        {"22/11/2033 13:44:55", "22/11/2033 01:44"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.ApresMidi);
        EXPECT_FALSE(TFormatDateLocale::Deduit(c.ApresMidi, c.Matin));
    }
}
} // namespace
