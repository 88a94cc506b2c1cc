#include "protocol/ChampsInfoServeur.h"

#include "common/CodesResultat.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TChampsInfoServeur Decode(const std::string &texte)
{
    TChampsInfoServeur c;
    c.LitLignes(texte.data(), texte.size());
    return c;
}

const TEntete ReponseInfo{MagiqueEntete, Commande::ReponseInfo, 0, 0, 0, 0};
} // namespace

TEST(LitLignes, ToutesLesCles)
{
    const TChampsInfoServeur c =
        Decode("W=5;1;2600\r\nV=3;2\r\nv=7\r\nD=16/12/2026 08:00:00\r\nL=l\r\nR=r\r\nI=i = j\r\n6=1\r\nX=ignoree");
    EXPECT_EQ(c.TexteW, "5;1;2600");
    EXPECT_EQ(c.TexteV, "3;2");
    EXPECT_EQ(c.TextePetitV, "7");
    EXPECT_EQ(c.DateService, "16/12/2026 08:00:00");
    EXPECT_EQ(c.TexteL, "l");
    EXPECT_EQ(c.TexteR, "r");
    EXPECT_EQ(c.TexteI, "i = j");
    EXPECT_TRUE(c.Drapeau6);
}

TEST(LitLignes, FinsDeLigneEquivalentes)
{
    for (const char *fin : {"\r\n", "\n", "\r"}) {
        const std::string f = fin;
        const TChampsInfoServeur c = Decode("W=1;2;3" + f + "V=4;5" + f + f + "D=d" + f);
        EXPECT_EQ(c.TexteW, "1;2;3") << static_cast<int>(f.size());
        EXPECT_EQ(c.TexteV, "4;5");
        EXPECT_EQ(c.DateService, "d");
    }
    // CR followed by a lone LF further on: "\r\r\n" is one empty line, nothing else.
    EXPECT_EQ(Decode("W=1\r\r\nV=2").TexteV, "2");
}

TEST(LitLignes, LignesIgnoreesEtDerniereGagne)
{
    const TChampsInfoServeur c = Decode("W\r\nWx1;2;3\r\nd=minuscule\r\nD=premiere\r\nD=\r\nW=1;2;3\r\nW=9;9;9");
    EXPECT_EQ(c.TexteW, "9;9;9");
    EXPECT_EQ(c.DateService, ""); // "D=" with nothing after: empty
    // A NUL ends the whole text.
    const std::string avecNul("W=1;2;3\0V=4;5", 13);
    const TChampsInfoServeur n = Decode(avecNul);
    EXPECT_EQ(n.TexteW, "1;2;3");
    EXPECT_EQ(n.TexteV, "");
}

TEST(LitLignes, Drapeau6)
{
    struct Cas
    {
        const char *Texte;
        bool Attendu;
    };
    for (const Cas &c : {Cas{"6=1", true}, Cas{"6=01", false}, Cas{"6=1 ", false}, Cas{"6=", false}, Cas{"6=0", false},
                         Cas{"6=1\r\n6=0", false}})
        EXPECT_EQ(Decode(c.Texte).Drapeau6, c.Attendu) << c.Texte;
}

TEST(LitNombre, ItemsSuccessifs)
{
    std::string travail = "5; 7;x;;$10";
    int32_t n = -1;
    EXPECT_EQ(LitNombre(travail, n), Code::Succes);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(travail, " 7;x;;$10");
    EXPECT_EQ(LitNombre(travail, n), Code::Succes);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(LitNombre(travail, n), Code::DonneesInvalides); // "x": removed all the same
    EXPECT_EQ(n, 0);
    EXPECT_EQ(travail, ";$10");
    n = 3;
    EXPECT_EQ(LitNombre(travail, n), Code::DonneesInvalides); // empty item
    EXPECT_EQ(n, 0);
    EXPECT_EQ(LitNombre(travail, n), Code::Succes);
    EXPECT_EQ(n, 16);
    EXPECT_TRUE(travail.empty());
    n = 3;
    EXPECT_EQ(LitNombre(travail, n), Code::DonneesInvalides);
    EXPECT_EQ(n, 0);
}

TEST(VerifieReponse, Succes)
{
    TChampsInfoServeur c = Decode("W=5;1;2600;99\nV=3;2\nv=-4\nD=date");
    EXPECT_EQ(c.VerifieReponse(ReponseInfo), Code::Succes);
    EXPECT_EQ(c.NombreW1, 5);
    EXPECT_EQ(c.NombreW2, 1);
    EXPECT_EQ(c.NombreW3, 2600);
    EXPECT_EQ(c.NombreV1, 3);
    EXPECT_EQ(c.NombreV2, 2);
    EXPECT_EQ(c.NombrePetitV, -4);
}

TEST(VerifieReponse, PetitVFacultatif)
{
    for (const char *texte : {"W=1;2;3\nV=4;5", "W=1;2;3\nV=4;5\nv=abc", "W=1;2;3\nV=4;5\nv="}) {
        TChampsInfoServeur c = Decode(texte);
        EXPECT_EQ(c.VerifieReponse(ReponseInfo), Code::Succes) << texte;
        EXPECT_EQ(c.NombrePetitV, 0);
    }
}

TEST(VerifieReponse, ReponsesMalFormees)
{
    for (const char *texte :
         {"", "V=3;2", "W=5;1;2600", "W=\nV=3;2", "W=5;1;2600\nV=", "W=5;1\nV=3;2", "W=5;;2600\nV=3;2",
          "W=5;1;x\nV=3;2", "W=5;1;2600\nV=3", "W=5;1;2600\nV=3;2x", "W=5;1;99999999999\nV=3;2", "w=5;1;2600\nV=3;2"}) {
        TChampsInfoServeur c = Decode(texte);
        EXPECT_EQ(c.VerifieReponse(ReponseInfo), Code::DonneesInvalides) << texte;
    }
}

TEST(VerifieReponse, AutreCommandeEtRienRecu)
{
    TChampsInfoServeur c;
    EXPECT_EQ(c.VerifieReponse(TEntete{MagiqueEntete, 18000, 5, 0, 0, 0}), 5u);
    EXPECT_EQ(c.VerifieReponse(TEntete{MagiqueEntete, 18000, 0, 0, 0, 0}), Code::DonneesInvalides);
    EXPECT_EQ(c.VerifieReponse(TEntete{MagiqueEntete, 18000, -1, 0, 0, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(c.VerifieReponse(TEntete{}), Code::DelaiDepasse);
}

TEST(VerifieReponse, ChampsRemplisAvantLEchecRestent)
{
    TChampsInfoServeur c = Decode("W=5;x;1\nV=3;2\nD=date");
    EXPECT_EQ(c.VerifieReponse(ReponseInfo), Code::DonneesInvalides);
    EXPECT_EQ(c.TexteW, "5;x;1");
    EXPECT_EQ(c.DateService, "date");
    EXPECT_EQ(c.NombreW1, 5);
    c.EffaceChamps();
    EXPECT_EQ(c.TexteW, "");
    EXPECT_EQ(c.DateService, "");
    EXPECT_EQ(c.NombreW1, 0);
}
