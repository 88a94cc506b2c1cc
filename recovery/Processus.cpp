#include "recovery/Processus.h"

#include "common/ComparaisonAscii.h"
#include "common/Possede.h"
#include "common/Ticks.h"

#include <tlhelp32.h>

#include <cstring>
#include <string_view>

namespace {
constexpr uint32_t PauseAttenteMs = 500;

// The executable name of an entry, up to its NUL and never past the array.
std::string_view NomEntree(const PROCESSENTRY32 &entree) noexcept
{
    const size_t taille = ::strnlen(entree.szExeFile, sizeof entree.szExeFile);
    return {entree.szExeFile, taille};
}

// Calls `visite` for each process of a snapshot until it returns false; false when no snapshot was obtained.
template <typename F> bool ParcourtProcessus(F &&visite) noexcept
{
    TSnapshot instantane(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!instantane)
        return false;
    PROCESSENTRY32 entree{};
    entree.dwSize = sizeof entree;
    for (BOOL encore = ::Process32First(instantane.get(), &entree); encore;
         encore = ::Process32Next(instantane.get(), &entree)) {
        if (!visite(entree))
            break;
    }
    return true;
}
} // namespace

// The ANSI entry: 296 bytes for 32-bit programs (its heap id member widens in 64-bit ones).
static_assert(sizeof(PROCESSENTRY32) == (sizeof(void *) == 4 ? 296 : 304), "ANSI process entry expected");

bool ProcessExiste(const char *nomExe) noexcept
{
    const std::string_view nom = nomExe != nullptr ? nomExe : "";
    bool trouve = false;
    ParcourtProcessus([&](const PROCESSENTRY32 &entree) {
        trouve = EgalSansCasseAscii(NomEntree(entree), nom);
        return !trouve;
    });
    return trouve;
}

bool KillProcess(const char *nomExe, bool tous) noexcept
{
    const std::string_view nom = nomExe != nullptr ? nomExe : "";
    bool resultat = false;
    ParcourtProcessus([&](const PROCESSENTRY32 &entree) {
        if (!EgalSansCasseAscii(NomEntree(entree), nom))
            return true;
        THandle processus(::OpenProcess(PROCESS_TERMINATE, FALSE, entree.th32ProcessID));
        if (processus)
            resultat = ::TerminateProcess(processus.get(), 0) != FALSE;
        return resultat && tous;
    });
    return resultat;
}

bool AttendFinProcess(const char *nomExe, uint32_t delaiMs) noexcept
{
    if (nomExe == nullptr || *nomExe == '\0')
        return true;
    const uint32_t debut = ::GetTickCount();
    for (;;) {
        if (!ProcessExiste(nomExe))
            return true;
        if (EcartTicks(debut, ::GetTickCount()) > delaiMs) {
            // Whether they are really gone is not checked: the caller goes on regardless.
            KillProcess(nomExe, true);
            return false;
        }
        ::Sleep(PauseAttenteMs);
    }
}
