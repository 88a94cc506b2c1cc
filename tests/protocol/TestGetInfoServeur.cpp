#include "protocol/GetInfoServeur.h"

#include "common/CodesResultat.h"
#include "demo/PointService.h"
#include "tests/protocol/OutilsReseau.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {
std::string Adresse(int n)
{
    return "127.0.1." + std::to_string(n);
}
} // namespace

TEST(DemandeInfo, SuccesAvecTousLesChamps)
{
    TOptionsPointService options;
    options.DateService = "16/12/2026 08:30:00";
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(50), 5010, options), 0u);
    TGetInfoServeur info(0);
    ASSERT_EQ(info.DemandeInfo(Adresse(50), 5000, 5000), Code::Succes);
    EXPECT_EQ(info.Reponse.Commande, Commande::ReponseInfo);
    EXPECT_EQ(info.TexteW, "5;1;2600");
    EXPECT_EQ(info.NombreW1, 5);
    EXPECT_EQ(info.NombreW2, 1);
    EXPECT_EQ(info.NombreW3, 2600);
    EXPECT_EQ(info.TexteV, "3;2");
    EXPECT_EQ(info.NombreV1, 3);
    EXPECT_EQ(info.NombreV2, 2);
    EXPECT_EQ(info.NombrePetitV, 7);
    EXPECT_EQ(info.DateService, "16/12/2026 08:30:00");
    EXPECT_EQ(info.TexteL, "Zarazururaz");
    EXPECT_TRUE(info.Drapeau6);

    // Without a D line the date is empty; fields of the previous reply are cleared first.
    options.AvecLigneD = false;
    TPointService sansDate;
    ASSERT_EQ(sansDate.Demarre(Adresse(51), 5010, options), 0u);
    ASSERT_EQ(info.DemandeInfo(Adresse(51), 5000, 5000), Code::Succes);
    EXPECT_EQ(info.DateService, "");
}

TEST(DemandeInfo, ReponsesMalFormees13)
{
    const char *textes[] = {"",
                            "V=3;2",
                            "W=5;1;2600",
                            "W=\r\nV=3;2",
                            "W=5;1\r\nV=3;2",
                            "W=5;;2600\r\nV=3;2",
                            "W=5;x;2600\r\nV=3;2",
                            "W=5;1;2600\r\nV=3",
                            "W=5;1;2600\r\nV=3;y",
                            "W=5;1;2600\r\nV=",
                            "w=5;1;2600\r\nV=3;2",
                            "W=5;1;2600\r\nV=3;2\r\nW=1;2"};
    int n = 60;
    for (const char *texte : textes) {
        SCOPED_TRACE(texte);
        TOptionsPointService options;
        options.Texte = texte;
        TPointService pair;
        ASSERT_EQ(pair.Demarre(Adresse(n), 5010, options), 0u);
        TGetInfoServeur info(0);
        EXPECT_EQ(info.DemandeInfo(Adresse(n), 5000, 5000), Code::DonneesInvalides);
        ++n;
    }
}

TEST(DemandeInfo, AutreCommandeRendParam1Ou13)
{
    struct Cas
    {
        int32_t Param1;
        uint32_t Attendu;
    };
    int n = 80;
    for (const Cas &c : {Cas{5, 5}, Cas{0, Code::DonneesInvalides}}) {
        TOptionsPointService options;
        options.CommandeReponse = 18000;
        options.Param1 = c.Param1;
        TPointService pair;
        ASSERT_EQ(pair.Demarre(Adresse(n), 5010, options), 0u);
        TGetInfoServeur info(0);
        EXPECT_EQ(info.DemandeInfo(Adresse(n), 5000, 5000), c.Attendu);
        EXPECT_EQ(info.TexteW, ""); // another command's payload is not decoded
        ++n;
    }
}

TEST(DemandeInfo, SansReponseDelaiDepasseConnexionFermee)
{
    TOptionsPointService options;
    options.Muet = true;
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(90), 5010, options), 0u);
    TGetInfoServeur info(0);
    // The wait's own clock, read around its readings: nothing to allow for.
    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(info.DemandeInfo(Adresse(90), 400, 5000), Code::DelaiDepasse);
    EXPECT_GT(::GetTickCount() - debut, 400u);
    // A peer that missed its deadline may send anything, without end: its connection goes, and the next request
    // connects again.
    EXPECT_FALSE(info.Client.Active());
    EXPECT_EQ(info.DemandeInfo(Adresse(90), 100, 5000), Code::DelaiDepasse);
    EXPECT_EQ(AttendCondition(5000, 0, [&] { return pair.NombreDemandes() == 2; }), Code::Succes);
    EXPECT_EQ(pair.NombreConnexions(), 2u);
}

