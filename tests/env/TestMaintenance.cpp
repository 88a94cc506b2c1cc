#include "env/Maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// 2026-12-17T14:30:00Z and the instants around it that the cases use.
constexpr int64_t T0 = 1797517800;
const std::string TexteT0 = "2026-12-17T14:30:00Z";

std::string Decrit(const std::vector<TLigneMaintenanceIllisible> &illisibles)
{
    std::string texte;
    for (const auto &i : illisibles) {
        texte += ' ';
        texte += std::to_string(i.Numero);
        texte += ':';
        texte += std::to_string(static_cast<int>(i.Defaut));
    }
    return texte;
}

std::string Decrit(const TLectureMaintenance &l)
{
    std::string texte;
    for (const auto &e : l.Entrees)
        texte += e.Serveur + "=" + std::to_string(e.FinUtc) + " ";
    texte += "| illisibles" + Decrit(l.Illisibles);
    texte += " | doublons";
    for (const auto &d : l.Doublons)
        texte += " " + d;
    return texte;
}

TEST(InstantUtc, AllerEtRetour)
{
    const struct
    {
        const char *texte;
        int64_t secondes;
    } cas[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"2026-12-17T14:30:00Z", T0},
        {"2024-02-28T23:59:59Z", 1709164799},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"2024-03-01T00:00:00Z", 1709251200},
        {"2000-02-29T12:00:00Z", 951825600},
        {"2100-02-28T23:59:59Z", 4107542399},
        {"2100-03-01T00:00:00Z", 4107542400},
        {"1900-03-01T00:00:00Z", -2203891200},
        {"1600-02-29T00:00:00Z", -11670998400},
        {"2038-01-19T03:14:08Z", 2147483648},
        {"0000-01-01T00:00:00Z", InstantUtcMin},
        {"9999-12-31T23:59:59Z", InstantUtcMax},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(LitInstantUtc(c.texte), c.secondes) << c.texte;
        EXPECT_EQ(TexteInstantUtc(c.secondes), c.texte) << c.secondes;
    }
    // Every day of four centuries, through both kinds of century year, comes back as it went.
    for (int64_t s = -2203891200; s < 10000000000; s += 86400 - 1)
        ASSERT_EQ(LitInstantUtc(TexteInstantUtc(s)), s) << s;
    // Outside the four-digit years: the nearest instant that can be written.
    EXPECT_EQ(TexteInstantUtc(InstantUtcMin - 1), "0000-01-01T00:00:00Z");
    EXPECT_EQ(TexteInstantUtc(INT64_MAX), "9999-12-31T23:59:59Z");
    EXPECT_EQ(TexteInstantUtc(INT64_MIN), "0000-01-01T00:00:00Z");
}

TEST(InstantUtc, TextesRefuses)
{
    const char *cas[] = {
        "",
        "2026-12-17T14:30:00",    // no Z
        "2026-12-17T14:30:00Z ",  // trailing blank
        " 2026-12-17T14:30:00Z",  // leading blank
        "2026-12-17 14:30:00Z",   // blank for T
        "2026-12-17t14:30:00z",   // lower case
        "2026-12-17T14:30Z",      // no seconds
        "26-12-17T14:30:00Z",     // two-digit year
        "2026-13-01T00:00:00Z",   // month 13
        "2026-00-01T00:00:00Z",   // month 0
        "2026-12-00T00:00:00Z",   // day 0
        "2026-12-32T00:00:00Z",   // day 32
        "2026-02-30T00:00:00Z",   // February 30
        "2100-02-29T00:00:00Z",   // 2100 is not a leap year
        "2023-02-29T00:00:00Z",   // nor 2023
        "2026-04-31T00:00:00Z",   // April has 30 days
        "2026-12-17T24:00:00Z",   // hour 24
        "2026-12-17T14:60:00Z",   // minute 60
        "2026-12-17T14:30:60Z",   // no leap second
        "2026-12-17T14:30:0xZ",   // not a digit
        "+026-12-17T14:30:00Z",   // sign
        "2026-12-17T14:30:00+01", // offset
        "2026/12/17T14:30:00Z",   // other separators
    };
    for (const char *texte : cas)
        EXPECT_FALSE(LitInstantUtc(texte).has_value()) << texte;
}

