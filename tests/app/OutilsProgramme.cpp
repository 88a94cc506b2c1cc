#include "tests/app/OutilsProgramme.h"

#include "app/FVavovirudEzedivu.h"
#include "tests/recovery/Outils.h"

#include <string>

namespace {
struct TRechercheFenetre
{
    DWORD Pid;
    HWND Trouvee;
};

BOOL CALLBACK CompareFenetre(HWND h, LPARAM p)
{
    auto *r = reinterpret_cast<TRechercheFenetre *>(p);
    DWORD proprietaire = 0;
    ::GetWindowThreadProcessId(h, &proprietaire);
    char classe[64]{};
    ::GetClassNameA(h, classe, sizeof classe);
    if (proprietaire == r->Pid && std::string(classe) == TForm1::NomClasse) {
        r->Trouvee = h;
        return FALSE;
    }
    return TRUE;
}
} // namespace

HWND FenetreDe(DWORD pid)
{
    TRechercheFenetre r{pid, nullptr};
    ::EnumWindows(&CompareFenetre, reinterpret_cast<LPARAM>(&r));
    return r.Trouvee;
}

TGardeProcessus::~TGardeProcessus()
{
    if (P.Processus && ::WaitForSingleObject(P.Processus.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(P.Processus.get(), 1);
        ::WaitForSingleObject(P.Processus.get(), 5000);
    }
}

TInfoProcessus LanceConsole(const std::string &domaines, const std::string &dossier, const std::string &autres)
{
    std::string ligne(1, '"');
    ligne += DossierBinaires();
    ligne += "\\VavovirudEzedivu.exe\" \"";
    ligne += domaines;
    ligne += '"';
    if (!autres.empty()) {
        ligne += ' ';
        ligne += autres;
    }
    return Lance(ligne, dossier);
}
