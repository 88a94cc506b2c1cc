#pragma once
// Installs the watch as a Windows service, or updates the one installed, and starts it. Everything is a parameter
// (the tool passes the real name, folder and executable) so that tests install a service of their own name from a
// scratch folder without disturbing the others.
#include "service/ComptesService.h"
#include "service/CopieSelection.h"
#include "service/DossierService.h"
#include "service/LigneCommandeService.h"
#include "service/MotDePasse.h"
#include "service/SecuriteObjet.h"
#include "service/VerificationExecutable.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char NomAfficheServiceSurveillance[] = "Surveille les services VESK";
// Restart after a failure, the failure count forgotten after a day; a stop with an error code counts as one.
inline constexpr uint32_t DelaiRedemarrageMs = 60000;
inline constexpr uint32_t PeriodeRemiseAZeroS = 86400;
// What the service may take to save its state when the system shuts down.
inline constexpr uint32_t DelaiPreArretMs = 30000;

struct TParametresInstallation
{
    std::string NomService;
    std::string Dossier;
    std::string Executable;             // full path, quoted in the command line
    std::vector<std::string> Arguments; // after /service: the watch's switches, then the server list's path
    TCompteService Compte;
    const TMotDePasse *MotDePasse = nullptr; // an ordinary account's
    std::string SelectionAdministrateur;     // the installing administrator's selection file; empty: none
    uint32_t DelaiDemarrageMs = 30000;
    // nullptr: the system's.
    const TFonctionsSecurite *Securite = nullptr;
    const TFonctionsComptes *Comptes = nullptr;
};

// A setting the system refused; the installation stands without it.
struct TReglageRefuse
{
    std::string Reglage; // its French name, UTF-8
    uint32_t Code = 0;
};

struct TBilanInstallation
{
    enum class TEtape
    {
        Aucune,
        LigneCommande, // RefusLigne, Fautif
        Executable,    // RefusExecutable
        Gestionnaire,  // the Service Control Manager could not be opened (Code)
        Dossier,       // the folder (Dossier)
        Service,       // the service could not be created or changed (Code)
        Selection,     // the selection could not be copied (Code)
    };
    TEtape EtapeRefusee = TEtape::Aucune;
    uint32_t Code = 0;
    TRefusLigneCommande RefusLigne = TRefusLigneCommande::Aucun;
    std::string Fautif;
    TRefusExecutable RefusExecutable;
    TBilanDossier Dossier;

    bool ServiceExistait = false;
    std::string CheminBinaire;
    std::vector<TReglageRefuse> ReglagesRefuses;
    bool DroitAccorde = false;
    uint32_t CodeDroit = 0; // the logon right could not be checked or granted
    TBilanSelection Selection;
    bool ArreteAvantDemarrage = false; // it was running: stopped so that the new settings apply
    uint32_t CodeArret = 0;
    uint32_t CodeDemarrage = 0; // StartService's refusal, or 1460 when it did not settle in time
    uint32_t EtatFinal = 0;
    uint32_t CodeSortie = 0; // the code a service that stopped gave
};

// 0 once the service is installed (or updated) and its settings given, whatever its start gave (bilan says);
// otherwise the failing step's code, bilan.EtapeRefusee naming it. Nothing is created or changed before the
// executable and the command line have been judged.
[[nodiscard]] uint32_t InstalleServiceSurveillance(const TParametresInstallation &parametres,
                                                   TBilanInstallation &bilan) noexcept;
