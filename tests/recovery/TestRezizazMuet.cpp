// The test service's one-time hang: with MuetUneFois set, the next start accepts connections and never answers;
// the start after it answers again. On a service of this file's own.
#include "common/CodesResultat.h"
#include "demo/RezizazConfiguration.h"
#include "protocol/GetInfoServeur.h"
#include "recovery/OperationsService.h"
#include "tests/recovery/Outils.h"

#include <gtest/gtest.h>

namespace {
const std::string NomService = "RezizazMuet";
const std::string NomExe = "RezizazMuet.exe";
const std::string Adresse = "127.0.2.25";

class RezizazMuet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        RetireService(NomService, NomExe);
        const std::string exe = DossierTest("muet") + "\\" + NomExe;
        ASSERT_TRUE(CopieProgramme("Rezizaz.exe", exe));
        ASSERT_EQ(InstalleService(exe, NomService), 0u);
    }
    void TearDown() override { RetireService(NomService, NomExe); }

    static void Demarre()
    {
        ASSERT_EQ(DemarreService(NomService.c_str(), nullptr), 0u);
        ASSERT_TRUE(AttendEtat(NomService, SERVICE_RUNNING, 8000));
    }
};

TEST_F(RezizazMuet, AccepteSansRepondreUneFoisPuisRepondApresRedemarrage)
{
    TParametresService parametres{Adresse, 5010};
    parametres.MuetUneFois = 1;
    ASSERT_TRUE(EcritParametres(NomService, parametres));
    Demarre();
    // Read and cleared by the start.
    EXPECT_EQ(LitConfigurationRezizaz(NomService).DateService, parametres.DateService);
    TCleRegistre cle;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, CleParametresRezizaz(NomService).c_str(), 0, KEY_READ, cle.put()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(cle.get(), "MuetUneFois", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // The console's own request: connected at once, then no answer within the reply time-out, which closes the
    // connection: the service accepted it.
    TGetInfoServeur info(0);
    EXPECT_EQ(info.DemandeInfo(Adresse, 1500, 5000), Code::DelaiDepasse);
    EXPECT_FALSE(info.Client.Active());
    EXPECT_EQ(info.Client.DerniereErreur, 0);

    ASSERT_EQ(ArreteService(NomService.c_str(), false, nullptr), 0u);
    ASSERT_TRUE(AttendEtat(NomService, SERVICE_STOPPED, 8000));
    Demarre();
    TGetInfoServeur apres(0);
    EXPECT_EQ(apres.DemandeInfo(Adresse, 5000, 5000), Code::Succes);
    EXPECT_EQ(apres.DateService, parametres.DateService);
}
} // namespace
