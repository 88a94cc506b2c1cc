// ServiceSurveillance.exe itself, in the forms that never create the real service: bad arguments, etat and
// desinstaller with nothing installed, and an installation refused because others may write its executable's folder.
#include "common/Possede.h"
#include "common/Textes.h"
#include "env/ServiceSurveillance.h"
#include "tests/service/Essais.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

namespace {
struct TSortie
{
    // Kept when the process can't be started; it differs from the codes 0, 1 and 2 that the tests
    // expect.
    DWORD Code = 0xFFFFFFFF;
    std::string Texte; // UTF-8
};

// Runs the tool with these arguments, its output to a file read once it has ended.
TSortie Lance(const std::string &outil, const std::string &arguments)
{
    TDossierEssai sortie("sortie");
    const std::string fichier = sortie.Fichier("sortie.txt");
    // The child can write to the file only if the handle is inheritable here and CreateProcessA is
    // also told to pass handles on.
    SECURITY_ATTRIBUTES heritable{sizeof heritable, nullptr, TRUE};
    THandleFichier f(CreateFileA(fichier.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &heritable, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(f);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = f.get();
    // The same handle as the output: both streams share one file position, so messages follow each
    // other instead of overwriting.
    si.hStdError = f.get();
    si.hStdInput = nullptr;
    // The tool's path is quoted here, but the arguments are appended as they are: a caller quotes
    // those that hold blanks. The string is not const because CreateProcessA takes a writable
    // buffer.
    std::string ligne = "\"" + outil + "\" " + arguments;
    PROCESS_INFORMATION pi{};
    TSortie resultat;
    if (!CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "CreateProcess " << GetLastError();
        return resultat;
    }
    TInfoProcessus p;
    p.Prend(pi);
    // The wait is bounded so that a stuck tool fails the test instead of hanging it. The code read
    // after a timeout would be STILL_ACTIVE (259), which matches no expected value.
    EXPECT_EQ(WaitForSingleObject(p.Processus.get(), 60000), WAIT_OBJECT_0);
    GetExitCodeProcess(p.Processus.get(), &resultat.Code);
    // Closed before reading: an open that doesn't share writing would fail while this handle
    // lives.
    f.reset();
    resultat.Texte = TexteUtf8(LitFichier(fichier));
    return resultat;
}

// A state that can't be read counts as not installed.
bool ServiceReelInstalle()
{
    TEtatServiceSurveillance etat;
    return LitEtatServiceSurveillance(etat) == 0 && etat.Installe;
}

const std::string Outil()
{
    return DossierBinaires() + "\\ServiceSurveillance.exe";
}

// Each bad form must end with code 1, give its own reason and recall the usage.
TEST(OutilServiceSurveillance, ArgumentsRefusesAvecLUsage)
{
    const struct
    {
        const char *Arguments;
        // Only a piece of the message, searched for in the output, so the wording around it may
        // change.
        const char *Raison;
    } cas[] = {
        {"", "installer, desinstaller ou etat"},
        {"demarrer", "Forme inconnue"},
        {"etat en-trop", "Argument en trop"},
        {"installer", "liste des serveurs"},
        {"installer /simultanes:0 C:\\D.xml", "Valeur invalide : /simultanes:0"},
        {"installer /zone-notification C:\\D.xml", "zone de notification"},
        {"installer /inconnu C:\\D.xml", "Commutateur inconnu : /inconnu"},
        {"installer /compte:sansdomaine C:\\D.xml", "DOMAINE\\nom"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Arguments);
        const TSortie s = Lance(Outil(), c.Arguments);
        EXPECT_EQ(s.Code, 1u);
        EXPECT_NE(s.Texte.find(c.Raison), std::string::npos) << s.Texte;
        EXPECT_NE(s.Texte.find("Usage : ServiceSurveillance installer"), std::string::npos) << s.Texte;
    }
    // Several of these forms begin with `installer`: none may have gone as far as creating the
    // service.
    EXPECT_FALSE(ServiceReelInstalle());
}

// Asking for the state of an absent service is an ordinary answer (code 0), while removing it is a
// failure (code 2) that quotes Windows' 1060, ERROR_SERVICE_DOES_NOT_EXIST.
TEST(OutilServiceSurveillance, EtatEtDesinstallationSansService)
{
    // The real name is never installed in this prefix: the other tests of the console rely on it.
    ASSERT_FALSE(ServiceReelInstalle());
    TSortie s = Lance(Outil(), "etat");
    EXPECT_EQ(s.Code, 0u);
    EXPECT_EQ(s.Texte, "Le service VavovirudEzedivu n'est pas installé\r\n");
    s = Lance(Outil(), "desinstaller");
    EXPECT_EQ(s.Code, 2u);
    EXPECT_NE(s.Texte.find("n'est pas installé"), std::string::npos) << s.Texte;
    EXPECT_NE(s.Texte.find("(code 1060)"), std::string::npos) << s.Texte;
}

// The tool and the program in a folder everyone may write: refused before anything is made.
TEST(OutilServiceSurveillance, InstallationRefuseeDansUnDossierOuvertATous)
{
    ASSERT_FALSE(ServiceReelInstalle());
    TDossierEssai dossier("outil ouvert");
    const std::string outil = dossier.Fichier("ServiceSurveillance.exe");
    ASSERT_TRUE(CopyFileA(Outil().c_str(), outil.c_str(), FALSE));
    // The test service is copied under the program's name, so the real program isn't what an
    // unexpected installation would register.
    ASSERT_TRUE(CopyFileA((DossierBinaires() + "\\ServiceEssai.exe").c_str(),
                          dossier.Fichier("VavovirudEzedivu.exe").c_str(), FALSE));
    const std::string liste = dossier.Fichier("Domaines.xml");
    EcritFichier(liste, "<Domaines/>");
    PSECURITY_DESCRIPTOR sd = nullptr;
    // Full control for SYSTEM, the administrators and everyone (WD), the last being the entry that
    // must cause the refusal.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &sd, nullptr));
    // The conversion allocates the descriptor with LocalAlloc; this frees it when the test ends,
    // even on a failed assertion.
    const TMemoireLocale libere(sd);
    ASSERT_TRUE(SetFileSecurityA(dossier.Chemin().c_str(), DACL_SECURITY_INFORMATION, sd));

    const TSortie s = Lance(outil, "installer /simultanes:4 \"" + liste + "\"");
    // Whatever happened, the real name must not stay installed here.
    if (ServiceReelInstalle()) {
        THandleService g(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        THandleService service(OpenServiceA(g.get(), NomServiceSurveillance, SERVICE_ALL_ACCESS));
        SERVICE_STATUS st{};
        // Stopped before being deleted: DeleteService only marks a running service, which stays
        // registered until it has stopped and its handles are closed.
        ControlService(service.get(), SERVICE_CONTROL_STOP, &st);
        DeleteService(service.get());
        ADD_FAILURE() << "the real service was installed";
    }
    // Code 2, not 1: the command line was accepted and the installation itself was refused.
    EXPECT_EQ(s.Code, 2u);
    // The message must name the folder, not the executable, as the object others may change.
    EXPECT_NE(s.Texte.find(TexteUtf8(dossier.Chemin()) + " est modifiable par "), std::string::npos) << s.Texte;
    EXPECT_NE(s.Texte.find("exécute son code sous le compte du service"), std::string::npos) << s.Texte;
    EXPECT_EQ(s.Texte.find("Service VavovirudEzedivu installé"), std::string::npos) << s.Texte;
}
} // namespace
