#include "common/AdresseIPv4.h"

#include <gtest/gtest.h>

TEST(EstAdresseIPv4, Table)
{
    struct Cas
    {
        const char *Texte;
        bool Attendu;
    };
    const Cas cas[] = {
        {"10.1.2.3", true},    {" 10.1.2.3", true},   {"1.0.0.1", true},     {"255.255.255.254", true},
        {"$A.1.2.3", true},    {"127.0.1.1", true},   {"0.1.2.3", false},    {"10.1.2.0", false},
        {"10.1.2.255", false}, {"256.1.2.3", false},  {"10.256.2.3", false}, {"10.1.-1.3", false},
        {"10.1.2", false},     {"10.1.2.3.4", false}, {"10..2.3", false},    {"10.1.2.3 ", false},
        {"10.1.2.", false},    {"", false},           {"serveur", false},    {"serveur.domaine.fr", false},
        {" .1.2.3", false},    {"10.1.2.3x", false},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(EstAdresseIPv4(c.Texte), c.Attendu) << '"' << c.Texte << '"';
}

TEST(LitAdresseIPv4, OctetsDansLOrdre)
{
    std::array<uint8_t, 4> octets{};
    ASSERT_TRUE(LitAdresseIPv4("127.0.1.254", octets));
    EXPECT_EQ(octets, (std::array<uint8_t, 4>{127, 0, 1, 254}));
    EXPECT_TRUE(LitAdresseIPv4("0.0.0.0", octets));
    EXPECT_FALSE(LitAdresseIPv4("1.2.3.256", octets));
    EXPECT_FALSE(LitAdresseIPv4("1.2.3", octets));
}
