#include "env/LigneHistorique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
TEST(ChampHistorique, GuillemetsSeulementQuandIlLeFaut)
{
    const struct
    {
        std::string texte;
        std::string attendu;
    } cas[] = {
        {"", ""},
        {"SRV-01", "SRV-01"},
        {"Connexion refusée, délai", "Connexion refusée, délai"},
        {"a;b", "\"a;b\""},
        {"dit \"non\"", "\"dit \"\"non\"\"\""},
        {"\"", "\"\"\"\""},
        {"deux\r\nlignes", "\"deux\r\nlignes\""},
        {"cr\rseul", "\"cr\rseul\""},
        {"lf\nseul", "\"lf\nseul\""},
        {";", "\";\""},
    };
    for (const auto &c : cas)
        EXPECT_EQ(ChampHistorique(c.texte), c.attendu) << c.texte;
}

TEST(ComposeLigneHistorique, ChampsDansLOrdreDesTitres)
{
    TEpisodePanne ferme{"SRV-01", "05/03/2024 14:07:09", "05/03/2024 14:12:19", 310, 10061, "Connexion refusée", 2, 0};
    EXPECT_EQ(ComposeLigneHistorique(ferme),
              "SRV-01;05/03/2024 14:07:09;05/03/2024 14:12:19;310;10061;Connexion refusée;2;0\r\n");

    // Still open, no attempt, the longest length, a negative code, texts that need quoting.
    TEpisodePanne ouvert{"a;b", "05/03/2024", "", 4294967295u, -2147023436, "Erreur \"x\"; y", 0, std::nullopt};
    EXPECT_EQ(ComposeLigneHistorique(ouvert),
              "\"a;b\";05/03/2024;;4294967295;-2147023436;\"Erreur \"\"x\"\"; y\";0;\r\n");

    TEpisodePanne echec = ferme;
    echec.ResultatDerniereTentative = 1053;
    echec.Tentatives = 1;
    EXPECT_EQ(ComposeLigneHistorique(echec),
              "SRV-01;05/03/2024 14:07:09;05/03/2024 14:12:19;310;10061;Connexion refusée;1;1053\r\n");
}

TEST(ComposeLigneHistorique, AutantDeChampsQueDeTitres)
{
    const auto separateurs = [](std::string_view s) { return std::count(s.begin(), s.end(), ';'); };
    EXPECT_EQ(separateurs(EnteteHistoriqueUtf8), 7);
    EXPECT_EQ(separateurs(ComposeLigneHistorique({})), 7);
    EXPECT_EQ(EnteteHistoriqueUtf8.find_first_of("\r\n\""), std::string_view::npos);
}

// The file's content once cut as the writer cuts it.
std::string Coupe(const std::string &contenu)
{
    const auto parties = CoupeHistorique(contenu);
    if (!parties)
        return contenu;
    return contenu.substr(0, parties->FinTete) + contenu.substr(parties->DebutQueue);
}

TEST(CoupeHistorique, LesTitresRestentLesPlusAnciennesLignesPartent)
{
    const std::string titres = "S;D\r\n";
    std::string lignes;
    for (int i = 0; i < 40; ++i)
        lignes += "ligne " + std::to_string(100 + i) + "\r\n"; // 11 bytes each
    const std::string contenu = titres + lignes;
    // 445 bytes, the quarter at 111: the first CR LF from there ends the line that the quarter falls in.
    const size_t coupe = contenu.find("\r\n", contenu.size() / 4) + 2;
    EXPECT_EQ(Coupe(contenu), titres + contenu.substr(coupe));
    EXPECT_EQ(Coupe(contenu).substr(titres.size(), 11), "ligne 110\r\n");

    const struct
    {
        const char *quoi;
        std::string contenu;
    } laisses[] = {
        {"vide", ""},
        {"sans CR LF", std::string(100, 'x')},
        {"titres seuls", titres},
        {"pas de CR LF depuis le quart", titres + "a\r\n" + std::string(50, 'x')},
        {"le CR LF du quart est celui des titres", std::string(30, 'T') + "\r\n" + std::string(20, 'x')},
    };
    for (const auto &c : laisses)
        EXPECT_FALSE(CoupeHistorique(c.contenu).has_value()) << c.quoi;

    // Only the final line break from the quarter on: every line goes but the titles.
    const std::string uneLigne = titres + std::string(40, 'x') + "\r\n";
    EXPECT_EQ(Coupe(uneLigne), titres);
}

