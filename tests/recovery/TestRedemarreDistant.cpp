// The restart through a machine's service manager, driven against this computer's manager (by its name, or by
// a present but empty name), on test services of this file's own.
#include "env/RecherchesSysteme.h"
#include "recovery/OperationsService.h"
#include "recovery/RedemarreService.h"
#include "tests/Chronometre.h"
#include "tests/recovery/Outils.h"

#include <gtest/gtest.h>

namespace {
// The pauses of a restart whose waits each end at their first look, each of which may end a step early.
constexpr uint32_t PausesSeules =
    2 * (Redemarrage::PauseMs - PasTicksMs) + Redemarrage::PauseAvantDemarrageMs - PasTicksMs;

struct TServiceDistant
{
    std::string Nom;
    std::string NomExe;
    TServiceDistant(const std::string &nom, const TParametresService &parametres) : Nom(nom), NomExe(nom + ".exe")
    {
        RetireService(Nom, NomExe);
        const std::string exe = DossierTest(nom) + "\\" + NomExe;
        EXPECT_TRUE(CopieProgramme("Rezizaz.exe", exe));
        EXPECT_EQ(InstalleService(exe, Nom), 0u);
        EXPECT_TRUE(EcritParametres(Nom, parametres));
    }
    ~TServiceDistant() { RetireService(Nom, NomExe); }
};
} // namespace

TEST(RedemarreServiceDistant, ServiceDejaArreteEstDemarre)
{
    TServiceDistant service("RezizazDistantArrete", {"127.0.2.30", 5010, 0, 0});
    const std::string machine = NomOrdinateur();
    ASSERT_FALSE(machine.empty());

    const TChronometre chrono;
    EXPECT_EQ(RedemarreServiceDistant(service.Nom.c_str(), 15000, machine.c_str()), 0u);
    const uint32_t ecoule = chrono.EcouleMs();
    // 500 ms to the first interrogation (1062), 2 s of pause, then running at the first poll of the run wait.
    // The upper bound only catches both 15 s waits running out.
    EXPECT_GE(ecoule, PausesSeules);
    EXPECT_LT(ecoule, 20000u);
    EXPECT_EQ(EtatService(service.Nom), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(Repond("127.0.2.30", 5010));
}

TEST(RedemarreServiceDistant, ServiceEnMarcheEstArretePuisRedemarre)
{
    TServiceDistant service("RezizazDistantEnMarche", {"127.0.2.31", 5010, 0, 0});
    ASSERT_EQ(DemarreService(service.Nom.c_str(), nullptr), 0u);
    ASSERT_TRUE(AttendEtat(service.Nom, SERVICE_RUNNING, 8000));
    DWORD pidAvant = 0;
    (void)EtatService(service.Nom, &pidAvant);

    const TChronometre chrono;
    EXPECT_EQ(RedemarreServiceDistant(service.Nom.c_str(), 15000, ""), 0u);
    const uint32_t ecoule = chrono.EcouleMs();
    // Stopped at the first interrogation, 2 s of pause, running at the first poll of the run wait. The upper
    // bound only catches both 15 s waits running out.
    EXPECT_GE(ecoule, PausesSeules);
    EXPECT_LT(ecoule, 20000u);
    DWORD pidApres = 0;
    EXPECT_EQ(EtatService(service.Nom, &pidApres), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_NE(pidApres, pidAvant);
    EXPECT_TRUE(Repond("127.0.2.31", 5010));
}

TEST(RedemarreServiceDistant, DelaiNulRendLeResultatDuDemarrageSansAttendre)
{
    TServiceDistant service("RezizazDistantSansAttente", {"127.0.2.32", 5010, 0, 0});
    EXPECT_EQ(RedemarreServiceDistant(service.Nom.c_str(), 0, nullptr), 0u);
    EXPECT_TRUE(AttendEtat(service.Nom, SERVICE_RUNNING, 8000));

    // A service that never stops nor runs would hold each wait for its whole 15 s: the start's 1060 comes back
    // after the pause alone.
    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(RedemarreServiceDistant("RezizazDistantJamaisInstalle", 0, nullptr), 1060u);
    EXPECT_LT(::GetTickCount() - debut, 12000u);
}
