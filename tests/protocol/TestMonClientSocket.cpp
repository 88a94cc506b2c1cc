#include "protocol/MonClientSocket.h"

#include "common/CodesResultat.h"
#include "demo/PointService.h"
#include "protocol/EnvoieMessage.h"
#include "tests/protocol/OutilsReseau.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct TRecu
{
    TEntete Entete;
    std::string Donnees1, Donnees2;
};

class Client : public ::testing::Test
{
  protected:
    std::vector<TRecu> Recus;
    int Lectures = 0;
    TMonClientSocket C{
        [this](IConnexion &, const TEntete &e, const std::vector<char> &d1, const std::vector<char> &d2) {
            Recus.push_back({e, std::string(d1.begin(), d1.end()), std::string(d2.begin(), d2.end())});
        },
        nullptr};

    void SetUp() override
    {
        // Counts read events around the client's own handler.
        auto lecture = C.OnRead;
        C.OnRead = [this, lecture](TClientWinSocket &s) {
            ++Lectures;
            lecture(s);
        };
    }

    // Connects, sends a request and waits for one message (or the time-out).
    void Demande(const char *adresse, uint32_t attente = 2000)
    {
        ASSERT_EQ(C.Connecte(adresse, 5010, 2000), Code::Succes);
        ASSERT_EQ(EnvoieMessage(C.Socket(), Commande::DemandeInfo, 0, 0, nullptr, 0, nullptr, 0), Code::Succes);
        const size_t avant = Recus.size();
        (void)AttendCondition(attente, 0, [&] { return Recus.size() > avant; });
    }
};

std::string Entete(int32_t longueur1, int32_t longueur2)
{
    const TEntete e{MagiqueEntete, Commande::ReponseInfo, 0, 0, longueur1, longueur2};
    return std::string(reinterpret_cast<const char *>(&e), sizeof e);
}
} // namespace

TEST_F(Client, DemandeDe24OctetsSurLeFil)
{
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.10", 5010, {}), 0u);
    Demande("127.0.1.10");
    const std::string attendu = std::string("\x40\xE2\x01\x00\x99\x48", 6) + std::string(18, '\0');
    EXPECT_EQ(pair.OctetsRecus(), attendu);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Entete.Commande, Commande::ReponseInfo);
    EXPECT_EQ(Recus[0].Donnees1, TexteReponse({}));
}

TEST_F(Client, HoteVide87EtConnexionFermee)
{
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.11", 5010, {}), 0u);
    ASSERT_EQ(C.Connecte("127.0.1.11", 5010, 2000), Code::Succes);
    EXPECT_EQ(C.Connecte("", 5010, 2000), Code::ParametreInvalide);
    EXPECT_FALSE(C.Active());
}

TEST_F(Client, NomInconnuEtPortRefuse)
{
    const uint32_t inconnu = C.Connecte("serveur-inexistant.invalid", 5010, 2000);
    EXPECT_NE(inconnu, Code::Succes);
    EXPECT_NE(inconnu, Code::DelaiDepasse);
    EXPECT_FALSE(C.Active());

    // Opening fails at once (no port to connect to): its error is the result.
    EXPECT_EQ(C.Connecte("127.0.1.12", 0, 5000), static_cast<uint32_t>(WSAEINVAL));

    EXPECT_EQ(C.Connecte("127.0.1.12", 5011, 5000), Code::WsaConnexionRefusee);
    EXPECT_EQ(C.DerniereErreur, static_cast<int32_t>(Code::WsaConnexionRefusee));
    EXPECT_FALSE(C.Active());
}

TEST_F(Client, ConnexionGardeeReutilisee)
{
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.13", 5010, {}), 0u);
    Demande("127.0.1.13");
    const SOCKET premiere = C.Handle();
    Demande("127.0.1.13");
    EXPECT_EQ(C.Handle(), premiere);
    // Opening again while connected does nothing either.
    EXPECT_EQ(C.Open(), 0u);
    Pompe(100);
    EXPECT_EQ(Recus.size(), 2u);
    EXPECT_EQ(pair.NombreConnexions(), 1u);
    EXPECT_EQ(pair.NombreDemandes(), 2u);
}