TEST(AnalyseMaintenance, LignesLuesEtDefautsNumerotes)
{
    using D = TDefautLigneMaintenance;
    const struct
    {
        const char *quoi;
        std::string contenu;
        std::vector<TEntreeMaintenance> entrees;
        std::vector<TLigneMaintenanceIllisible> illisibles;
    } cas[] = {
        {"vide", "", {}, {}},
        {"CR LF", "SRV01\t" + TexteT0 + "\r\nSRV02\t1970-01-01T00:00:00Z\r\n", {{"SRV01", T0}, {"SRV02", 0}}, {}},
        {"LF", "SRV01\t" + TexteT0 + "\nSRV02\t1970-01-01T00:00:00Z\n", {{"SRV01", T0}, {"SRV02", 0}}, {}},
        {"sans fin de ligne", "SRV01\t" + TexteT0, {{"SRV01", T0}}, {}},
        {"lignes vides comptées",
         "\r\n\n\r\nSRV01\t" + TexteT0 + "\r\n\r\nX\r\n",
         {{"SRV01", T0}},
         {{6, D::SansTabulation}}},
        {"nom avec blancs et points", "srv 01.example\t" + TexteT0 + "\n", {{"srv 01.example", T0}}, {}},
        {"chaque défaut",
         "A\t" + TexteT0 + "\r\n" +          // 1
             "sans tabulation\r\n" +         // 2
             "\t" + TexteT0 + "\r\n" +       // 3
             "B\t2026-13-01T00:00:00Z\r\n" + // 4
             "C\t2026-02-30T00:00:00Z\r\n" + // 5
             "D\t2026-12-17T24:00:00Z\r\n" + // 6
             "E\t" + TexteT0 + "x\r\n" +     // 7
             "F\t" + TexteT0 + "\t\r\n" +    // 8
             "G\t\r\n" +                     // 9
             "H \t" + TexteT0 + "\r\n" +     // 10: the blank belongs to the name
             "I\t " + TexteT0 + "\r\n" +     // 11
             "\t\r\n" +                      // 12
             "J\t" + TexteT0 + "\r\r\n" +    // 13: a stray CR is garbage after the date
             "K\rL\t" + TexteT0 + "\n" +     // 14
             "\r\n",                         // 15: empty
         {{"A", T0}, {"H ", T0}},
         {{2, D::SansTabulation},
          {3, D::NomVide},
          {4, D::DateIllisible},
          {5, D::DateIllisible},
          {6, D::DateIllisible},
          {7, D::DateIllisible},
          {8, D::DateIllisible},
          {9, D::DateIllisible},
          {11, D::DateIllisible},
          {12, D::NomVide},
          {13, D::DateIllisible},
          {14, D::RetourChariotDansLeNom}}},
    };
    for (const auto &c : cas) {
        const TLectureMaintenance l = AnalyseMaintenance(c.contenu);
        ASSERT_EQ(l.Entrees.size(), c.entrees.size()) << c.quoi << ": " << Decrit(l);
        for (size_t i = 0; i < c.entrees.size(); ++i) {
            EXPECT_EQ(l.Entrees[i].Serveur, c.entrees[i].Serveur) << c.quoi;
            EXPECT_EQ(l.Entrees[i].FinUtc, c.entrees[i].FinUtc) << c.quoi;
        }
        ASSERT_EQ(l.Illisibles.size(), c.illisibles.size()) << c.quoi << ": " << Decrit(l);
        for (size_t i = 0; i < c.illisibles.size(); ++i) {
            EXPECT_EQ(l.Illisibles[i].Numero, c.illisibles[i].Numero) << c.quoi;
            EXPECT_EQ(l.Illisibles[i].Defaut, c.illisibles[i].Defaut) << c.quoi << " ligne " << c.illisibles[i].Numero;
        }
        EXPECT_TRUE(l.Doublons.empty()) << c.quoi;
    }
}

