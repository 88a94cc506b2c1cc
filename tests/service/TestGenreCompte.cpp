// The kind of account /compte: names, from its text alone.
#include "service/GenreCompte.h"
#include "service/TextesServiceSurveillance.h"

#include <gtest/gtest.h>

namespace {
TEST(GenreCompte, TableDesNoms)
{
    const struct
    {
        const char *Compte;
        TGenreCompte Genre;
        const char *Domaine;
        const char *Nom;
    } cas[] = {
        {"DOMAINE\\surveillance$", TGenreCompte::ServiceGere, "DOMAINE", "surveillance$"},
        {"domaine.local\\veille$", TGenreCompte::ServiceGere, "domaine.local", "veille$"},
        {"DOMAINE\\surveillance", TGenreCompte::Ordinaire, "DOMAINE", "surveillance"},
        {".\\veille", TGenreCompte::Ordinaire, ".", "veille"},
        {"DOMAINE\\Jean Dupont", TGenreCompte::Ordinaire, "DOMAINE", "Jean Dupont"},
        {"DOMAINE\\a$b", TGenreCompte::Ordinaire, "DOMAINE", "a$b"},
        {"LocalSystem", TGenreCompte::SystemeLocal, "", ""},
        {"localsystem", TGenreCompte::SystemeLocal, "", ""},
        {".\\LocalSystem", TGenreCompte::SystemeLocal, "", ""},
        {"NT AUTHORITY\\SYSTEM", TGenreCompte::SystemeLocal, "", ""},
        {"NT AUTHORITY\\NetworkService", TGenreCompte::Integre, "", ""},
        {"nt authority\\localservice", TGenreCompte::Integre, "", ""},
        // A managed account is a domain's: never a local one.
        {".\\veille$", TGenreCompte::Invalide, "", ""},
        {"surveillance", TGenreCompte::Invalide, "", ""},
        {"surveillance@domaine.local", TGenreCompte::Invalide, "", ""},
        {"\\surveillance", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\$", TGenreCompte::Invalide, "", ""},
        {"A\\B\\C", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\a\"b", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\a:b", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\a*", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\a\r\nb", TGenreCompte::Invalide, "", ""},
        {"DOMAINE\\ veille", TGenreCompte::Invalide, "", ""},
        {"", TGenreCompte::Invalide, "", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Compte);
        EXPECT_EQ(GenreCompte(c.Compte), c.Genre);
        if (c.Genre == TGenreCompte::ServiceGere || c.Genre == TGenreCompte::Ordinaire ||
            c.Genre == TGenreCompte::Invalide) {
            EXPECT_EQ(DomaineCompte(c.Compte), c.Domaine);
            EXPECT_EQ(NomCompte(c.Compte), c.Nom);
        }
    }
}

TEST(TextesServiceSurveillance, CausesDesEchecsDeDemarrage)
{
    EXPECT_NE(CauseEchecDemarrage(1069).find("mot de passe"), std::string::npos);
    EXPECT_NE(CauseEchecDemarrage(1385).find("ouvrir une session en tant que service"), std::string::npos);
    EXPECT_EQ(CauseEchecDemarrage(2), "");
    EXPECT_EQ(TexteTypeDemarrage(2, 1), "automatique (différé)");
    EXPECT_EQ(TexteTypeDemarrage(2, -1), "automatique");
    EXPECT_EQ(TexteTypeDemarrage(4, 0), "désactivé");
    EXPECT_EQ(TexteEtatService(4), "en marche");
    EXPECT_EQ(TexteEtatService(9), "état 9");
}
} // namespace
