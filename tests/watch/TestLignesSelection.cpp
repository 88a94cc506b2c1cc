/*
 * Checks how a saved selection is written, read back and applied: text is cut into names at CR LF,
 * LF or CR, names are joined with CR LF after each one, and a text ticks the matching rows of a
 * list of labels. The tests share no state; the writer's output is also fed to the reader, which
 * must give the same names back.
 */
#include "watch/FichierSelection.h"

#include <gtest/gtest.h>

namespace
{
using Lignes = std::vector<std::string>;

// A NUL ends the text, so the explicit lengths keep it in the string: "a\r\nb\0c" gives a and b.
// LF then CR is two line ends, hence the empty name.
TEST(LignesSelection, FinsDeLigneEtFinDeTexte)
{
    const struct
    {
        std::string Contenu;
        Lignes Attendu;
    } cas[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {" a \r\nb", {" a ", "b"}},
        {std::string("a\r\nb\0c\r\n", 8), {"a", "b"}},
        {std::string("\0a", 2), {}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(LitLignesSelection(c.Contenu), c.Attendu) << '"' << c.Contenu << '"';
}

TEST(LignesSelection, EcritureCrLfApresChaqueLigne)
{
    EXPECT_EQ(EcritLignesSelection({}), "");
    EXPECT_EQ(EcritLignesSelection({"SRV1"}), "SRV1\r\n");
    EXPECT_EQ(EcritLignesSelection({"SRV1", "srv 2"}), "SRV1\r\nsrv 2\r\n");
    const Lignes noms = {"A", "b", "\xE9t\xE9"};
    EXPECT_EQ(LitLignesSelection(EcritLignesSelection(noms)), noms);
}

TEST(LignesSelection, ChaqueNomCocheLaPremiereLigneDeCeNom)
{
    // Rows 0 and 2 are one name once ASCII case is folded. The empty last label is ticked by an
    // empty line.
    const Lignes libelles = {"SRV1", "srv2", "Srv1", "\xC9T\xC9", "\xE9t\xE9", "srv3", ""};
    const struct
    {
        std::string Contenu;
        std::vector<bool> Attendu;
    } cas[] = {
        {"", {false, false, false, false, false, false, false}},
        // A name checks the first row of that name only, whatever its case, once even when saved twice.
        {"srv1\r\nSRV1\r\n", {true, false, false, false, false, false, false}},
        // Only the ASCII letters fold: the accented capitals are another name.
        {"\xE9t\xE9\r\n", {false, false, false, false, true, false, false}},
        {"inconnu\r\n\r\n", {false, false, false, false, false, false, true}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(LignesCochees(libelles, c.Contenu), c.Attendu) << '"' << c.Contenu << '"';
}
} // namespace
