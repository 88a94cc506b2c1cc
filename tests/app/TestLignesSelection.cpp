#include "app/FichierSelection.h"

#include <gtest/gtest.h>

namespace
{
using Lignes = std::vector<std::string>;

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
} // namespace
