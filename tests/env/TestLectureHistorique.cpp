// The outage history read back for the timeline strips: the episodes of a span, from lines the writer composed.
#include "env/LectureHistorique.h"
#include "env/LigneHistorique.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TFormatDateLocale FormatFrancais()
{
    return *TFormatDateLocale::Deduit("22/11/2033 13:44:55", "22/11/2033 01:44:55");
}

int64_t Ms(int jour, int heure, int minute, int seconde = 0)
{
    return MillisecondesLocales(ComposeDateHeure({2026, 12, jour, heure, minute, seconde, 0}));
}

std::string Ligne(const char *serveur, const char *debut, const char *fin, uint32_t duree, int32_t code,
                  const char *texte = "Connexion refusée")
{
    TEpisodePanne e;
    e.Serveur = serveur;
    e.Debut = debut;
    e.Fin = fin;
    e.DureeSecondes = duree;
    e.CodePremiereErreur = code;
    e.TexteErreur = texte;
    return ComposeLigneHistorique(e);
}

TEST(LectureHistorique, EpisodesDeLaPeriodeLignesIllisiblesIgnorees)
{
    const std::string contenu =
        std::string(EnteteHistoriqueUtf8) + "\r\n" +
        Ligne("AVANT", "15/12/2026 01:00:00", "15/12/2026 02:00:00", 3600, 10061) +     // ended before the span
        Ligne("SRV1", "16/12/2026 01:00:00", "16/12/2026 01:30:00", 1800, 10061) +     // inside
        Ligne("SRV2", "15/12/2026 23:50:00", "16/12/2026 00:10:00", 1200, -5) +        // across its start
        Ligne("SRV3", "16/12/2026 07:00:00", "", 600, 1460, "deux;\r\nlignes \"x\"") + // open at the close
        Ligne("MINUIT", "16/12/2026", "16/12/2026 00:05:00", 300, 11001) +             // written at midnight
        Ligne("FAUX", "16/12/2026 25:00:00", "", 60, 1) +                              // no such time
        Ligne("FAUX", "16/12/2026 02:00:00", "hier", 60, 1) +                          // end unreadable
        Ligne("FAUX", "16/12/2026 02:00:00", "16/12/2026 01:00:00", 60, 1) +           // ends before it begins
        "FAUX;16/12/2026 02:00:00\r\n" +                                                // fields missing
        "\r\n" + Ligne("APRES", "17/12/2026 09:00:00", "", 60, 10060) +                // after the span
        Ligne("SRV4", "16/12/2026 09:00:00", "16/12/2026 09:01:00", 60, 10060);       // last, with its CR LF
    const TLectureHistorique lu = LitHistorique(contenu, FormatFrancais(), Ms(16, 0, 0), Ms(16, 12, 0));
    EXPECT_EQ(lu.LignesIgnorees, 4u);
    const struct
    {
        const char *Serveur;
        int64_t Debut, Fin;
        int32_t Code;
    } attendus[] = {
        {"SRV1", Ms(16, 1, 0), Ms(16, 1, 30), 10061},   {"SRV2", Ms(15, 23, 50), Ms(16, 0, 10), -5},
        {"SRV3", Ms(16, 7, 0), Ms(16, 7, 10), 1460},    {"MINUIT", Ms(16, 0, 0), Ms(16, 0, 5), 11001},
        {"SRV4", Ms(16, 9, 0), Ms(16, 9, 1), 10060},
    };
    ASSERT_EQ(lu.Episodes.size(), std::size(attendus));
    for (size_t i = 0; i < std::size(attendus); ++i) {
        SCOPED_TRACE(attendus[i].Serveur);
        EXPECT_EQ(lu.Episodes[i].Serveur, attendus[i].Serveur);
        EXPECT_EQ(lu.Episodes[i].DebutMs, attendus[i].Debut);
        EXPECT_EQ(lu.Episodes[i].FinMs, attendus[i].Fin);
        EXPECT_EQ(lu.Episodes[i].Code, attendus[i].Code);
    }
}

TEST(LectureHistorique, TexteVideTronqueOuGuillemetsJamaisFermes)
{
    const TFormatDateLocale f = FormatFrancais();
    EXPECT_TRUE(LitHistorique("", f, 0, Ms(31, 0, 0)).Episodes.empty());
    // A line cut by the file's end still reads when its fields are whole.
    const std::string coupee = "SRV;16/12/2026 01:00:00;16/12/2026 01:30:00;1800;10061";
    EXPECT_EQ(LitHistorique(coupee, f, 0, Ms(31, 0, 0)).Episodes.size(), 1u);
    // Quotes that never close swallow the rest of the file, which is then one unreadable record.
    const std::string ouvert = Ligne("A", "16/12/2026 01:00:00", "", 60, 1) + "B;\"16/12/2026 01:00:00;;60;1\r\n" +
                               Ligne("C", "16/12/2026 01:00:00", "", 60, 1);
    const TLectureHistorique lu = LitHistorique(ouvert, f, 0, Ms(31, 0, 0));
    ASSERT_EQ(lu.Episodes.size(), 1u);
    EXPECT_EQ(lu.Episodes[0].Serveur, "A");
    EXPECT_EQ(lu.LignesIgnorees, 1u);
}
} // namespace
