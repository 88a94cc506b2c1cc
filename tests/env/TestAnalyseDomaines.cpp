#include "env/AnalyseDomaines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Noms = std::vector<std::string>;

Noms Extrait(std::string_view texte)
{
    Noms liste;
    ExtraitServeurs(texte, liste);
    return liste;
}

struct Cas
{
    const char *quoi;
    std::string texte;
    Noms attendu;
};

TEST(ExtraitServeurs, LignesDuFichier)
{
    using namespace std::string_literals;
    const Cas cas[] = {
        {"fichier vide", "", {}},
        {"aucune ligne serveur", "<?xml version=\"1.0\"?>\r\n<Domaines>\r\n</Domaines>\r\n", {}},
        {"ouverture exacte", "<Server Name=\"SRV1\"/>", {"SRV1"}},
        {"ouverture en majuscules", "<SERVER NAME=\"SRV2\">", {"SRV2"}},
        {"ouverture en minuscules", "<server name=\"srv3\"", {"srv3"}},
        {"tabulations et espaces", " \t \t<Server Name=\"SRV4\" Param=\"x\"/>", {"SRV4"}},
        {"deux espaces entre les mots", "<Server  Name=\"SRV5\"/>", {}},
        {"autre blanc que tab ou espace", "\v<Server Name=\"SRV6\"/>\n\xA0<Server Name=\"SRV7\"/>", {}},
        {"marque d'ordre des octets", "\xEF\xBB\xBF<Server Name=\"SRV8\"/>", {}},
        {"precede d'un autre element", "<D><Server Name=\"SRV9\"/>", {}},
        {"precede d'un commentaire", "<!-- x --><Server Name=\"SRV10\"/>", {}},
        {"guillemet fermant manquant", "<Server Name=\"SRV11/>", {}},
        {"ouverture seule", "<Server Name=\"", {}},
        {"ligne plus courte que l'ouverture", "<Server Name=", {}},
        {"nom vide", "<Server Name=\"\" Param=\"SRV12\"/>", {}},
        {"blancs gardes dans le nom", "<Server Name=\" SRV 13 \"/>", {" SRV 13 "}},
        {"entites non decodees", "<Server Name=\"A&amp;B\"/>", {"A&amp;B"}},
        {"octets non convertis", "<Server Name=\"\xE9t\xE9\"/>", {"\xE9t\xE9"}},
        {"doublons gardes dans l'ordre",
         "<Server Name=\"B\"/>\n<Server Name=\"A\"/>\n<Server Name=\"B\"/>",
         {"B", "A", "B"}},
        {"second element de la ligne ignore", "<Server Name=\"SRV14\"/><Server Name=\"SRV15\"/>", {"SRV14"}},
        {"fin de ligne LF CR et CR LF",
         "<Server Name=\"a\"/>\n<Server Name=\"b\"/>\r<Server Name=\"c\"/>\r\n<Server Name=\"d\"/>",
         {"a", "b", "c", "d"}},
        {"CR LF ne fait qu'une fin de ligne", "\r\n\r\n  <Server Name=\"e\"/>\r\n", {"e"}},
        {"nom coupe par une fin de ligne", "<Server Name=\"f\rg\"/>\n<Server Name=\"h\ni\"/>", {}},
        {"NUL termine le texte", "<Server Name=\"j\"/>\n\0<Server Name=\"k\"/>\n"s, {"j"}},
        {"NUL dans le nom", "<Server Name=\"l\0m\"/>\n<Server Name=\"n\"/>"s, {}},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(Extrait(c.texte), c.attendu) << c.quoi;
}

TEST(ExtraitServeurs, AjouteALaListeSansLaVider)
{
    Noms liste{"avant"};
    ExtraitServeurs("<Server Name=\"apres\"/>", liste);
    EXPECT_EQ(liste, (Noms{"avant", "apres"}));
}
} // namespace
