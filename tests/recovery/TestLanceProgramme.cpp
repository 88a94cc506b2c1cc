// Starting a program from a command line, with real helper processes.
#include "recovery/LanceProgramme.h"
#include "recovery/RedemarreService.h"
#include "tests/Chronometre.h"
#include "tests/recovery/Outils.h"
#include "common/ComparaisonAscii.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {
std::string Contenu(const std::string &chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Processes of that name once the new one shows in the process list (at most 10 s).
size_t PidsQuandPresent(const std::string &nomExe)
{
    std::vector<DWORD> pids = PidsDe(nomExe);
    for (const DWORD debut = ::GetTickCount(); pids.empty() && ::GetTickCount() - debut < 10000;) {
        ::Sleep(20);
        pids = PidsDe(nomExe);
    }
    return pids.size();
}
} // namespace

TEST(LanceProgramme, AttendAuPlusLeDelaiPuisLaisseLeProgrammeTourner)
{
    const std::string dossier = DossierTest("lance_delai");
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", dossier + "\\DormeurLanceLong.exe"));
    const TChronometre chrono;
    EXPECT_TRUE(LanceProgramme("\"" + dossier + "\\DormeurLanceLong.exe\" 0", "", SW_HIDE, 1500));
    const uint32_t ecoule = chrono.EcouleMs();
    EXPECT_GE(ecoule, 1500 - PasTicksMs);
    // The bound only catches a wait for the program's own two minutes.
    EXPECT_LT(ecoule, 30000u);
    EXPECT_EQ(PidsDe("DormeurLanceLong.exe").size(), 1u);
    TermineTous("DormeurLanceLong.exe");
}

TEST(LanceProgramme, AttendLaFinDUnProgrammeCourt)
{
    const std::string dossier = DossierTest("lance_court");
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", dossier + "\\DormeurLanceCourt.exe"));
    const DWORD debut = ::GetTickCount();
    EXPECT_TRUE(LanceProgramme("\"" + dossier + "\\DormeurLanceCourt.exe\" 300", "", SW_HIDE, 60000));
    // Back when the program ended, not at the end of the delay.
    EXPECT_LT(::GetTickCount() - debut, 30000u);
    EXPECT_TRUE(PidsDe("DormeurLanceCourt.exe").empty());
}

TEST(LanceProgramme, DelaiNulRendLaMainAussitot)
{
    const std::string dossier = DossierTest("lance_sans_attente");
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", dossier + "\\DormeurLanceNul.exe"));
    const DWORD debut = ::GetTickCount();
    EXPECT_TRUE(LanceProgramme("\"" + dossier + "\\DormeurLanceNul.exe\" 0", "", SW_HIDE, 0));
    // The bound only catches a wait for the program's own two minutes.
    EXPECT_LT(::GetTickCount() - debut, 30000u);
    EXPECT_EQ(PidsQuandPresent("DormeurLanceNul.exe"), 1u);
    TermineTous("DormeurLanceNul.exe");
}

TEST(LanceProgramme, ProgrammeAbsentRendFaux)
{
    const std::string dossier = DossierTest("lance_absent");
    EXPECT_FALSE(LanceProgramme("\"" + dossier + "\\Absent.exe\" 0", "", SW_HIDE, 1000));
    EXPECT_FALSE(LanceProgramme("", "", SW_HIDE, 0));
}

TEST(LanceProgramme, LeRepertoireDeTravailEstCeluiDonneOuLeNotre)
{
    const std::string dossier = DossierTest("lance_repertoire");
    const std::string programme = "\"" + dossier + "\\DormeurRepertoire.exe\" 1 ";
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", dossier + "\\DormeurRepertoire.exe"));
    const std::string travail = DossierTest("lance_repertoire_travail");
    EXPECT_TRUE(LanceProgramme(programme + "\"" + dossier + "\\donne.txt\"", travail, SW_HIDE, 5000));
    EXPECT_TRUE(EgalSansCasseAscii(Contenu(dossier + "\\donne.txt"), travail));

    char courant[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, courant);
    EXPECT_TRUE(LanceProgramme(programme + "\"" + dossier + "\\herite.txt\"", "", SW_HIDE, 5000));
    EXPECT_TRUE(EgalSansCasseAscii(Contenu(dossier + "\\herite.txt"), courant));
}

// The installer's path is quoted: with a blank in the system directory, "C:\Program" can never be run instead.
TEST(LanceProgramme, LaLigneDeLInstallateurMetLeCheminEntreGuillemets)
{
    EXPECT_EQ(LigneInstallateur("C:\\Windows\\System32\\Rezizaz.exe"),
              "\"C:\\Windows\\System32\\Rezizaz.exe\" /install /silent");

    const std::string dossier = DossierTest("lance_blanc");
    const std::string avecBlanc = dossier + "\\dossier avec blanc";
    ::CreateDirectoryA(avecBlanc.c_str(), nullptr);
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", avecBlanc + "\\DormeurBlanc.exe"));
    // A program named after the part before the blank would be what an unquoted line runs.
    ASSERT_TRUE(CopieProgramme("Dormeur.exe", dossier + "\\dossier.exe"));
    EXPECT_TRUE(LanceProgramme(LigneInstallateur(avecBlanc + "\\DormeurBlanc.exe"), avecBlanc, SW_HIDE, 0));
    EXPECT_EQ(PidsQuandPresent("DormeurBlanc.exe"), 1u);
    EXPECT_TRUE(PidsDe("dossier.exe").empty());
    TermineTous("DormeurBlanc.exe");
}
