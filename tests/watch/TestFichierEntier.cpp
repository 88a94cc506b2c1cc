#include "watch/FichierEntier.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
class FichierEntier : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmp[MAX_PATH]{};
        ASSERT_GT(GetTempPathA(MAX_PATH, tmp), 0u);
        Dossier = std::string(tmp) + "ve_fichier_entier_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(Dossier.c_str(), nullptr);
        Chemin = Dossier + "\\selection.dat";
    }
    void TearDown() override
    {
        DeleteFileA(Chemin.c_str());
        DeleteFileA((Chemin + ".tmp").c_str());
        RemoveDirectoryA(Dossier.c_str());
    }
    std::string Dossier, Chemin;
};

TEST_F(FichierEntier, RemplaceEtRelit)
{
    ASSERT_EQ(RemplaceFichier(Chemin, "un\r\ndeux\r\n"), 0u);
    std::string lu;
    ASSERT_EQ(LitFichierEntier(Chemin, lu), 0u);
    EXPECT_EQ(lu, "un\r\ndeux\r\n");
    ASSERT_EQ(RemplaceFichier(Chemin, ""), 0u);
    ASSERT_EQ(LitFichierEntier(Chemin, lu), 0u);
    EXPECT_EQ(lu, "");
    EXPECT_EQ(GetFileAttributesA((Chemin + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FichierEntier, EchecDEcritureLaisseLAncienFichierIntact)
{
    ASSERT_EQ(RemplaceFichier(Chemin, "ancien\r\n"), 0u);
    // The temporary file's place is taken by a folder: the new content cannot be written.
    ASSERT_TRUE(CreateDirectoryA((Chemin + ".tmp").c_str(), nullptr));
    EXPECT_NE(RemplaceFichier(Chemin, "nouveau\r\n"), 0u);
    RemoveDirectoryA((Chemin + ".tmp").c_str());
    std::string lu;
    ASSERT_EQ(LitFichierEntier(Chemin, lu), 0u);
    EXPECT_EQ(lu, "ancien\r\n");
}

TEST_F(FichierEntier, FichierAbsent)
{
    std::string lu = "x";
    EXPECT_EQ(LitFichierEntier(Chemin, lu), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(lu, "");
    EXPECT_NE(RemplaceFichier(Dossier + "\\absent\\x.dat", "a"), 0u);
}
} // namespace