TEST_F(Client, AutreAdresseNouvelleConnexion)
{
    TPointService a, b;
    ASSERT_EQ(a.Demarre("127.0.1.14", 5010, {}), 0u);
    ASSERT_EQ(b.Demarre("127.0.1.15", 5010, {}), 0u);
    Demande("127.0.1.14");
    Demande("127.0.1.15");
    EXPECT_EQ(Recus.size(), 2u);
    EXPECT_EQ(a.NombreConnexions(), 1u);
    EXPECT_EQ(b.NombreConnexions(), 1u);
}

TEST_F(Client, NouvelleConnexionApresFermetureDuPair)
{
    TOptionsPointService options;
    options.FermeApresReponse = true;
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.16", 5010, options), 0u);
    Demande("127.0.1.16");
    ASSERT_EQ(Recus.size(), 1u); // the reply is read even though the peer closed right after it
    EXPECT_EQ(AttendCondition(5000, 0, [&] { return !C.Active(); }), Code::Succes);
    Demande("127.0.1.16");
    EXPECT_EQ(Recus.size(), 2u);
    EXPECT_EQ(pair.NombreConnexions(), 2u);
}

TEST_F(Client, EnteteEnDeuxMorceauxRejeteEtConnexionFermee)
{
    // A reply whose header's first 10 bytes come alone; the rest would follow once the client has read them.
    const std::string texte = TexteReponse({});
    const std::string reponse = Entete(static_cast<int32_t>(texte.size()), 0) + texte;
    TPairBrut pair("127.0.1.17", 5010, reponse.substr(0, 10), false);
    ASSERT_TRUE(pair.Pret());
    ASSERT_EQ(C.Connecte("127.0.1.17", 5010, 2000), Code::Succes);
    // A header that one receive did not bring whole cannot be taken: the connection goes with it, so that nothing
    // that follows on it is read as a message.
    ASSERT_EQ(AttendCondition(5000, 0, [&] { return !C.Active(); }), Code::Succes);
    pair.Envoie(reponse.substr(10));
    Pompe(300);
    EXPECT_TRUE(Recus.empty());
    EXPECT_EQ(C.Phase, TReception::PhaseEntete);
    EXPECT_EQ(C.Handle(), INVALID_SOCKET);
}

TEST_F(Client, EntetesInvalidesRejetesEtConnexionFermee)
{
    TOptionsPointService magique;
    magique.MagiqueFausse = true;
    TOptionsPointService negative;
    negative.LongueurNegative = true;
    int n = 0;
    for (const TOptionsPointService &options : {magique, negative}) {
        const std::string adresse = "127.0.1." + std::to_string(18 + n++);
        TPointService pair;
        ASSERT_EQ(pair.Demarre(adresse, 5010, options), 0u);
        Demande(adresse.c_str(), 500);
        EXPECT_TRUE(Recus.empty());
        EXPECT_EQ(C.Phase, TReception::PhaseEntete);
        EXPECT_TRUE(C.Donnees1.empty());
        EXPECT_FALSE(C.Active());
        // The next request connects again, as a first one does.
        Demande(adresse.c_str(), 500);
        EXPECT_EQ(pair.NombreConnexions(), 2u);
    }
}

TEST_F(Client, PairQuiEnvoieSansFinApresUnEnteteRejetePerdSaConnexion)
{
    // A foreign program that sends bytes that never make a message (as much as the connection holds at once, so that
    // it never waits on a peer that has gone). Once its first bytes were read, not one more read event of it is
    // handled.
    TPairBrut pair("127.0.1.24", 5010, std::string(60 * 1024, '\xAB'), false);
    ASSERT_TRUE(pair.Pret());
    ASSERT_EQ(C.Connecte("127.0.1.24", 5010, 2000), Code::Succes);
    ASSERT_EQ(AttendCondition(5000, 0, [&] { return Lectures > 0; }), Code::Succes);
    const int lectures = Lectures;
    Pompe(500);
    EXPECT_EQ(Lectures, lectures);
    EXPECT_FALSE(C.Active());
}

TEST_F(Client, EnteteSansDonneesLivreAussitot)
{
    TOptionsPointService options;
    options.Texte = "";
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.20", 5010, options), 0u);
    Demande("127.0.1.20");
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_TRUE(Recus[0].Donnees1.empty());
    EXPECT_TRUE(Recus[0].Donnees2.empty());
}

TEST_F(Client, DonneesSurPlusieursEvenementsLivreesUneFois)
{
    TOptionsPointService options;
    options.Donnees2.assign(300000, 'z');
    options.Donnees2[299999] = '!';
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.21", 5010, options), 0u);
    Demande("127.0.1.21", 5000);
    Pompe(200);
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Donnees1, TexteReponse(options));
    EXPECT_EQ(Recus[0].Donnees2, options.Donnees2);
    EXPECT_GT(Lectures, 1);
}