TEST(AnalyseMaintenance, DoublonLaDerniereLigneCompteSansCasse)
{
    const std::string contenu = "Srv01\t2026-01-01T00:00:00Z\r\n"
                                "AUTRE\t2026-01-02T00:00:00Z\r\n"
                                "SRV01\t2026-01-03T00:00:00Z\r\n"
                                "srv01\t2026-01-04T00:00:00Z\r\n"
                                "autre\t2026-01-05T00:00:00Z\r\n"
                                "srv01\tillisible\r\n" // an unreadable line changes nothing
                                "Seul\t2026-01-06T00:00:00Z\r\n"
                                "SRV01_\t2026-01-07T00:00:00Z\r\n"; // not the same name
    const TLectureMaintenance l = AnalyseMaintenance(contenu);
    ASSERT_EQ(l.Entrees.size(), 4u) << Decrit(l);
    EXPECT_EQ(l.Entrees[0].Serveur, "srv01");
    EXPECT_EQ(TexteInstantUtc(l.Entrees[0].FinUtc), "2026-01-04T00:00:00Z");
    EXPECT_EQ(l.Entrees[1].Serveur, "autre");
    EXPECT_EQ(TexteInstantUtc(l.Entrees[1].FinUtc), "2026-01-05T00:00:00Z");
    EXPECT_EQ(l.Entrees[2].Serveur, "Seul");
    EXPECT_EQ(l.Entrees[3].Serveur, "SRV01_");
    EXPECT_EQ(l.Doublons, (std::vector<std::string>{"Srv01", "AUTRE"}));
    ASSERT_EQ(l.Illisibles.size(), 1u);
    EXPECT_EQ(l.Illisibles[0].Numero, 6u);

    // Only ASCII letters fold: accented bytes must match exactly.
    const TLectureMaintenance accents = AnalyseMaintenance("\xC9T\xC9\t2026-01-01T00:00:00Z\n"
                                                           "\xE9t\xE9\t2026-01-02T00:00:00Z\n");
    EXPECT_EQ(accents.Entrees.size(), 2u) << Decrit(accents);
    EXPECT_TRUE(accents.Doublons.empty());
}

TEST(TexteDefautLigneMaintenance, UnTexteParDefaut)
{
    EXPECT_EQ(TexteDefautLigneMaintenance(TDefautLigneMaintenance::SansTabulation),
              "pas de tabulation entre le nom et la date");
    EXPECT_EQ(TexteDefautLigneMaintenance(TDefautLigneMaintenance::NomVide), "nom vide");
    EXPECT_EQ(TexteDefautLigneMaintenance(TDefautLigneMaintenance::RetourChariotDansLeNom),
              "retour chariot dans le nom");
    EXPECT_EQ(TexteDefautLigneMaintenance(TDefautLigneMaintenance::DateIllisible),
              "date illisible (attendu AAAA-MM-JJTHH:MM:SSZ)");
}