TEST(DemandeInfo, ReponseTardivePerdueAvecSaConnexion)
{
    TOptionsPointService options;
    // Late by far more than the wait, even on a busy machine.
    options.Retard = 1000;
    options.DateService = "tardive";
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(91), 5010, options), 0u);
    TGetInfoServeur info(0);
    EXPECT_EQ(info.DemandeInfo(Adresse(91), 200, 5000), Code::DelaiDepasse);
    EXPECT_EQ(info.DateService, "");
    Pompe(1500);
    EXPECT_FALSE(info.ReponseRecue());
    EXPECT_EQ(info.DateService, "");
    // The next request is answered on a connection of its own.
    EXPECT_EQ(info.DemandeInfo(Adresse(91), 5000, 5000), Code::Succes);
    EXPECT_EQ(info.DateService, "tardive");
    EXPECT_EQ(pair.NombreConnexions(), 2u);
}

TEST(DemandeInfo, MessageNonDemandeFermeLaConnexionSansRienChanger)
{
    // The answer, then two more copies that nobody asked for.
    TOptionsPointService options;
    options.ReponsesEnTrop = 2;
    options.DateService = "02/03/2026 04:05:06";
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(89), 5010, options), 0u);
    TGetInfoServeur info(0);
    ASSERT_EQ(info.DemandeInfo(Adresse(89), 5000, 5000), Code::Succes);
    EXPECT_EQ(AttendCondition(5000, 0, [&] { return !info.Client.Active(); }), Code::Succes);
    EXPECT_EQ(info.DateService, "02/03/2026 04:05:06");
    EXPECT_EQ(info.DemandeInfo(Adresse(89), 5000, 5000), Code::Succes);
    EXPECT_EQ(pair.NombreConnexions(), 2u);
}

TEST(DemandeInfo, PairQuiRompLeProtocoleFinitLaDemandeSansAttendreSonDelai)
{
    // Bytes that never make a header, as soon as the connection is made: no reply can come any more, and the
    // request ends at once, with the result of a missing reply, however long the reply's time-out.
    TPairBrut pair(Adresse(88).c_str(), 5010, std::string(100, '\xAB'), false);
    TPairBrut autre(Adresse(87).c_str(), 5010, std::string(100, '\xAB'), false);
    ASSERT_TRUE(pair.Pret() && autre.Pret());
    {
        TGetInfoServeur info(0);
        const TGardeAttente garde(30000, "la demande face au pair qui rompt le protocole");
        EXPECT_EQ(info.DemandeInfo(Adresse(88), AttenteIllimitee, 5000), Code::DelaiDepasse);
        EXPECT_FALSE(info.Client.Active());
    }
    {
        TGetInfoServeur info(0);
        bool fini = false;
        info.LanceDemande(Adresse(87), 600000, 5000, [&fini] { fini = true; });
        const TGardeAttente garde(30000, "la demande sans attente face au pair qui rompt le protocole");
        ASSERT_EQ(AttendCondition(AttenteIllimitee, 0, [&] { return fini; }), Code::Succes);
        EXPECT_EQ(info.ResultatDemande(), Code::DelaiDepasse);
        EXPECT_FALSE(info.Client.Active());
    }
}

int TicksMinuterie = 0;
void CALLBACK SurMinuterie(HWND, UINT, UINT_PTR, DWORD)
{
    ++TicksMinuterie;
}

TEST(DemandeInfo, FileDeMessagesServiePendantLAttente)
{
    TOptionsPointService options;
    options.Retard = 1500;
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(92), 5010, options), 0u);
    TGetInfoServeur info(0);
    TicksMinuterie = 0;
    const UINT_PTR minuterie = ::SetTimer(nullptr, 0, 30, &SurMinuterie);
    EXPECT_EQ(info.DemandeInfo(Adresse(92), 5000, 5000), Code::Succes);
    ::KillTimer(nullptr, minuterie);
    // The timer kept being served while the reply was awaited.
    EXPECT_GE(TicksMinuterie, 5);
}

TEST(DemandeInfo, NomVide87RienEnvoye)
{
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(93), 5010, {}), 0u);
    TGetInfoServeur info(0);
    ASSERT_EQ(info.DemandeInfo(Adresse(93), 5000, 5000), Code::Succes);
    EXPECT_EQ(info.DemandeInfo("", 5000, 5000), Code::ParametreInvalide);
    EXPECT_EQ(info.DateService, "");
    EXPECT_FALSE(info.Client.Active());
    Pompe(100);
    EXPECT_EQ(pair.NombreDemandes(), 1u);
}

