// Finding and ending processes by executable name, with real helper processes under distinct names.
#include "recovery/Processus.h"
#include "tests/Chronometre.h"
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
        ASSERT_TRUE(AttendFin(p, 10000, code));
        EXPECT_EQ(code, 0u); // ended by TerminateProcess, not by itself
    }
    EXPECT_EQ(autre.Vivants(), 1);
}

TEST(KillProcess, SansTousNeTermineQueLePremier)
{
    TDormeurs d("DormeurPremier.exe", 3, 0);
    EXPECT_TRUE(KillProcess("DormeurPremier.exe", false));
    HANDLE processus[3];
    for (size_t i = 0; i < 3; ++i)
        processus[i] = d.Processus[i].Processus.get();
    const DWORD fini = ::WaitForMultipleObjects(3, processus, FALSE, 10000) - WAIT_OBJECT_0;
    ASSERT_LT(fini, 3u);
    DWORD code = 99;
    ASSERT_TRUE(AttendFin(d.Processus[fini], 0, code));
    EXPECT_EQ(code, 0u);
    // The other two go on sleeping.
    HANDLE autres[2];
    for (size_t i = 0, n = 0; i < 3; ++i)
        if (i != fini)
            autres[n++] = processus[i];
    EXPECT_EQ(::WaitForMultipleObjects(2, autres, FALSE, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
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
    // The bound only catches a wait for the delay.
    const DWORD debut = ::GetTickCount();
    EXPECT_TRUE(AttendFinProcess("AucunProcessusDeCeNom.exe", 8000));
    EXPECT_TRUE(AttendFinProcess("", 8000));
    EXPECT_LT(::GetTickCount() - debut, 8000u);
}

TEST(AttendFinProcess, DelaiNulTermineAuPlusTardAuDeuxiemeControle)
{
    TDormeurs d("DormeurDelaiNul.exe", 1, 0);
    const DWORD debut = ::GetTickCount();
    EXPECT_FALSE(AttendFinProcess("DormeurDelaiNul.exe", 0));
    // One pause of 500 ms; the bound only catches a wait for the sleeper's own two minutes.
    EXPECT_LT(::GetTickCount() - debut, 30000u);
    DWORD code = 99;
    ASSERT_TRUE(AttendFin(d.Processus[0], 10000, code));
    EXPECT_EQ(code, 0u);
}

TEST(AttendFinProcess, ProcessusQuiFinitSeulRendVraiSansTerminer)
{
    // Timed from before the start, so that the sleeper's 3 s are all inside.
    const TChronometre chrono;
    TDormeurs d("DormeurSeul.exe", 1, 3000);
    EXPECT_TRUE(AttendFinProcess("DormeurSeul.exe", 60000));
    const uint32_t ecoule = chrono.EcouleMs();
    EXPECT_GE(ecoule, 3000 - PasTicksMs);
    // Returns once the process is gone, not at the end of the delay.
    EXPECT_LT(ecoule, 30000u);
    DWORD code = 99;
    ASSERT_TRUE(AttendFin(d.Processus[0], 10000, code));
    EXPECT_EQ(code, 7u); // its own exit code: it was not terminated
}

TEST(AttendFinProcess, ProcessusQuiNeFinitPasEstTermineApresLeDelai)
{
    TDormeurs d("DormeurSansFin.exe", 2, 0);
    // The wait's own clock, read around its readings: nothing to allow for.
    const DWORD debut = ::GetTickCount();
    EXPECT_FALSE(AttendFinProcess("DormeurSansFin.exe", 8000));
    const DWORD ecoule = ::GetTickCount() - debut;
    EXPECT_GT(ecoule, 8000u);
    // The bound only catches a wait for the sleepers' own two minutes.
    EXPECT_LT(ecoule, 30000u);
    for (const TInfoProcessus &p : d.Processus) {
        DWORD code = 99;
        ASSERT_TRUE(AttendFin(p, 10000, code));
        EXPECT_EQ(code, 0u);
    }
}
