#pragma once
// The service's executable may be started as the service's account only if no one else can replace it: not on
// another computer, and neither it nor its folder writable by anyone outside SYSTEM, the Administrators,
// TrustedInstaller and that account.
#include "service/JugementAcces.h"
#include "service/SecuriteObjet.h"

#include <cstdint>
#include <string>

struct TRefusExecutable
{
    enum class TGenre
    {
        Aucun,
        Reseau,     // on a share or a network drive
        Illisible,  // its owner or access list could not be read (Code)
        Modifiable, // Jugement says who may change Objet
    };
    TGenre Genre = TGenre::Aucun;
    std::string Objet; // the folder or the file judged
    uint32_t Code = 0;
    TJugementAcces Jugement;
};

// 0 when the executable (full path) may be trusted; otherwise non-zero (5, or the read's error) with `refus`.
[[nodiscard]] uint32_t VerifieExecutable(const std::string &executable, const std::string &sidCompte,
                                         const TFonctionsSecurite &fonctions, TRefusExecutable &refus) noexcept;