TEST(ContenuModifie, AjouteRemplaceRetireEtPurge)
{
    const int64_t maintenant = T0;
    const std::string futur = "2026-12-17T15:00:00Z"; // T0 + 1800
    const std::string passe = "2026-12-17T14:00:00Z";
    const std::string existant = "A\t" + futur + "\r\n" +     // running
                                 "B\t" + passe + "\n" +       // ended
                                 "C\t" + TexteT0 + "\r\n" +   // ends exactly now: ended
                                 "ligne abimee\r\n" +         // unreadable
                                 "D\t2026-12-17T14:30:01Z\n"; // a second left
    const std::string restant = "A\t" + futur + "\r\nligne abimee\r\nD\t2026-12-17T14:30:01Z\r\n";
    const struct
    {
        const char *quoi;
        std::string contenu;
        std::string serveur;
        std::optional<int64_t> fin;
        std::string attendu;
    } cas[] = {
        {"fichier vide, ajout", "", "SRV01", T0 + 600, "SRV01\t2026-12-17T14:40:00Z\r\n"},
        {"fichier vide, retrait", "", "SRV01", std::nullopt, ""},
        {"ajout à la fin, les autres purgés", existant, "E", T0 + 60, restant + "E\t2026-12-17T14:31:00Z\r\n"},
        {"remplacement à sa place, nom tel que donné", existant, "a", T0 + 60,
         "a\t2026-12-17T14:31:00Z\r\nligne abimee\r\nD\t2026-12-17T14:30:01Z\r\n"},
        {"retrait", existant, "A", std::nullopt, "ligne abimee\r\nD\t2026-12-17T14:30:01Z\r\n"},
        {"retrait d'un absent", existant, "Z", std::nullopt, restant},
        {"fin déjà passée : retrait", existant, "A", T0 - 1, "ligne abimee\r\nD\t2026-12-17T14:30:01Z\r\n"},
        {"fin exactement maintenant : retrait", existant, "d", T0, "A\t" + futur + "\r\nligne abimee\r\n"},
        {"doublons réunis, le dernier compte", "X\t" + futur + "\nY\t" + futur + "\nx\t2026-12-17T16:00:00Z\n", "Y",
         std::nullopt, "x\t2026-12-17T16:00:00Z\r\n"},
        {"nom avec blancs et octets non ASCII", "", "srv 01 \xE9t\xE9", T0 + 1,
         "srv 01 \xE9t\xE9\t2026-12-17T14:30:01Z\r\n"},
    };
    for (const auto &c : cas) {
        std::vector<TLigneMaintenanceIllisible> gardees;
        const auto nouveau = ContenuModifie(c.contenu, c.serveur, c.fin, maintenant, &gardees);
        ASSERT_TRUE(nouveau.has_value()) << c.quoi;
        EXPECT_EQ(*nouveau, c.attendu) << c.quoi;
        // What is written reads back whole, but for the unreadable line kept as it was.
        const TLectureMaintenance relu = AnalyseMaintenance(*nouveau);
        EXPECT_TRUE(relu.Doublons.empty()) << c.quoi << ": " << Decrit(relu);
        EXPECT_EQ(Decrit(gardees), Decrit(relu.Illisibles)) << c.quoi;
    }
}

// A line typed by hand with a mistake outlives the next deploy script's change, so that whoever wrote it can still
// mend it; the console goes on ignoring it.
TEST(ContenuModifie, LignesIllisiblesGardeesTellesQuellesASaPlace)
{
    const std::string futur = "2026-12-17T15:00:00Z"; // T0 + 1800
    const std::string passe = "2026-12-17T14:00:00Z";
    const std::string ajout = "N\t2026-12-17T14:40:00Z\r\n"; // the change of every case: N until T0 + 600
    using D = TDefautLigneMaintenance;
    const struct
    {
        const char *quoi;
        std::string contenu;
        std::string attendu;
        std::vector<TLigneMaintenanceIllisible> gardees; // numbered as in the new content
    } cas[] = {
        {"chaque défaut, chacun avec sa fin de ligne",
         "sans tabulation\n\t" + futur + "\r\nSR\rV\t" + futur + "\r\nA\t2026-13-01T00:00:00Z\n",
         "sans tabulation\n\t" + futur + "\r\nSR\rV\t" + futur + "\r\nA\t2026-13-01T00:00:00Z\n" + ajout,
         {{1, D::SansTabulation}, {2, D::NomVide}, {3, D::RetourChariotDansLeNom}, {4, D::DateIllisible}}},
        {"entre une entrée finie, des lignes vides et un doublon : à sa place, renumérotée",
         "B\t" + passe + "\r\n\r\nA\t" + futur + "\r\n\nA 2026-12-17T15:00:00Z\r\na\t" + futur + "\r\n",
         "a\t" + futur + "\r\nA 2026-12-17T15:00:00Z\r\n" + ajout,
         {{2, D::SansTabulation}}},
        {"dernière ligne sans fin",
         "A\t" + futur + "\r\nabime",
         "A\t" + futur + "\r\nabime\r\n" + ajout,
         {{2, D::SansTabulation}}},
        {"dernière ligne finie par un CR seul", "abime\r", "abime\r\n" + ajout, {{1, D::SansTabulation}}},
        {"blancs, CR et octets non ASCII tels quels",
         " \r\r\n\xE9t\xE9 \t 2026-12-17T15:00:00Z\n",
         " \r\r\n\xE9t\xE9 \t 2026-12-17T15:00:00Z\n" + ajout,
         {{1, D::SansTabulation}, {2, D::DateIllisible}}},
    };
    for (const auto &c : cas) {
        std::vector<TLigneMaintenanceIllisible> gardees;
        const auto nouveau = ContenuModifie(c.contenu, "N", T0 + 600, T0, &gardees);
        ASSERT_TRUE(nouveau.has_value()) << c.quoi;
        EXPECT_EQ(*nouveau, c.attendu) << c.quoi;
        EXPECT_EQ(Decrit(gardees), Decrit(c.gardees)) << c.quoi;
        // The console reads the new content as the old one: the same faults, at the lines named, and N.
        const TLectureMaintenance avant = AnalyseMaintenance(c.contenu), apres = AnalyseMaintenance(*nouveau);
        EXPECT_EQ(Decrit(apres.Illisibles), Decrit(c.gardees)) << c.quoi;
        ASSERT_EQ(apres.Illisibles.size(), avant.Illisibles.size()) << c.quoi;
        for (size_t i = 0; i < avant.Illisibles.size(); ++i)
            EXPECT_EQ(apres.Illisibles[i].Defaut, avant.Illisibles[i].Defaut) << c.quoi << " " << i;
        EXPECT_EQ(FinMaintenance(apres.Entrees, "N", T0), T0 + 600) << c.quoi;
    }
    // Ending N's maintenance leaves the kept lines alone as well.
    std::vector<TLigneMaintenanceIllisible> gardees;
    EXPECT_EQ(ContenuModifie("x\r\n" + ajout + "y", "N", std::nullopt, T0, &gardees), "x\r\ny\r\n");
    EXPECT_EQ(Decrit(gardees), " 1:0 2:0");
}

