// Finding and ending processes by executable name, with real helper processes under distinct names.
#include "recovery/Processus.h"
#include "tests/recovery/Outils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Copies the sleeper under `nomExe` into a folder of its own and starts `nombre` of them.
struct TDormeurs
{
    std::string Dossier;
    std::string NomExe;
    std::vector<TInfoProcessus> Processus;

    TDormeurs(const std::string &nomExe, int nombre, uint32_t ms) : Dossier(DossierTest(nomExe)), NomExe(nomExe)
    {
        TermineTous(nomExe);
        const std::string chemin = Dossier + "\\" + nomExe;
        EXPECT_TRUE(CopieProgramme("Dormeur.exe", chemin));
        for (int i = 0; i < nombre; ++i) {
            Processus.push_back(Lance("\"" + chemin + "\" " + std::to_string(ms)));
            EXPECT_NE(Processus.back().Pid, 0u);
        }
    }
    ~TDormeurs() { TermineTous(NomExe); }
    int Vivants() const
    {
        int n = 0;
        for (const TInfoProcessus &p : Processus)
            n += EnVie(p) ? 1 : 0;
        return n;
    }
};
} // namespace

TEST(ProcessExiste, CompareLeNomEntierSansCasseAscii)
{
    TDormeurs d("DormeurExiste.exe", 1, 0);
    EXPECT_TRUE(ProcessExiste("DormeurExiste.exe"));
    EXPECT_TRUE(ProcessExiste("dormeurEXISTE.EXE"));
    EXPECT_FALSE(ProcessExiste((d.Dossier + "\\DormeurExiste.exe").c_str())); // the snapshot holds bare names
    EXPECT_FALSE(ProcessExiste("DormeurExiste"));
    EXPECT_FALSE(ProcessExiste("DormeurExiste.exe "));
    EXPECT_FALSE(ProcessExiste("AucunProcessusDeCeNom.exe"));
    EXPECT_FALSE(ProcessExiste(""));
}

TEST(KillProcess, TousTermineChaqueCorrespondance)
{
    TDormeurs d("DormeurTous.exe", 3, 0);
    TDormeurs autre("DormeurTemoin.exe", 1, 0);
    EXPECT_TRUE(KillProcess("DORMEURTOUS.exe", true));
    for (const TInfoProcessus &p : d.Processus) {
        DWORD code = 99;
        ASSERT_TRUE(AttendFin(p, 5000, code));
        EXPECT_EQ(code, 0u); // ended by TerminateProcess, not by itself
    }
    EXPECT_EQ(autre.Vivants(), 1);
}

TEST(KillProcess, SansTousNeTermineQueLePremier)
{
    TDormeurs d("DormeurPremier.exe", 3, 0);
    EXPECT_TRUE(KillProcess("DormeurPremier.exe", false));
    ::Sleep(500);
    EXPECT_EQ(d.Vivants(), 2);
    EXPECT_EQ(PidsDe("DormeurPremier.exe").size(), 2u);
}

TEST(KillProcess, AucuneCorrespondanceDonneFaux)
{
    EXPECT_FALSE(KillProcess("AucunProcessusDeCeNom.exe", true));
    EXPECT_FALSE(KillProcess("AucunProcessusDeCeNom.exe", false));
}

TEST(AttendFinProcess, SansProcessusOuSansNomRendVraiAussitot)
{
    const DWORD debut = ::GetTickCount();
    EXPECT_TRUE(AttendFinProcess("AucunProcessusDeCeNom.exe", 8000));
    EXPECT_TRUE(AttendFinProcess("", 8000));
    EXPECT_LT(::GetTickCount() - debut, 400u);
}

TEST(AttendFinProcess, DelaiNulTermineAuPlusTardAuDeuxiemeControle)
{
    TDormeurs d("DormeurDelaiNul.exe", 1, 0);
    const DWORD debut = ::GetTickCount();
    EXPECT_FALSE(AttendFinProcess("DormeurDelaiNul.exe", 0));
    EXPECT_LT(::GetTickCount() - debut, 1000u);
    DWORD code = 99;
    ASSERT_TRUE(AttendFin(d.Processus[0], 5000, code));
    EXPECT_EQ(code, 0u);
}

TEST(AttendFinProcess, ProcessusQuiFinitSeulRendVraiSansTerminer)
{
    TDormeurs d("DormeurSeul.exe", 1, 3000);
    const DWORD debut = ::GetTickCount();
    EXPECT_TRUE(AttendFinProcess("DormeurSeul.exe", 8000));
    const DWORD ecoule = ::GetTickCount() - debut;
    EXPECT_GE(ecoule, 2900u);
    EXPECT_LT(ecoule, 4500u);
    DWORD code = 99;
    ASSERT_TRUE(AttendFin(d.Processus[0], 1000, code));
    EXPECT_EQ(code, 7u); // its own exit code: it was not terminated
}

TEST(AttendFinProcess, ProcessusQuiNeFinitPasEstTermineApresLeDelai)
{
    TDormeurs d("DormeurSansFin.exe", 2, 0);
    const DWORD debut = ::GetTickCount();
    EXPECT_FALSE(AttendFinProcess("DormeurSansFin.exe", 8000));
    const DWORD ecoule = ::GetTickCount() - debut;
    EXPECT_GT(ecoule, 8000u);
    EXPECT_LT(ecoule, 9500u);
    for (const TInfoProcessus &p : d.Processus) {
        DWORD code = 99;
        ASSERT_TRUE(AttendFin(p, 5000, code));
        EXPECT_EQ(code, 0u);
    }
}
