#pragma once
// The service's folder (%ProgramData%\VavovirudEzedivu for the tool): its log, its selection, its outage history
// and its maintenance file. %ProgramData% lets ordinary users create files and folders, and whoever could write the
// selection or the maintenance file there could silence the watchdog for a server: the folder is owned by the
// Administrators, inherits nothing, and gives full control to SYSTEM, the Administrators and the service's
// account alone, down to every file already in it.
#include "service/SecuriteObjet.h"

#include <cstdint>
#include <string>

// The owner and access list, in SDDL, of the folder (entries inherited by files and subfolders) or of a file in it.
// `sidCompte` empty or SYSTEM's: no entry of its own.
[[nodiscard]] std::string SddlDossierService(const std::string &sidCompte, bool dossier);

struct TBilanDossier
{
    bool Cree = false;
    // It was there already with someone outside the trusted set able to write it: what it held may not be the
    // administrator's.
    bool EtaitModifiable = false;
    TJugementAcces JugementAvant;
    size_t ObjetsRepris = 0; // files and subfolders given the folder's owner and access list
    // What could not be taken over (Code non-zero): a link to elsewhere, a file with other names, a refusal.
    std::string Objet;
    uint32_t Code = 0;
    bool Lien = false; // Objet leads elsewhere (a link, or a file with other names): remove it first
};

// Creates the folder with its owner and access list, or takes it over. 0, or the system's error code with
// bilan.Objet naming what was refused (4395 for a link elsewhere or a file with several names, which the
// change would reach beyond the folder).
[[nodiscard]] uint32_t PrepareDossierService(const std::string &dossier, const std::string &sidCompte,
                                             const TFonctionsSecurite &fonctions, TBilanDossier &bilan) noexcept;