TEST(ContenuModifie, NomOuFinImpossiblesAEcrire)
{
    const std::string contenu = "A\t2026-12-17T15:00:00Z\r\n";
    const struct
    {
        std::string serveur;
        std::optional<int64_t> fin;
    } cas[] = {
        {"", T0 + 60},
        {"", std::nullopt},
        {"SRV\t01", T0 + 60},
        {"SRV01\r", T0 + 60},
        {"SRV\n01", std::nullopt},
        {"SRV01", InstantUtcMax + 1},
        {"SRV01", InstantUtcMin - 1},
    };
    for (const auto &c : cas)
        EXPECT_FALSE(ContenuModifie(contenu, c.serveur, c.fin, T0).has_value()) << c.serveur;
    EXPECT_TRUE(ContenuModifie(contenu, "SRV01", InstantUtcMax, T0).has_value());

    const struct
    {
        std::string serveur;
        bool valide;
    } noms[] = {{"SRV01", true}, {" ", true},     {"a;b\"c\\d", true}, {"", false},
                {"a\tb", false}, {"a\rb", false}, {"a\n", false}};
    for (const auto &n : noms)
        EXPECT_EQ(NomServeurMaintenanceValide(n.serveur), n.valide) << n.serveur;
}

TEST(FinMaintenance, SeulementSiElleNEstPasFinie)
{
    const std::vector<TEntreeMaintenance> entrees = {{"SRV01", T0}, {"Srv02", T0 + 60}, {"SRV03", T0 - 60}};
    const struct
    {
        const char *serveur;
        int64_t maintenant;
        std::optional<int64_t> attendu;
    } cas[] = {
        {"SRV01", T0 - 1, T0},                                        // a second before its end
        {"SRV01", T0, std::nullopt},                                  // exactly at its end
        {"SRV01", T0 + 1, std::nullopt}, {"srv02", T0, T0 + 60},      // case ignored
        {"SRV02", T0 + 59, T0 + 60},     {"SRV03", T0, std::nullopt}, // ended a minute ago
        {"SRV04", T0, std::nullopt},                                  // not listed
        {"SRV0", T0 - 1, std::nullopt},  {"", T0 - 1, std::nullopt},
    };
    for (const auto &c : cas)
        EXPECT_EQ(FinMaintenance(entrees, c.serveur, c.maintenant), c.attendu) << c.serveur << " " << c.maintenant;
    EXPECT_FALSE(FinMaintenance({}, "SRV01", T0).has_value());
    // Read from a file: the later line of a server listed twice gives its end.
    const auto l = AnalyseMaintenance("SRV01\t2026-12-17T15:00:00Z\nsrv01\t2026-12-17T14:00:00Z\n");
    EXPECT_FALSE(FinMaintenance(l.Entrees, "SRV01", T0).has_value());
}
} // namespace
