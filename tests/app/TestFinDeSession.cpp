// The session ends (logoff, shutdown, restart for updates) while the real program runs: it keeps what a close
// keeps, once, even when a cycle is waiting for a server, and ends by itself; a session's end that another program
// cancels closes nothing.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "demo/PointService.h"
#include "tests/recovery/Outils.h"

using ::testing::HasSubstr;

namespace {
using TestFinDeSession = TFixtureFenetre;

TEST_F(TestFinDeSession, LaFinDeSessionFermeCommeLaCaseDeFermeture)
{
    TPointService muet;
    TOptionsPointService options;
    options.Muet = true;
    ASSERT_EQ(muet.Demarre("127.0.3.214", 5010, options), 0u);
    const std::string domaines = EcritDomaines({"127.0.3.214", "127.0.3.215"});
    TInfoProcessus p = LanceConsole(domaines, Dossier);
    const TGardeProcessus garde{p};
    HWND h = nullptr;
    ASSERT_TRUE(PompeJusqua([&] { return (h = FenetreDe(p.Pid)) != nullptr; }, 10000));
    // The first cycle now waits up to 15 s for the silent server.
    ASSERT_TRUE(PompeJusqua([&muet] { return muet.NombreDemandes() == 1; }, 10000));

    // The user had unchecked the second server; then Windows ends the session.
    HWND bouton = nullptr;
    for (HWND pn = nullptr; !bouton && (pn = ::FindWindowExA(h, pn, "VePanneau", nullptr));)
        bouton = ::FindWindowExA(pn, nullptr, "BUTTON", A("Tout décocher").c_str());
    ASSERT_NE(bouton, nullptr);
    ::PostMessageA(bouton, BM_CLICK, 0, 0);
    ::PostMessageA(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    ::PostMessageA(h, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);

    // Windows ends the process once the message is answered: the program has ended its cycle by then and leaves by
    // itself, without any close. A cycle that went on would never let it end: the bound only keeps a failure short.
    DWORD code = 1;
    ASSERT_TRUE(AttendFin(p, 30000, code)) << "the program is still running after the end of the session";
    EXPECT_EQ(code, 0u);
    // Nothing was recorded after the session's end: the start line and the end line only; the selection saved.
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[0], HasSubstr(A(" Début de la surveillance : ")));
    EXPECT_THAT(log[1], HasSubstr(A(" Fin de la surveillance : ")));
    ASSERT_TRUE(FichierPresent(Selection()));
    EXPECT_EQ(LitFichier(Selection()), "");
    // Still a single query: the session's end came while the cycle waited.
    EXPECT_EQ(muet.NombreDemandes(), 1u);
}

TEST_F(TestFinDeSession, UneFinDeSessionAnnuleeNeFermeRien)
{
    const std::string domaines = EcritDomaines({"127.0.3.216"});
    TInfoProcessus p = LanceConsole(domaines, Dossier);
    const TGardeProcessus garde{p};
    HWND h = nullptr;
    ASSERT_TRUE(PompeJusqua([&] { return (h = FenetreDe(p.Pid)) != nullptr; }, 10000));
    ASSERT_TRUE(PompeJusqua([this] { return LignesLog().size() >= 2; }, 10000)); // start line, the error line
    // Another program refused the end of the session: nothing is closed.
    ::PostMessageA(h, WM_QUERYENDSESSION, 0, 0);
    ::PostMessageA(h, WM_ENDSESSION, FALSE, 0);
    ::PostMessageA(h, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(AttendFin(p, 15000, code));
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_THAT(log[2], HasSubstr(A(" Fin de la surveillance : ")));
    EXPECT_EQ(LitFichier(Selection()), "127.0.3.216\r\n");
}
} // namespace
