// Linked into a copy of MaintenanceServeur.exe for the tests, through the maintenance file's seam: it tells the test
// when this tool finds the lock held by another one, and can keep the lock, once this tool holds it, until the test
// lets it go. The events are named by environment variables: VE_EPIE_ATTEND is set at each refusal of the lock
// because another one holds it; VE_EPIE_PRIS is set once the lock is held, and the tool then waits for
// VE_EPIE_LACHE (60 s at most) before it goes on. Unnamed events are left out.
#include "common/Possede.h"
#include "env/FichierMaintenance.h"

#include <windows.h>

#include <string_view>

namespace {
HANDLE OuvreEvenement(const char *variable, DWORD acces) noexcept
{
    char nom[MAX_PATH]{};
    const DWORD n = ::GetEnvironmentVariableA(variable, nom, sizeof nom);
    if (n == 0 || n >= sizeof nom)
        return nullptr;
    return ::OpenEventA(acces, FALSE, nom);
}

bool EstVerrou(std::string_view nom) noexcept
{
    constexpr std::string_view Suffixe = ".verrou";
    return nom.size() >= Suffixe.size() && nom.substr(nom.size() - Suffixe.size()) == Suffixe;
}

HANDLE WINAPI OuvreEtDit(LPCSTR nom, DWORD acces, DWORD partage, LPSECURITY_ATTRIBUTES securite, DWORD creation,
                         DWORD attributs, HANDLE modele)
{
    const HANDLE fichier = ::CreateFileA(nom, acces, partage, securite, creation, attributs, modele);
    const DWORD erreur = ::GetLastError();
    if (EstVerrou(nom)) {
        if (fichier == INVALID_HANDLE_VALUE && erreur == ERROR_SHARING_VIOLATION) {
            static const THandle attend(OuvreEvenement("VE_EPIE_ATTEND", EVENT_MODIFY_STATE));
            if (attend)
                ::SetEvent(attend.get());
        } else if (fichier != INVALID_HANDLE_VALUE) {
            const THandle pris(OuvreEvenement("VE_EPIE_PRIS", EVENT_MODIFY_STATE));
            const THandle lache(OuvreEvenement("VE_EPIE_LACHE", SYNCHRONIZE));
            if (pris)
                ::SetEvent(pris.get());
            if (lache)
                ::WaitForSingleObject(lache.get(), 60000);
        }
    }
    ::SetLastError(erreur);
    return fichier;
}

const TFonctionsFichierMaintenance Epie{&OuvreEtDit, &::MoveFileExA};

// Before main: the tool's own code runs unchanged.
const struct TInstalle
{
    TInstalle() noexcept { RemplaceFonctionsFichierMaintenance(&Epie); }
} Installe;
} // namespace
