// The local restart of the service Zarazururaz and the restart thread, against the real service manager with
// the test service in the system directory. Holds the lock on Zarazururaz: it leaves neither the service nor a
// Rezizaz.exe process behind.
#include "common/ComparaisonAscii.h"
#include "env/RecherchesSysteme.h"
#include "recovery/OperationsService.h"
#include "recovery/RedemarreService.h"
#include "recovery/ThreadRedemarrer.h"
#include "tests/Chronometre.h"
#include "tests/recovery/Outils.h"

#include <gtest/gtest.h>

namespace {
const std::string NomService = Redemarrage::NomService;
const std::string NomExe = Redemarrage::NomExe;

// Where the local restart looks for the executable: the system directory as this program sees it.
std::string CheminSysteme()
{
    return DossierSysteme() + "\\" + NomExe;
}

void Nettoie()
{
    RetireService(NomService, NomExe);
    // Only once no process runs it: overwriting or removing a running service's executable crashes it under Wine.
    ::DeleteFileA(CheminSysteme().c_str());
}

class RedemarrageLocal : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { Nettoie(); }
    static void TearDownTestSuite() { Nettoie(); }

    // The service installed from the system directory and running.
    static void InstalleEtDemarre(const TParametresService &parametres)
    {
        if (!ServiceExiste(NomService)) {
            ASSERT_TRUE(PidsDe(NomExe).empty());
            ASSERT_TRUE(CopieProgramme(NomExe, CheminSysteme()));
            ASSERT_EQ(InstalleService(CheminSysteme(), NomService), 0u);
        }
        ASSERT_TRUE(EcritParametres(NomService, parametres));
        if (EtatService(NomService) != SERVICE_RUNNING) {
            THandleService g(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
            THandleService s(::OpenServiceA(g.get(), NomService.c_str(), SERVICE_START));
            ASSERT_TRUE(::StartServiceA(s.get(), 0, nullptr));
        }
        ASSERT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
    }

    // Waits for the thread's result as its owner does: Resultat only once Occupe is false.
    static bool AttendResultat(TThreadRedemarrer *thread, uint32_t delaiMs, int32_t &resultat)
    {
        const DWORD debut = ::GetTickCount();
        while (thread->Occupe()) {
            if (::GetTickCount() - debut > delaiMs)
                return false;
            ::Sleep(20);
        }
        resultat = thread->Resultat();
        return true;
    }

    static bool AttendVivants(int32_t nombre)
    {
        for (const DWORD debut = ::GetTickCount();
             TThreadRedemarrer::NombreVivants() != nombre && ::GetTickCount() - debut < 10000;)
            ::Sleep(10);
        return TThreadRedemarrer::NombreVivants() == nombre;
    }

    // The service installed from a folder of the tests and running; the system directory has no executable.
    static void InstalleAilleursEtDemarre(const TParametresService &parametres)
    {
        const std::string ailleurs = DossierTest("local_ailleurs") + "\\" + NomExe;
        ASSERT_TRUE(CopieProgramme(NomExe, ailleurs));
        ASSERT_EQ(InstalleService(ailleurs, NomService), 0u);
        ASSERT_TRUE(EcritParametres(NomService, parametres));
        ASSERT_EQ(DemarreService(NomService.c_str(), nullptr), 0u);
        ASSERT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
        ASSERT_FALSE(FichierPresent(CheminSysteme()));
    }

    static bool FichierPresent(const std::string &chemin)
    {
        return ::GetFileAttributesA(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};
} // namespace

TEST_F(RedemarrageLocal, ExecutableAbsentRend2SansRienArreter)
{
    // The service runs from elsewhere; the system directory has no executable.
    InstalleAilleursEtDemarre({"127.0.2.40", 5010, 0, 0});
    DWORD pidAvant = 0;
    (void)EtatService(NomService, &pidAvant);

    EXPECT_EQ(RedemarreServiceLocal(CheminSysteme(), NomExe.c_str(), NomService.c_str()), 2u);
    EXPECT_EQ(RedemarreServiceLocal("", NomExe.c_str(), NomService.c_str()), 2u);
    // A directory is not an executable.
    EXPECT_EQ(RedemarreServiceLocal(DossierSysteme(), NomExe.c_str(), NomService.c_str()), 2u);

    // Nothing was stopped: the same process still runs the service.
    DWORD pidApres = 0;
    EXPECT_EQ(EtatService(NomService, &pidApres), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(pidApres, pidAvant);
    Nettoie();
}

TEST_F(RedemarrageLocal, ServiceDesinstalleEstReinstalleParLInstallateurPuisDemarre)
{
    Nettoie();
    ASSERT_TRUE(CopieProgramme(NomExe, CheminSysteme()));
    // Read by the service when it starts; the installer does not touch it.
    const TParametresService parametres{"127.0.2.41", 5010, 0, 0, "07/08/2026 09:10:11"};
    ASSERT_TRUE(EcritParametres(NomService, parametres));

    EXPECT_EQ(RedemarreServiceLocal(CheminSysteme(), NomExe.c_str(), NomService.c_str()), 0u);
    ASSERT_TRUE(ServiceExiste(NomService));
    std::string attendu = "\"";
    attendu += CheminSysteme();
    attendu += '"';
    EXPECT_TRUE(EgalSansCasseAscii(CheminBinaireService(NomService), attendu)) << CheminBinaireService(NomService);
    // Run in the system directory, its path quoted, with the install switches.
    EXPECT_EQ(LitParametre(NomService, "LigneInstallation"), LigneInstallateur(CheminSysteme()));
    EXPECT_TRUE(EgalSansCasseAscii(LitParametre(NomService, "RepertoireInstallation"), DossierSysteme()))
        << LitParametre(NomService, "RepertoireInstallation");
    EXPECT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
    EXPECT_TRUE(Repond("127.0.2.41", 5010, parametres)) << DemandeInfoBrute("127.0.2.41", 5010);
}

TEST_F(RedemarrageLocal, LeThreadRedemarreLeServiceEnMarchePuisSeLibere)
{
    InstalleEtDemarre({"127.0.2.42", 5010, 0, 0});
    DWORD pidAvant = 0;
    (void)EtatService(NomService, &pidAvant);
    ASSERT_EQ(TThreadRedemarrer::NombreVivants(), 0);

    TThreadRedemarrer *thread = TThreadRedemarrer::Demarre(std::nullopt);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(TThreadRedemarrer::NombreVivants(), 1);
    int32_t resultat = -1;
    ASSERT_TRUE(AttendResultat(thread, 40000, resultat));
    EXPECT_EQ(resultat, 0);
    // Done but not yet dismissed: the object waits for its owner.
    ::Sleep(100);
    EXPECT_EQ(TThreadRedemarrer::NombreVivants(), 1);
    thread->DemandeTerminaison();
    EXPECT_TRUE(AttendVivants(0));

    DWORD pidApres = 0;
    EXPECT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
    (void)EtatService(NomService, &pidApres);
    EXPECT_NE(pidApres, pidAvant);
    EXPECT_TRUE(Repond("127.0.2.42", 5010));
}

TEST_F(RedemarrageLocal, ProcessusQuiTraineApresLArretEstTermine)
{
    // The service reports stopped but keeps its process: the process wait must end it.
    InstalleEtDemarre({"127.0.2.43", 5010, 0, 1});
    DWORD pidAvant = 0;
    (void)EtatService(NomService, &pidAvant);
    TInfoProcessus ancien;
    ancien.Processus.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pidAvant));
    ASSERT_TRUE(ancien.Processus);

    // The process wait's own clock, read around its readings: nothing to allow for.
    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(RedemarreServiceLocal(CheminSysteme(), NomExe.c_str(), NomService.c_str()), 0u);
    const DWORD ecoule = ::GetTickCount() - debut;
    EXPECT_GT(ecoule, 8000u);
    // The bound only catches a wait for the lingering process's own two minutes.
    EXPECT_LT(ecoule, 60000u);
    DWORD code = 99;
    ASSERT_TRUE(AttendFin(ancien, 0, code));
    EXPECT_EQ(code, 0u); // terminated
    DWORD pidApres = 0;
    EXPECT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
    (void)EtatService(NomService, &pidApres);
    EXPECT_NE(pidApres, pidAvant);
}

TEST_F(RedemarrageLocal, UnNomDeMachineVideChoisitLaProcedureDistante)
{
    // Without the executable in the system directory the local procedure gives 2 at once and touches nothing;
    // the remote one restarts the service wherever it was installed from.
    Nettoie();
    InstalleAilleursEtDemarre({"127.0.2.44", 5010, 0, 0});
    DWORD pidAvant = 0;
    (void)EtatService(NomService, &pidAvant);
    ASSERT_TRUE(AttendVivants(0));

    TThreadRedemarrer *thread = TThreadRedemarrer::Demarre(std::string());
    ASSERT_NE(thread, nullptr);
    int32_t resultat = -1;
    ASSERT_TRUE(AttendResultat(thread, 40000, resultat));
    EXPECT_EQ(resultat, 0);
    thread->DemandeTerminaison();
    EXPECT_TRUE(AttendVivants(0));
    DWORD pidApres = 0;
    EXPECT_EQ(EtatService(NomService, &pidApres), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_NE(pidApres, pidAvant);
    EXPECT_TRUE(Repond("127.0.2.44", 5010));

    // The same service, no machine named: the local procedure, which finds no executable.
    thread = TThreadRedemarrer::Demarre(std::nullopt);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(AttendResultat(thread, 40000, resultat));
    EXPECT_EQ(resultat, 2);
    thread->DemandeTerminaison();
    EXPECT_TRUE(AttendVivants(0));
    DWORD pidFinal = 0;
    EXPECT_EQ(EtatService(NomService, &pidFinal), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(pidFinal, pidApres);
    Nettoie();
}

TEST_F(RedemarrageLocal, UnDemarrageToujoursRefuseEstReessayeEtSonCodeRendu)
{
    Nettoie();
    ASSERT_TRUE(CopieProgramme(NomExe, CheminSysteme()));
    // The service exists but its own executable has gone: every start is refused with 2.
    const std::string disparu = DossierTest("local_disparu") + "\\" + NomExe;
    ASSERT_TRUE(CopieProgramme(NomExe, disparu));
    ASSERT_EQ(InstalleService(disparu, NomService), 0u);
    ASSERT_TRUE(::DeleteFileA(disparu.c_str()));
    const std::string ligneAvant = LitParametre(NomService, "LigneInstallation");

    // The retries' own clock, read around their readings: nothing to allow for.
    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(RedemarreServiceLocal(CheminSysteme(), NomExe.c_str(), NomService.c_str()), 2u);
    const DWORD ecoule = ::GetTickCount() - debut;
    EXPECT_GT(ecoule, 10000u);
    // The bound only catches starts retried without end.
    EXPECT_LT(ecoule, 60000u);
    // The service still existed: the installer was not run.
    EXPECT_EQ(LitParametre(NomService, "LigneInstallation"), ligneAvant);
    Nettoie();
}

TEST_F(RedemarrageLocal, UnInstallateurQuiNInstalleRienLaisse1060)
{
    Nettoie();
    // A program that takes the installer's place, never installs and outlives the 10 s wait.
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", CheminSysteme()));

    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(RedemarreServiceLocal(CheminSysteme(), NomExe.c_str(), NomService.c_str()), 1060u);
    const DWORD ecoule = ::GetTickCount() - debut;
    // 10 s of installer wait, then 10 s of refused starts. The installer's is a kernel time-out, not a tick
    // difference: two steps allowed. The upper bound only catches a wait for the stand-in's own two minutes.
    EXPECT_GT(ecoule, 20000 - 2 * PasTicksMs);
    EXPECT_LT(ecoule, 90000u);
    EXPECT_EQ(PidsDe(NomExe).size(), 1u); // left running
    Nettoie();
}
