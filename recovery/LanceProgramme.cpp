#include "recovery/LanceProgramme.h"

#include "common/Possede.h"

#include <new>

// The startup record handed to CreateProcessA: 68 bytes for the 32-bit program, 104 for a 64-bit build.
static_assert(sizeof(STARTUPINFOA) == (sizeof(void *) == 4 ? 68 : 104), "startup record of the platform's size");

bool LanceProgramme(const std::string &ligneCommande, const std::string &repertoire, uint16_t affichage,
                    uint32_t delaiMs) noexcept
{
    // CreateProcessA may write into the command line: give it a copy of its own.
    std::string ligne;
    try {
        ligne = ligneCommande;
    } catch (const std::bad_alloc &) {
        return false;
    }

    STARTUPINFOA demarrage{};
    demarrage.cb = sizeof demarrage;
    demarrage.dwFlags = STARTF_USESHOWWINDOW;
    demarrage.wShowWindow = affichage;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          repertoire.empty() ? nullptr : repertoire.c_str(), &demarrage, &pi))
        return false;
    TInfoProcessus processus;
    processus.Prend(pi);

    if (delaiMs != 0) {
        THandle attente(::OpenProcess(SYNCHRONIZE, TRUE, processus.Pid));
        if (attente)
            ::WaitForSingleObject(attente.get(), delaiMs);
    }
    return true;
}