TEST(DemandeInfo, RefusEtNomInconnu)
{
    TGetInfoServeur info(0);
    EXPECT_EQ(info.DemandeInfo(Adresse(94), 5000, 5000), Code::WsaConnexionRefusee);
    EXPECT_NE(info.DemandeInfo("serveur-inexistant.invalid", 5000, 5000), Code::Succes);
}

TEST(DemandeInfo, PairQuiFermeApresChaqueReponse)
{
    TOptionsPointService options;
    options.FermeApresReponse = true;
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(95), 5010, options), 0u);
    TGetInfoServeur info(0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(info.DemandeInfo(Adresse(95), 5000, 5000), Code::Succes) << i;
        // Between two cycles the peer's close reaches the client.
        ASSERT_EQ(AttendCondition(5000, 0, [&] { return !info.Client.Active(); }), Code::Succes) << i;
    }
    EXPECT_EQ(pair.NombreConnexions(), 3u);
}

TEST(DemandeInfo, PairQuiCoupeChaqueConnexion)
{
    TOptionsPointService options;
    options.Refuse = true;
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(96), 5010, options), 0u);
    TGetInfoServeur info(0);
    EXPECT_NE(info.DemandeInfo(Adresse(96), 300, 2000), Code::Succes);
    EXPECT_EQ(AttendCondition(5000, 0, [&] { return !info.Client.Active(); }), Code::Succes);
    EXPECT_NE(info.DemandeInfo(Adresse(96), 300, 2000), Code::Succes);
    EXPECT_EQ(pair.NombreConnexions(), 2u);
}

TEST(DemandeInfoSansAttente, ReponseArriveePendantUnePauseNEstPasEnRetard)
{
    TOptionsPointService options;
    options.DateService = "16/12/2026 09:00:00";
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(97), 5010, options), 0u);
    TGetInfoServeur info(0);
    bool fini = false;
    info.LanceDemande(Adresse(97), 300, 5000, [&fini] { fini = true; });
    // Connected and sent: the reply is on its way.
    ASSERT_EQ(AttendCondition(5000, 0, [&] { return pair.NombreDemandes() == 1; }), Code::Succes);
    ASSERT_FALSE(fini);
    // This thread is held up well past the reply time-out without handling its messages: the reply comes meanwhile.
    ::Sleep(1500);
    EXPECT_EQ(info.DelaiRestant(::GetTickCount()), 0u);
    ASSERT_TRUE(EtapeDemandes({&info}));
    EXPECT_TRUE(fini);
    EXPECT_EQ(info.ResultatDemande(), Code::Succes);
    EXPECT_EQ(info.DateService, "16/12/2026 09:00:00");
}

TEST(DemandeInfoSansAttente, ReponseArriveeDerriereUneFileInondeeNEstPasEnRetard)
{
    // The reply comes while this thread is held up past the reply time-out, and lands behind hundreds of other
    // messages: the step's pass over the queue is cut short before it gets there. Judged at its deadline, the request
    // first handles its own socket's events: the reply came in time.
    TOptionsPointService options;
    options.DateService = "17/12/2026 09:00:00";
    options.Retard = 300;
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(86), 5010, options), 0u);
    TGetInfoServeur info(0);
    bool fini = false;
    info.LanceDemande(Adresse(86), 1000, 5000, [&fini] { fini = true; });
    ASSERT_EQ(AttendCondition(5000, 0, [&] { return pair.NombreDemandes() == 1; }), Code::Succes);
    ASSERT_FALSE(fini);
    // Queued before the reply comes, 300 ms after the request.
    const TFileInondee flot(300, 1);
    ::Sleep(2500);
    ASSERT_TRUE(EtapeDemandes({&info}));
    EXPECT_TRUE(fini);
    EXPECT_EQ(info.ResultatDemande(), Code::Succes);
    EXPECT_EQ(info.DateService, "17/12/2026 09:00:00");
}

TEST(DemandeInfoSansAttente, SansReponseAuDelaDuDelai1460)
{
    TOptionsPointService options;
    options.Muet = true;
    TPointService pair;
    ASSERT_EQ(pair.Demarre(Adresse(98), 5010, options), 0u);
    TGetInfoServeur info(0);
    bool fini = false;
    info.LanceDemande(Adresse(98), 300, 5000, [&fini] { fini = true; });
    ASSERT_EQ(AttendCondition(5000, 0, [&] { return pair.NombreDemandes() == 1; }), Code::Succes);
    ::Sleep(500);
    ASSERT_TRUE(EtapeDemandes({&info}));
    EXPECT_TRUE(fini);
    EXPECT_EQ(info.ResultatDemande(), Code::DelaiDepasse);
    EXPECT_EQ(info.DelaiRestant(::GetTickCount()), AttenteIllimitee);
    EXPECT_FALSE(info.Client.Active());
}
