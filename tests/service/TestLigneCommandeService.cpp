// The service's binary path: each argument quoted so that the C runtime's splitting gives it back exactly.
#include "service/LigneCommandeService.h"

#include <gtest/gtest.h>

namespace {
// Quotes appear only where splitting would otherwise go wrong: an empty argument, a blank or tab,
// or a quote inside. A UNC path with no blank therefore goes through unchanged, leading double
// backslash included.
TEST(LigneCommandeService, CitationDUnArgument)
{
    const struct
    {
        // The raw argument. Both columns are C++ literals, so `\\` counts for one backslash: the
        // case ending in two backslashes after `a b` must come out with four before the closing
        // quote.
        const char *Argument;
        const char *Cite;
    } cas[] = {
        {"simple", "simple"},
        {"C:\\Dossier\\D.xml", "C:\\Dossier\\D.xml"},
        {"\\\\serveur\\NETLOGON\\Domaines.xml", "\\\\serveur\\NETLOGON\\Domaines.xml"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\tb", "\"a\tb\""},
        // A trailing backslash inside quotes would escape the closing quote: doubled.
        {"C:\\Mes Documents\\", "\"C:\\Mes Documents\\\\\""},
        {"C:\\a b\\\\", "\"C:\\a b\\\\\\\\\""},
        // Backslashes before a quote doubled, and the quote escaped.
        {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        // Backslashes elsewhere stay as they are.
        {"a\\b c", "\"a\\b c\""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Argument);
        EXPECT_EQ(CiteArgument(c.Argument), c.Cite);
    }
}

// Round trip: what ConstruitCheminBinaire writes, DecoupeLigneCommande must read back unchanged,
// so a change to the quoting in one has to be matched in the other.
TEST(LigneCommandeService, LigneRelueArgumentParArgument)
{
    // An empty list must still give the executable and `/service`. The last list gathers the hard
    // ones: an empty argument, a lone tab, a final backslash, and two backslashes before a quote,
    // which need five in the line (twice two, plus one for the quote).
    const std::vector<std::vector<std::string>> cas = {
        {},
        {"/simultanes:64", "\\\\serveur\\NETLOGON\\Domaines.xml"},
        {"/maintenance:C:\\Dossier avec blancs\\", "C:\\Liste des serveurs\\D.xml"},
        {"/maintenance:\\\\srv\\partage\\m.txt", "/frise:24", "C:\\a\\\\b\\"},
        {"", "a\"b", "c\\\"d", "e\\\\\"", "\t", "fin\\"},
    };
    const std::string exe = "C:\\Program Files\\Surveille\\VavovirudEzedivu.exe";
    for (const auto &arguments : cas) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        std::string ligne;
        // Stops the test on a refusal, since the line would then hold nothing to split.
        ASSERT_EQ(ConstruitCheminBinaire(exe, arguments, ligne), TRefusLigneCommande::Aucun);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(ligne.rfind("\"" + exe + "\" /service", 0), 0u) << ligne;
        std::vector<std::string> attendus{exe, "/service"};
        attendus.insert(attendus.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(DecoupeLigneCommande(ligne), attendus) << ligne;
    }
}

// The executable is quoted even without a blank in its path, unlike the arguments. The maintenance
// folder's final backslash is doubled because its argument is quoted.
TEST(LigneCommandeService, FormeExacteDuCheminBinaire)
{
    std::string ligne;
    ASSERT_EQ(ConstruitCheminBinaire("C:\\Outils\\VavovirudEzedivu.exe",
                                     {"/simultanes:64", "/maintenance:C:\\Mes fichiers\\", "\\\\srv\\NETLOGON\\D.xml"},
                                     ligne),
              TRefusLigneCommande::Aucun);
    EXPECT_EQ(ligne, "\"C:\\Outils\\VavovirudEzedivu.exe\" /service /simultanes:64 \"/maintenance:C:\\Mes "
                     "fichiers\\\\\" \\\\srv\\NETLOGON\\D.xml");
}

TEST(LigneCommandeService, RefusDeCeQuiNeSeRelitPas)
{
    const struct
    {
        const char *Executable;
        std::vector<std::string> Arguments;
        TRefusLigneCommande Refus;
        // The whole text at fault, be it the executable or one argument, not just the character
        // refused.
        const char *Fautif;
    } cas[] = {
        {"C:\\a.exe", {"C:\\100%\\D.xml"}, TRefusLigneCommande::Pourcent, "C:\\100%\\D.xml"},
        {"C:\\a.exe",
         {"/frise", "\\\\srv\\%USERNAME%\\D.xml"},
         TRefusLigneCommande::Pourcent,
         "\\\\srv\\%USERNAME%\\D.xml"},
        {"C:\\%TEMP%\\a.exe", {}, TRefusLigneCommande::Pourcent, "C:\\%TEMP%\\a.exe"},
        {"C:\\a.exe", {"D.xml\r\n/autre"}, TRefusLigneCommande::CaractereControle, "D.xml\r\n/autre"},
        {"C:\\a\"b.exe", {}, TRefusLigneCommande::Guillemet, "C:\\a\"b.exe"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Fautif);
        // Filled beforehand, so that finding it empty shows that the refusal clears it.
        std::string ligne = "avant";
        std::string fautif;
        EXPECT_EQ(ConstruitCheminBinaire(c.Executable, c.Arguments, ligne, &fautif), c.Refus);
        EXPECT_EQ(ligne, "");
        EXPECT_EQ(fautif, c.Fautif);
    }
}

// Checks the splitter on hand-written lines, so that the round trip doesn't rest on two matching
// mistakes. For instance `a\\\"b` gives one backslash and a plain quote, and a doubled quote
// inside quotes gives one quote.
TEST(LigneCommandeService, DecoupageDuRuntime)
{
    const struct
    {
        const char *Ligne;
        std::vector<std::string> Arguments;
    } cas[] = {
        {"a.exe", {"a.exe"}},
        {"\"C:\\a b\\x.exe\" y", {"C:\\a b\\x.exe", "y"}},
        {"x.exe  a\t\tb ", {"x.exe", "a", "b"}},
        {"x.exe a\\\\b", {"x.exe", "a\\\\b"}},
        {"x.exe \"a\\\\\" b", {"x.exe", "a\\", "b"}},
        {"x.exe a\\\"b", {"x.exe", "a\"b"}},
        {"x.exe a\\\\\\\"b", {"x.exe", "a\\\"b"}},
        {"x.exe \"\"", {"x.exe", ""}},
        {"x.exe a\"b c\"d", {"x.exe", "ab cd"}},
        {"x.exe \"a\"\"b\"", {"x.exe", "a\"b"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Ligne);
        EXPECT_EQ(DecoupeLigneCommande(c.Ligne), c.Arguments);
    }
}
} // namespace
