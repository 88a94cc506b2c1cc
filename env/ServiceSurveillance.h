#pragma once
// The watch's own Windows service as the other programs see it: its name, its folder and its state as the Service
// Control Manager holds it. The console does not start a watch of its own while the service is in place, and
// MaintenanceServeur.exe then changes the service's maintenance file.
#include <cstdint>
#include <string>

inline constexpr char NomServiceSurveillance[] = "VavovirudEzedivu";
// The service's files in its folder, named as the console's are in the user's Personal folder.
inline constexpr char NomFichierLogService[] = "VavovirudEzedivu.log";
inline constexpr char NomFichierSelectionService[] = "VavovirudEzedivu.dat";
inline constexpr char NomFichierHistoriqueService[] = "VavovirudEzedivu.csv";
inline constexpr char NomFichierMaintenanceService[] = "VavovirudEzedivu-maintenance.txt";
// The local pipe on which the service shows its watch to the consoles of this computer.
inline constexpr char NomTuyauSurveillance[] = "\\\\.\\pipe\\VavovirudEzedivu";

// %ProgramData%\VavovirudEzedivu, without a trailing backslash; empty when the system does not give %ProgramData%.
[[nodiscard]] std::string DossierServiceSurveillance();

struct TEtatServiceSurveillance
{
    bool Installe = false;
    uint32_t TypeDemarrage = 0; // SERVICE_AUTO_START, SERVICE_DEMAND_START, SERVICE_DISABLED, ...
    bool Desactive = false;
    int Differe = -1;          // automatic start delayed: 1 yes, 0 no, -1 the system would not say
    uint32_t Etat = 0;         // SERVICE_STOPPED ... SERVICE_PAUSED; 0 when it could not be read
    uint32_t Pid = 0;          // its process while it runs: the only process whose pipe the console trusts
    std::string Compte;        // the account it runs as (lpServiceStartName)
    std::string CheminBinaire; // its command line as the manager keeps it
};

// Reads the service's configuration and state. 0 when the manager answered, the service installed or not
// (Installe says); otherwise the manager's error (it could not be reached or refused to say), `etat` left empty.
[[nodiscard]] uint32_t LitEtatServiceSurveillance(TEtatServiceSurveillance &etat,
                                                  const char *nom = NomServiceSurveillance) noexcept;
// Installed and not disabled: the service runs the watch, or will at the next start.
[[nodiscard]] bool ServiceSurveillanceEnPlace(const TEtatServiceSurveillance &etat) noexcept;
// Whether the service of that name is in place here; false when the manager cannot be asked.
[[nodiscard]] bool ServiceSurveillanceEnPlace(const char *nom = NomServiceSurveillance) noexcept;

// Test seam: the name under which the programs' own choices (the maintenance tool's default file) look for the
// service; nullptr puts NomServiceSurveillance back. A test must never install the real name in a shared prefix.
void RemplaceNomServiceSurveillanceConsulte(const char *nom) noexcept;
[[nodiscard]] const char *NomServiceSurveillanceConsulte() noexcept;
