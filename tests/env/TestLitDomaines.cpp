#include "Aides.h"
#include "env/LitDomaines.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {
using Noms = std::vector<std::string>;

class LitDomainesTest : public ::testing::Test
{
  protected:
    TDossierTemporaire Dossier;
    const std::string Chemin = Dossier.Fichier("Domaines.xml");
    Noms Liste{"reste d'avant"};
};

TEST_F(LitDomainesTest, FichierLuTelQuel)
{
    EcritFichier(Chemin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                         "<Domaines>\r\n"
                         "\t<Server Name=\"SRV-A\" Param=\"1\"/>\r\n"
                         "  <server name=\"d\xE9mo\"/>\n"
                         "\t <SERVER NAME=\"SRV-A\"/>\r"
                         "<Server Name=\"\"/>\r\n"
                         "<Server Name=\"SANS-FIN/>\r\n"
                         "</Domaines>\r\n");
    ASSERT_EQ(LitDomaines(Chemin, Liste), 0u);
    EXPECT_EQ(Liste, (Noms{"SRV-A", "d\xE9mo", "SRV-A"}));
}

TEST_F(LitDomainesTest, NulTermineLeFichier)
{
    using namespace std::string_literals;
    EcritFichier(Chemin, "<Server Name=\"AVANT\"/>\r\n\0<Server Name=\"APRES\"/>\r\n"s);
    ASSERT_EQ(LitDomaines(Chemin, Liste), 0u);
    EXPECT_EQ(Liste, (Noms{"AVANT"}));
}

TEST_F(LitDomainesTest, FichierVideOuSansServeurDonneZeroEtListeVide)
{
    for (const char *contenu : {"", "<Domaines>\r\n</Domaines>\r\n"}) {
        EcritFichier(Chemin, contenu);
        Liste = {"reste"};
        EXPECT_EQ(LitDomaines(Chemin, Liste), 0u) << contenu;
        EXPECT_TRUE(Liste.empty()) << contenu;
    }
}

TEST_F(LitDomainesTest, EchecDOuvertureDonneLeCodeDuSystemeEtListeVide)
{
    EXPECT_EQ(LitDomaines(Dossier.Fichier("absent.xml"), Liste), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(Liste.empty());
    Liste = {"reste"};
    EXPECT_EQ(LitDomaines(Dossier.Fichier("absent\\Domaines.xml"), Liste), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(Liste.empty());
    Liste = {"reste"};
    EXPECT_NE(LitDomaines(Dossier.Chemin(), Liste), 0u);
    EXPECT_TRUE(Liste.empty());
}

TEST_F(LitDomainesTest, FichierOuvertEnEcritureDansCeProcessus)
{
    EcritFichier(Chemin, "<Server Name=\"SRV\"/>\r\n");
    {
        THandleFichier ecrivain(CreateFileA(Chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(ecrivain);
        EXPECT_EQ(LitDomaines(Chemin, Liste), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
        EXPECT_TRUE(Liste.empty());
    }
    // Another reader does not get in the way.
    THandleFichier lecteur(CreateFileA(Chemin.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lecteur);
    EXPECT_EQ(LitDomaines(Chemin, Liste), 0u);
    EXPECT_EQ(Liste, (Noms{"SRV"}));
}

TEST_F(LitDomainesTest, FichierOuvertEnEcritureParUnAutreProcessus)
{
    EcritFichier(Chemin, "<Server Name=\"SRV\"/>\r\n");
    TEvenement tient("tient_domaines");
    TInfoProcessus aide;
    ASSERT_TRUE(LanceAide("TientFichier.exe", "\"" + Chemin + "\" 20000 " + tient.Nom(), aide));
    ASSERT_EQ(WaitForSingleObject(tient.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(LitDomaines(Chemin, Liste), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(Liste.empty());
    TerminateProcess(aide.Processus.get(), 0);
    WaitForSingleObject(aide.Processus.get(), 10000);
    EXPECT_EQ(LitDomaines(Chemin, Liste), 0u);
    EXPECT_EQ(Liste, (Noms{"SRV"}));
}
} // namespace
