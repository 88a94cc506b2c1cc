// Stop, start and interrogation against the real service manager, on a test service of this file's own.
#include "recovery/OperationsService.h"
#include "tests/recovery/Outils.h"

#include <gtest/gtest.h>

namespace {
// The fixture deletes the service and ends processes by these names, so no other test running at
// the same time may use them.
const std::string NomService = "RezizazOperations";
const std::string NomExe = "RezizazOperations.exe";

// Each test gets a newly installed service that is still stopped; a test that needs it running
// calls Demarre first.
class OperationsService : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Clears what an interrupted run may have left, before the copy: a running executable
        // cannot be overwritten.
        RetireService(NomService, NomExe);
        Exe = DossierTest("operations") + "\\" + NomExe;
        ASSERT_TRUE(CopieProgramme("Rezizaz.exe", Exe));
        ASSERT_EQ(InstalleService(Exe, NomService), 0u);
        ASSERT_TRUE(EcritParametres(NomService, {"127.0.2.20", 5010, 0, 0}));
    }
    void TearDown() override { RetireService(NomService, NomExe); }

    // A start that returns 0 is only accepted, so the running state is then awaited for up to 8 s.
    void Demarre()
    {
        ASSERT_EQ(DemarreService(NomService.c_str(), nullptr), 0u);
        ASSERT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
    }

    std::string Exe;
};

// Deletion refused while another handle keeps the service alive after it was marked for deletion.
struct TMarqueSupprime
{
    // Declared before Service, so the service handle is closed first.
    THandleService Gestionnaire{::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    THandleService Service;
    // DeleteService only marks the service while a handle is open. Holding Service keeps it in
    // that state until the object goes out of scope, which happens before TearDown removes the
    // service.
    explicit TMarqueSupprime(const std::string &nom)
    {
        Service.reset(::OpenServiceA(Gestionnaire.get(), nom.c_str(), SERVICE_ALL_ACCESS));
        EXPECT_TRUE(::DeleteService(Service.get()));
    }
};

SC_HANDLE WINAPI GestionnaireInaccessible(LPCSTR, LPCSTR, DWORD)
{
    ::SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
}
} // namespace

TEST_F(OperationsService, ServiceArreteRepond1062SaufSuppressionReussie)
{
    // 99 is no service state, so the 0 read afterwards proves that the failed call wrote it.
    int32_t etat = 99;
    EXPECT_EQ(InterrogeService(NomService.c_str(), nullptr, etat), 1062u);
    EXPECT_EQ(etat, 0); // not SERVICE_STOPPED: the interrogation failed
    EXPECT_EQ(ArreteService(NomService.c_str(), false, nullptr), 1062u);
    EXPECT_TRUE(ServiceExiste(NomService));

    // The stop still fails with 1062, but the successful deletion turns the result into 0.
    EXPECT_EQ(ArreteService(NomService.c_str(), true, ""), 0u);
    EXPECT_FALSE(ServiceExiste(NomService));
}

TEST_F(OperationsService, ServiceEnMarcheInterrogeDemarreEtArrete)
{
    Demarre();
    int32_t etat = 0;
    EXPECT_EQ(InterrogeService(NomService.c_str(), "", etat), 0u);
    EXPECT_EQ(etat, SERVICE_RUNNING);
    EXPECT_EQ(DemarreService(NomService.c_str(), nullptr), static_cast<uint32_t>(ERROR_SERVICE_ALREADY_RUNNING));
    EXPECT_TRUE(Repond("127.0.2.20", 5010));

    EXPECT_EQ(ArreteService(NomService.c_str(), false, nullptr), 0u);
    EXPECT_TRUE(AttendEtat(NomService, SERVICE_STOPPED, 5000));
    EXPECT_TRUE(ServiceExiste(NomService));
}

TEST_F(OperationsService, SuppressionRefuseeApresArretReussiDonneSonErreur)
{
    Demarre();
    // Marked only once running: Windows refuses to start a service marked for deletion.
    TMarqueSupprime marque(NomService);
    // The stop gave 0, so the deletion's 1072 is what comes back.
    EXPECT_EQ(ArreteService(NomService.c_str(), true, nullptr), static_cast<uint32_t>(ERROR_SERVICE_MARKED_FOR_DELETE));
    EXPECT_TRUE(AttendEtat(NomService, SERVICE_STOPPED, 5000));
}

TEST_F(OperationsService, ArretEtSuppressionRefusesDonnentLErreurDeLArret)
{
    // Never started, so the stop fails with 1062 and the deletion with 1072: the first error wins.
    TMarqueSupprime marque(NomService);
    EXPECT_EQ(ArreteService(NomService.c_str(), true, nullptr), 1062u);
}

TEST(OperationsServiceAbsent, ToutRepond1060EtEtatNul)
{
    const char *absent = "RezizazServiceJamaisInstalle";
    int32_t etat = 99;
    EXPECT_EQ(InterrogeService(absent, nullptr, etat), 1060u);
    EXPECT_EQ(etat, 0);
    EXPECT_EQ(ArreteService(absent, false, nullptr), 1060u);
    EXPECT_EQ(ArreteService(absent, true, ""), 1060u);
    EXPECT_EQ(DemarreService(absent, nullptr), 1060u);
}

TEST(OperationsServiceAbsent, GestionnaireInaccessibleDonneSonErreur)
{
    // The replacement outlives this test unless undone, so the checks below are EXPECT, which lets
    // a failure still reach the restoring call.
    RemplaceOuvreGestionnaire(&GestionnaireInaccessible);
    int32_t etat = 99;
    EXPECT_EQ(InterrogeService("Zarazururaz", "MACHINE-INEXISTANTE", etat),
              static_cast<uint32_t>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(etat, 0);
    EXPECT_EQ(ArreteService("Zarazururaz", true, "MACHINE-INEXISTANTE"),
              static_cast<uint32_t>(RPC_S_SERVER_UNAVAILABLE));
    EXPECT_EQ(DemarreService("Zarazururaz", "MACHINE-INEXISTANTE"), static_cast<uint32_t>(RPC_S_SERVER_UNAVAILABLE));
    RemplaceOuvreGestionnaire(nullptr);
}
