#include "tests/FichierTenu.h"

#include <atomic>
#include <vector>

TTientFichier::TTientFichier(const std::string &chemin, bool tableur, DWORD ms)
{
    static std::atomic<unsigned> numero{0};
    const std::string suffixe = std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++numero);
    const std::string nomTient = "ve_tient_" + suffixe, nomLache = "ve_lache_" + suffixe;
    Tient.reset(::CreateEventA(nullptr, TRUE, FALSE, nomTient.c_str()));
    Lacher.reset(::CreateEventA(nullptr, TRUE, FALSE, nomLache.c_str()));
    char programme[MAX_PATH]{};
    ::GetModuleFileNameA(nullptr, programme, MAX_PATH);
    std::string dossier = programme;
    dossier = dossier.substr(0, dossier.find_last_of('\\'));
    std::string ligne = "\"" + dossier + "\\TientFichier.exe\" " + (tableur ? "-lecture " : "") + "\"" + chemin +
                        "\" " + std::to_string(ms) + " " + nomTient + " " + nomLache;
    std::vector<char> modifiable(ligne.begin(), ligne.end());
    modifiable.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!Tient || !Lacher ||
        !::CreateProcessA(nullptr, modifiable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    Aide.Prend(pi);
    Tenu = ::WaitForSingleObject(Tient.get(), 10000) == WAIT_OBJECT_0;
}

DWORD TTientFichier::Lache()
{
    ::SetEvent(Lacher.get());
    if (!Aide.Processus || ::WaitForSingleObject(Aide.Processus.get(), 10000) != WAIT_OBJECT_0)
        return 0xFFFFFFFFu;
    DWORD code = 0xFFFFFFFEu;
    ::GetExitCodeProcess(Aide.Processus.get(), &code);
    return code;
}
