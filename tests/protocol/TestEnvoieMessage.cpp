#include "protocol/EnvoieMessage.h"

#include "common/CodesResultat.h"
#include "protocol/Entete.h"
#include "tests/Chronometre.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
constexpr uint32_t PauseEssaiMs = 100;     // between two tries while the send would block
constexpr uint32_t BudgetPartieMs = 10000; // per part

// Records what is sent; Script decides each send's answer (the whole part by default).
class TConnexionEnvoi final : public IConnexion
{
  public:
    std::function<int32_t(int32_t essai, int32_t nombre)> Script;
    bool Connecte = true;
    int32_t Essais = 0;
    std::vector<std::string> Parties;

    [[nodiscard]] bool Connected() const noexcept override { return Connecte; }
    [[nodiscard]] int32_t SendBuf(const void *tampon, int32_t nombre) noexcept override
    {
        ++Essais;
        const int32_t n = Script ? Script(Essais, nombre) : nombre;
        if (n == nombre)
            Parties.emplace_back(static_cast<const char *>(tampon), static_cast<size_t>(nombre));
        return n;
    }
    [[nodiscard]] int32_t ReceiveBuf(void *, int32_t) noexcept override { return -1; }
};
} // namespace

TEST(EnvoieMessage, DemandeDInformationSur24Octets)
{
    TConnexionEnvoi c;
    ASSERT_EQ(EnvoieMessage(c, Commande::DemandeInfo, 0, 0, nullptr, 0, nullptr, 0), Code::Succes);
    ASSERT_EQ(c.Parties.size(), 1u);
    const unsigned char attendu[24] = {0x40, 0xE2, 0x01, 0x00, 0x99, 0x48};
    ASSERT_EQ(c.Parties[0].size(), 24u);
    EXPECT_EQ(0, std::memcmp(c.Parties[0].data(), attendu, 24));
}

TEST(EnvoieMessage, ChaquePartieEnUnMorceauDansLOrdre)
{
    TConnexionEnvoi c;
    const std::string d1 = "premier", d2 = "second";
    ASSERT_EQ(EnvoieMessage(c, 7, -1, 9, d1.data(), 7, d2.data(), 6), Code::Succes);
    ASSERT_EQ(c.Parties.size(), 3u);
    TEntete e;
    std::memcpy(&e, c.Parties[0].data(), sizeof e);
    EXPECT_EQ(e.Magique, MagiqueEntete);
    EXPECT_EQ(e.Commande, 7);
    EXPECT_EQ(e.Param1, -1);
    EXPECT_EQ(e.Param2, 9);
    EXPECT_EQ(e.Longueur1, 7);
    EXPECT_EQ(e.Longueur2, 6);
    EXPECT_EQ(c.Parties[1], d1);
    EXPECT_EQ(c.Parties[2], d2);
}

TEST(EnvoieMessage, DonneesAbsentesNonEnvoyeesMaisAnnoncees)
{
    TConnexionEnvoi c;
    ASSERT_EQ(EnvoieMessage(c, 1, 0, 0, nullptr, 5, "x", 0), Code::Succes);
    ASSERT_EQ(c.Parties.size(), 1u);
    TEntete e;
    std::memcpy(&e, c.Parties[0].data(), sizeof e);
    EXPECT_EQ(e.Longueur1, 5);
    EXPECT_EQ(e.Longueur2, 0);
}

TEST(EnvoieMessage, Echecs)
{
    struct Cas
    {
        const char *Nom;
        bool Connecte;
        std::function<int32_t(int32_t, int32_t)> Script;
        uint32_t Attendu;
        int32_t Essais;
    };
    const Cas cas[] = {
        {"non connecte", false, nullptr, Code::WsaNonConnecte, 0},
        {"envoi partiel", true, [](int32_t, int32_t n) { return n - 1; }, Code::ErreurEcritureReseau, 1},
        {"rien accepte", true, [](int32_t, int32_t) { return 0; }, Code::ErreurEcritureReseau, 1},
        {"erreur levee", true,
         [](int32_t, int32_t) {
             ::SetLastError(WSAECONNRESET);
             return ErreurLevee;
         },
         WSAECONNRESET, 1},
        // EnvoieMessage clears the stale error first, so a raise without a cause gives 10091.
        {"erreur levee sans cause", true, [](int32_t, int32_t) { return ErreurLevee; }, Code::WsaSystemeNonPret, 1},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.Nom);
        TConnexionEnvoi c;
        c.Connecte = k.Connecte;
        c.Script = k.Script;
        ::SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_EQ(EnvoieMessage(c, 1, 0, 0, nullptr, 0, nullptr, 0), k.Attendu);
        EXPECT_EQ(c.Essais, k.Essais);
    }
}

TEST(EnvoieMessage, BloqueRessaieToutesLes100ms)
{
    TConnexionEnvoi c;
    c.Script = [](int32_t essai, int32_t n) { return essai <= 2 ? -1 : n; };
    const TChronometre chrono;
    EXPECT_EQ(EnvoieMessage(c, 1, 0, 0, nullptr, 0, nullptr, 0), Code::Succes);
    // Two pauses, each of which may end a step early.
    EXPECT_GE(chrono.EcouleMs(), 2 * (PauseEssaiMs - PasTicksMs));
    EXPECT_EQ(c.Essais, 3);
    ASSERT_EQ(c.Parties.size(), 1u);
    EXPECT_EQ(c.Parties[0].size(), 24u); // the whole part offered again
}

TEST(EnvoieMessage, ConnexionPerdueEntreDeuxEssais)
{
    TConnexionEnvoi c;
    c.Script = [&c](int32_t, int32_t) {
        c.Connecte = false;
        return -1;
    };
    EXPECT_EQ(EnvoieMessage(c, 1, 0, 0, nullptr, 0, nullptr, 0), Code::WsaNonConnecte);
    EXPECT_EQ(c.Essais, 1);
}

TEST(EnvoieMessage, ToujoursBloqueDelaiDepasseApres10s)
{
    TConnexionEnvoi c;
    c.Script = [](int32_t, int32_t) { return -1; };
    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(EnvoieMessage(c, 1, 0, 0, nullptr, 0, nullptr, 0), Code::DelaiDepasse);
    const DWORD ecoule = ::GetTickCount() - debut;
    // The budget's own clock, read around its readings: nothing to allow for.
    EXPECT_GE(ecoule, BudgetPartieMs);
    // The bound only catches a wait that never ends.
    EXPECT_LT(ecoule, 60000u);
    // One try, then one after each pause until the budget is spent: 101. The budget's clock may lag a step and a
    // pause may end a step early, hence a little more; a missing pause would give thousands, a halved one 200.
    EXPECT_LE(c.Essais, static_cast<int32_t>(2 + (BudgetPartieMs + PasTicksMs) / (PauseEssaiMs - PasTicksMs)));
    // A busy machine may stretch the pauses, but not to a second.
    EXPECT_GE(c.Essais, 20);
}
