// The console tool and the demo server program, run as the administrator runs them.
#include "common/CodesResultat.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "demo/PointService.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {
std::string Dossier()
{
    char chemin[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string d = chemin;
    return d.substr(0, d.find_last_of("\\/") + 1);
}

// "<folder>\programme.exe" arguments, appended piece by piece.
std::string LigneDeCommande(const char *programme, const std::string &arguments)
{
    std::string ligne(1, '"');
    ligne += Dossier();
    ligne += programme;
    ligne += "\" ";
    ligne += arguments;
    return ligne;
}

// A program whose standard output goes to a file, read once the program has ended (a pipe could be held open
// by a process it started).
struct TProgramme
{
    TInfoProcessus Info;
    std::string Sortie;
};

bool Lance(const std::string &ligne, TProgramme &p)
{
    char dossierTemp[MAX_PATH]{};
    ::GetTempPathA(MAX_PATH, dossierTemp);
    char fichier[MAX_PATH]{};
    if (::GetTempFileNameA(dossierTemp, "itg", 0, fichier) == 0)
        return false;
    p.Sortie = fichier;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const THandleFichier sortie(::CreateFileA(fichier, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!sortie)
        return false;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = sortie.get();
    si.hStdError = sortie.get();
    PROCESS_INFORMATION pi{};
    std::string modifiable = ligne;
    if (!::CreateProcessA(nullptr, modifiable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                          &pi))
        return false;
    p.Info.Prend(pi);
    return true;
}

// Everything the program wrote, once it has ended; its exit code.
std::string LitTout(TProgramme &p, DWORD &code)
{
    code = 0xFFFFFFFF;
    if (::WaitForSingleObject(p.Info.Processus.get(), 30000) != WAIT_OBJECT_0)
        ::TerminateProcess(p.Info.Processus.get(), 1);
    ::GetExitCodeProcess(p.Info.Processus.get(), &code);
    std::string texte;
    const THandleFichier f(::CreateFileA(p.Sortie.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    char tampon[512];
    DWORD lus = 0;
    while (f && ::ReadFile(f.get(), tampon, sizeof tampon, &lus, nullptr) && lus > 0)
        texte.append(tampon, lus);
    return texte;
}

std::string Interroge(const std::string &serveur, DWORD &code)
{
    TProgramme p;
    if (!Lance(LigneDeCommande("InterrogeServeur.exe", serveur), p))
        return "lancement impossible";
    std::string sortie = LitTout(p, code);
    ::DeleteFileA(p.Sortie.c_str());
    return sortie;
}

std::string PremiereLigne(const std::string &texte)
{
    return texte.substr(0, texte.find("\r\n"));
}
} // namespace

TEST(InterrogeServeur, SuccesAfficheLesChamps)
{
    TOptionsPointService options;
    options.DateService = "16/12/2026 09:45:00";
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.40", 5010, options), 0u);
    DWORD code = 1;
    const std::string sortie = Interroge("127.0.1.40", code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(PremiereLigne(sortie), TexteAnsi("Résultat : 0 (") + TexteErreurSysteme(0) + ")");
    EXPECT_NE(sortie.find("\r\nDateService : 16/12/2026 09:45:00\r\n"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("\r\nNombreW3 : 2600\r\n"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("\r\nDrapeau6 : 1\r\n"), std::string::npos) << sortie;
}

TEST(InterrogeServeur, EchecCodeEtTexte)
{
    DWORD code = 0;
    const std::string sortie = Interroge("127.0.1.41", code);
    EXPECT_EQ(code, Code::WsaConnexionRefusee);
    std::string texte = TexteErreurSysteme(Code::WsaConnexionRefusee);
    if (texte.empty())
        texte = "Erreur 10061";
    EXPECT_EQ(PremiereLigne(sortie), TexteAnsi("Résultat : 10061 (") + texte + ")");
    EXPECT_NE(sortie.find("\r\nDateService : \r\n"), std::string::npos) << sortie;

    // No server given: the usage and 87.
    TProgramme p;
    ASSERT_TRUE(Lance(LigneDeCommande("InterrogeServeur.exe", ""), p));
    EXPECT_NE(LitTout(p, code).find("InterrogeServeur"), std::string::npos);
    EXPECT_EQ(code, Code::ParametreInvalide);
    ::DeleteFileA(p.Sortie.c_str());
}

TEST(DemoServeur, RepondAvecSaDate)
{
    TProgramme serveur;
    ASSERT_TRUE(Lance(LigneDeCommande("DemoServeur.exe", "127.0.1.42 5010 \"01/02/2026 03:04:05\""), serveur));
    // Until it listens, the console is refused.
    DWORD code = 1;
    std::string sortie;
    for (const DWORD debut = ::GetTickCount(); code != 0 && ::GetTickCount() - debut < 30000;) {
        sortie = Interroge("127.0.1.42", code);
        if (code != 0)
            ::Sleep(100);
    }
    ::TerminateProcess(serveur.Info.Processus.get(), 0);
    ::WaitForSingleObject(serveur.Info.Processus.get(), 5000);
    ::DeleteFileA(serveur.Sortie.c_str());
    EXPECT_EQ(code, 0u);
    EXPECT_NE(sortie.find("\r\nDateService : 01/02/2026 03:04:05\r\n"), std::string::npos) << sortie;
}