TEST_F(Client, MessagePartielOublieANouvelleConnexion)
{
    // A peer that announces 10 bytes, sends 4 and goes away.
    TPairBrut partiel("127.0.1.22", 5010, Entete(10, 0) + "abcd", true);
    ASSERT_TRUE(partiel.Pret());
    ASSERT_EQ(C.Connecte("127.0.1.22", 5010, 2000), Code::Succes);
    (void)AttendCondition(5000, 0, [&] { return !C.Active(); });
    EXPECT_EQ(C.Recu1, 4);
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.23", 5010, {}), 0u);
    Demande("127.0.1.23");
    ASSERT_EQ(Recus.size(), 1u);
    EXPECT_EQ(Recus[0].Donnees1, TexteReponse({}));
}

TEST(ClientSocket, PlateformeAdressePortEtLectures)
{
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.24", 5010, {}), 0u);
    TClientSocket s;
    char octet = 0;
    EXPECT_EQ(s.Socket().ReceiveBuf(&octet, 1), 0); // not connected
    EXPECT_EQ(s.Socket().SendBuf(&octet, 1), 0);
    EXPECT_FALSE(s.Socket().Connected());
    ASSERT_EQ(s.Address("127.0.1.24"), 0u);
    ASSERT_EQ(s.Host(""), 0u);
    ASSERT_EQ(s.Port(5010), 0u);
    ASSERT_EQ(s.Open(), 0u);
    ASSERT_EQ(AttendCondition(2000, 0, [&] { return s.Active(); }), Code::Succes);
    EXPECT_TRUE(s.Socket().Connected());
    EXPECT_EQ(s.Socket().ReceiveBuf(&octet, 1), -1); // nothing to read yet

    // While connected, the endpoint cannot change; writing the same value is fine.
    EXPECT_EQ(s.Address("127.0.1.25"), static_cast<uint32_t>(WSAEISCONN));
    EXPECT_EQ(s.Port(5011), static_cast<uint32_t>(WSAEISCONN));
    EXPECT_EQ(s.Host("Serveur"), static_cast<uint32_t>(WSAEISCONN));
    EXPECT_EQ(s.Address("127.0.1.24"), 0u);
    EXPECT_EQ(s.Port(5010), 0u);
    EXPECT_TRUE(s.Active());

    // Child processes do not inherit it.
    DWORD drapeaux = HANDLE_FLAG_INHERIT;
    ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(s.Handle()), &drapeaux));
    EXPECT_EQ(drapeaux & HANDLE_FLAG_INHERIT, 0u);

    s.Close();
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.Handle(), INVALID_SOCKET);
    EXPECT_EQ(s.Address("127.0.1.25"), 0u);
}

TEST(ClientSocket, MemeAdresseAuxLettresPres)
{
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.26", 5010, {}), 0u);
    TClientSocket s;
    ASSERT_EQ(s.Address("0x7F.0.1.26"), 0u);
    ASSERT_EQ(s.Port(5010), 0u);
    ASSERT_EQ(s.Open(), 0u);
    ASSERT_EQ(AttendCondition(2000, 0, [&] { return s.Active(); }), Code::Succes);
    EXPECT_EQ(s.Address("0X7f.0.1.26"), 0u);
    EXPECT_EQ(s.Address("0x7F.0.1.27"), static_cast<uint32_t>(WSAEISCONN));
    EXPECT_TRUE(s.Active());
}

TEST(ClientSocket, FermetureLaisseLaDemandeDeQuitter)
{
    // A socket closed while a quit request waits in the queue: the purge of its own events must leave the quit
    // where it is, or the program's loop and every wait would miss it.
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.28", 5010, {}), 0u);
    TClientSocket s;
    ASSERT_EQ(s.Address("127.0.1.28"), 0u);
    ASSERT_EQ(s.Port(5010), 0u);
    ASSERT_EQ(s.Open(), 0u);
    // The connection's event is queued, not dispatched.
    ASSERT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0);
    ::PostQuitMessage(7);
    s.Close();

    MSG m{};
    ASSERT_TRUE(::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(AttendCondition(5000, 0, nullptr), Code::Quitter);
    // Leaves the queue as it found it for the next test.
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}
