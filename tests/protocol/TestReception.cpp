#include "protocol/Reception.h"
#include "tests/protocol/ConnexionScriptee.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
std::string Entete(int32_t magique, int32_t commande, int32_t param1, int32_t longueur1, int32_t longueur2)
{
    const TEntete e{magique, commande, param1, 0, longueur1, longueur2};
    return std::string(reinterpret_cast<const char *>(&e), sizeof e);
}

std::string Message(const std::string &donnees1, const std::string &donnees2, int32_t commande = 18586)
{
    return Entete(MagiqueEntete, commande, 0, static_cast<int32_t>(donnees1.size()),
                  static_cast<int32_t>(donnees2.size())) +
           donnees1 + donnees2;
}

struct TRecu
{
    TEntete Entete;
    std::string Donnees1, Donnees2;
};

class Reception : public ::testing::Test
{
  protected:
    std::vector<TRecu> Recus;
    std::vector<int32_t> Progression;
    TReception R{[this](IConnexion &, const TEntete &e, const std::vector<char> &d1, const std::vector<char> &d2) {
                     Recus.push_back({e, std::string(d1.begin(), d1.end()), std::string(d2.begin(), d2.end())});
                 },
                 [this](int32_t zero, int32_t recu2) {
                     EXPECT_EQ(zero, 0);
                     Progression.push_back(recu2);
                 }};
    TConnexionScriptee C;

    void ExpectAuRepos()
    {
        EXPECT_EQ(R.Phase, TReception::PhaseEntete);
        EXPECT_EQ(R.Recu1, 0);
        EXPECT_EQ(R.Recu2, 0);
        EXPECT_EQ(R.Donnees1.capacity(), 0u);
        EXPECT_EQ(R.Donnees2.capacity(), 0u);
    }
};
} // namespace

TEST_F(Reception, MessageEntierLivreEnUneLecture)
{
    C.Disponible = Message("W=1;2;3\r\nV=4;5", "second") + "suite";
    R.SurLecture(C);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Entete.Commande, 18586);
    EXPECT_EQ(Recus[0].Donnees1, "W=1;2;3\r\nV=4;5");
    EXPECT_EQ(Recus[0].Donnees2, "second");
    EXPECT_EQ(C.Disponible, "suite"); // the next message is left for the next read event
    ExpectAuRepos();
}

TEST_F(Reception, EnteteSansDonneesLivreAussitot)
{
    C.Disponible = Message("", "", 77);
    R.SurLecture(C);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Entete.Commande, 77);
    EXPECT_TRUE(Recus[0].Donnees1.empty());
    EXPECT_TRUE(Recus[0].Donnees2.empty());
    EXPECT_TRUE(Progression.empty());
    ExpectAuRepos();
}

TEST_F(Reception, DonneesSurPlusieursLecturesLivreesUneFois)
{
    const std::string message = Message("premier", "deuxieme");
    // Arrives in pieces: header and 3 bytes, then the rest of the first payload and 2 bytes of the second, ...
    const size_t coupes[] = {24 + 3, 24 + 7 + 2, 24 + 7 + 5, message.size()};
    size_t envoye = 0;
    for (size_t coupe : coupes) {
        EXPECT_TRUE(Recus.empty());
        C.Disponible += message.substr(envoye, coupe - envoye);
        envoye = coupe;
        R.SurLecture(C);
        if (envoye < message.size()) {
            EXPECT_EQ(R.Phase, TReception::PhaseDonnees);
            // The second payload never starts before the first is complete.
            EXPECT_TRUE(R.Recu2 == 0 || R.Recu1 == 7);
        }
    }
    // An event with nothing readable in the middle changes nothing.
    R.SurLecture(C);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Donnees1, "premier");
    EXPECT_EQ(Recus[0].Donnees2, "deuxieme");
    EXPECT_EQ(Progression, (std::vector<int32_t>{0, 2, 5}));
    ExpectAuRepos();
}

TEST_F(Reception, EnteteCoupeEnDeuxRejeteEtResteJete)
{
    const std::string message = Message("W=1;2;3", "");
    C.Disponible = message.substr(0, 10);
    R.SurLecture(C);
    ExpectAuRepos();
    C.Disponible = message.substr(10);
    R.SurLecture(C);
    EXPECT_TRUE(Recus.empty());
    EXPECT_TRUE(C.Disponible.empty());
    ExpectAuRepos();
    // The stream starts again at the next header.
    C.Disponible = Message("ok", "");
    R.SurLecture(C);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Donnees1, "ok");
}

TEST_F(Reception, EntetesInacceptablesRejetesSansAllocation)
{
    struct Cas
    {
        const char *Nom;
        std::string Entete;
    };
    const Cas cas[] = {
        {"magique fausse", Entete(123457, 18586, 0, 1, 0)},
        {"magique nulle", Entete(0, 18586, 0, 0, 0)},
        {"longueur1 negative", Entete(MagiqueEntete, 18586, 0, -1, 0)},
        {"longueur2 negative", Entete(MagiqueEntete, 18586, 0, 0, -5)},
        {"longueur1 trop grande", Entete(MagiqueEntete, 18586, 0, LongueurMaximale + 1, 0)},
        {"longueur2 enorme", Entete(MagiqueEntete, 18586, 0, 0, 0x7FFFFFFF)},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.Nom);
        C.Disponible = c.Entete + std::string(2000, 'x');
        R.SurLecture(C);
        EXPECT_TRUE(Recus.empty());
        EXPECT_TRUE(C.Disponible.empty()); // everything readable was thrown away
        ExpectAuRepos();
    }
}

TEST_F(Reception, LongueurMaximaleAccepteeMemoireSelonCeQuiArrive)
{
    // A peer announcing the largest payload and sending little: the buffer follows what came, not the header.
    C.Disponible = Entete(MagiqueEntete, 18586, 0, LongueurMaximale, 0);
    R.SurLecture(C);
    EXPECT_EQ(R.Phase, TReception::PhaseDonnees);
    EXPECT_EQ(R.Donnees1.capacity(), 0u);
    C.Disponible = std::string(10000, 'a');
    while (!C.Disponible.empty())
        R.SurLecture(C);
    EXPECT_EQ(R.Recu1, 10000);
    EXPECT_GE(R.Donnees1.size(), 10000u);
    EXPECT_LE(R.Donnees1.capacity(), 4u * 10000u);
    EXPECT_EQ(std::string(R.Donnees1.data(), 10000), std::string(10000, 'a'));
}

TEST_F(Reception, LectureVideOuFermeeNeChangeRien)
{
    R.SurLecture(C); // nothing readable
    C.Connecte = false;
    C.Disponible = Message("x", "");
    R.SurLecture(C); // closed: ReceiveBuf answers 0
    EXPECT_TRUE(Recus.empty());
    ExpectAuRepos();
}

TEST_F(Reception, ReinitialiseOublieLeMessagePartiel)
{
    C.Disponible = Message("0123456789", "").substr(0, 24 + 4);
    R.SurLecture(C);
    EXPECT_EQ(R.Recu1, 4);
    R.Reinitialise();
    ExpectAuRepos();
    C.Disponible = Message("neuf", "");
    R.SurLecture(C);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Donnees1, "neuf");
}

TEST(Entete, OctetsSurLeFil)
{
    const TEntete e{MagiqueEntete, Commande::ReponseInfo, 0, 0, 0, 0};
    unsigned char octets[24];
    std::memcpy(octets, &e, sizeof octets);
    const unsigned char attendu[8] = {0x40, 0xE2, 0x01, 0x00, 0x9A, 0x48, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(octets, attendu, sizeof attendu));
}