// The titles, then the record, then numbered lines so that the quarter of the whole falls `decalage` bytes into
// the record.
std::string QuartDans(const std::string &titres, const std::string &enregistrement, size_t decalage)
{
    const size_t total = 4 * (titres.size() + decalage);
    std::string contenu = titres + enregistrement;
    for (int i = 0; contenu.size() + 11 + 3 <= total; ++i) {
        char ligne[24];
        std::snprintf(ligne, sizeof ligne, "ligne %03d\r\n", i);
        contenu += ligne;
    }
    contenu.append(total - contenu.size() - 2, 'z').append("\r\n");
    return contenu;
}

TEST(CoupeHistorique, SeulementALaFinDUnEnregistrement)
{
    const std::string titres = "Serveur;Erreur\r\n";
    const struct
    {
        const char *quoi;
        std::string titres;
        std::string enregistrement;
        size_t quart;      // where the quarter falls in the record
        std::string garde; // the first bytes kept after the titles
    } cas[] = {
        // A system message of two lines: the cut goes past the record's own end, never inside the field.
        {"CR LF d'un champ entre guillemets au quart", titres, "SRV-01;\"Erreur\r\nsuite\";2\r\n", 14, "ligne 000"},
        {"quart avant le CR LF du champ", titres, "SRV-01;\"Erreur\r\nsuite\";2\r\n", 8, "ligne 000"},
        {"guillemets doubles avant le CR LF du champ", titres, "SRV-02;\"dit \"\"non\"\"\r\nsuite\"\r\n", 19,
         "ligne 000"},
        {"plusieurs CR LF dans le champ", titres, "SRV-03;\"a\r\nb\r\n\"\"c\r\n\";1\r\n", 9, "ligne 000"},
        // A double quote inside a field opens nothing: the record ends at its CR LF, not in the next quoted field.
        {"guillemet au milieu d'un champ", titres, "SRV-04;ab\"c\r\nSRV-05;\"x\r\ny\"\r\n", 11, "SRV-05"},
        {"titres avec un CR LF entre guillemets", "\"Ser\r\nveur\";Erreur\r\n", "SRV-06;ok\r\n", 9, "ligne 000"},
        // A line broken off inside its quotes: the log's rule, so that the file stays bounded.
        {"guillemets jamais refermes", titres, "SRV-07;\"coup\r\n", 12, "ligne 000"},
    };
    for (const auto &c : cas) {
        const std::string contenu = QuartDans(c.titres, c.enregistrement, c.quart);
        ASSERT_EQ(contenu.size() / 4, c.titres.size() + c.quart) << c.quoi;
        const std::string coupe = Coupe(contenu);
        const size_t debut = contenu.find(c.garde, c.titres.size());
        ASSERT_NE(debut, std::string::npos) << c.quoi;
        EXPECT_EQ(coupe, c.titres + contenu.substr(debut)) << c.quoi;
    }
}

TEST(CheminHistoriqueDate, DateEtHeureAvantLExtension)
{
    const TDateHeure fermeture = ComposeDateHeure({2024, 3, 5, 14, 7, 9, 999});
    const struct
    {
        std::string historique;
        TDateHeure quand;
        unsigned numero;
        std::string attendu;
    } cas[] = {
        {"C:\\Users\\u\\Documents\\VavovirudEzedivu.csv", fermeture, 1,
         "C:\\Users\\u\\Documents\\VavovirudEzedivu-20240305-140709.csv"},
        {"C:\\Users\\u\\Documents\\VavovirudEzedivu.csv", fermeture, 0,
         "C:\\Users\\u\\Documents\\VavovirudEzedivu-20240305-140709.csv"},
        {"C:\\Docs\\VavovirudEzedivu.csv", fermeture, 2, "C:\\Docs\\VavovirudEzedivu-20240305-140709-2.csv"},
        {"C:\\Docs\\VavovirudEzedivu.csv", fermeture, 17, "C:\\Docs\\VavovirudEzedivu-20240305-140709-17.csv"},
        {"C:\\Docs\\Historique.CSV", fermeture, 1, "C:\\Docs\\Historique-20240305-140709.csv"},
        {"C:\\Docs.csv\\Historique", fermeture, 1, "C:\\Docs.csv\\Historique-20240305-140709.csv"},
        {"C:\\Docs\\VavovirudEzedivu.csv", ComposeDateHeure({2025, 1, 2, 3, 4, 5, 0}), 1,
         "C:\\Docs\\VavovirudEzedivu-20250102-030405.csv"},
        {"C:\\Docs\\VavovirudEzedivu.csv", ComposeDateHeure({2023, 12, 31, 23, 59, 59, 0}), 1,
         "C:\\Docs\\VavovirudEzedivu-20231231-235959.csv"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(CheminHistoriqueDate(c.historique, c.quand, c.numero), c.attendu) << c.historique << " " << c.numero;
}
} // namespace
