#pragma once
// The maintenance file on disk (see env/Maintenance.h for its content). The console only reads it, never waiting
// and letting writers replace it meanwhile; MaintenanceServeur.exe changes it under a lock file, by writing a new
// file beside it and putting that one in its place, so that a crash halfway leaves the previous file whole.
#include "common/Possede.h"
#include "env/Maintenance.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A larger file is no maintenance file: it is not read.
inline constexpr uint64_t TailleMaxMaintenance = 16u * 1024 * 1024;

// What tells that the file changed without opening it.
struct TSignatureFichier
{
    uint64_t DerniereEcriture = 0; // FILETIME, 100 ns units
    uint64_t Taille = 0;
    friend bool operator==(const TSignatureFichier &, const TSignatureFichier &) = default;
};

// Opens the file for reading as the console does, in one attempt: others may read, write, and replace or delete it
// meanwhile. 0 or the system's error code (32 at once while another program holds it).
[[nodiscard]] uint32_t OuvreFichierMaintenance(const std::string &chemin, THandleFichier &fichier) noexcept;
// The whole content, read through OuvreFichierMaintenance. 0; 2 or 3 when the file or its folder is missing (no
// server under maintenance); 32 while another program holds it (read it at a later cycle); 223 beyond
// TailleMaxMaintenance; or another system error code. The content is empty unless 0.
[[nodiscard]] uint32_t LitFichierMaintenance(const std::string &chemin, std::string &contenu) noexcept;
// The file's last write time and size, without opening it. 0 or the system's error code.
[[nodiscard]] uint32_t SignatureFichierMaintenance(const std::string &chemin, TSignatureFichier &signature) noexcept;

// The lock file beside the maintenance file: whoever holds it open is the only one changing the file.
[[nodiscard]] std::string CheminVerrouMaintenance(const std::string &chemin);
// Sets the server's maintenance to end at finUtc, or ends it (finUtc empty), as ContenuModifie says, with the
// current UTC time; the file is created when missing. Waits up to delaiMs in all for the lock that another tool
// holds, for a program that holds the file without sharing it, and for Windows to let it be replaced while readers
// hold it. 0; 87 for a name or end that cannot be written; 1460 when another tool kept the lock past the time; the
// last error the system gave when the file stayed held or could not be replaced within the time (32, or 5 while
// Windows still lets go of the replaced file); any other system error code at once, 5 included when the lock file
// is refused. The file is left as it was unless 0. `gardees`, when given, gets the lines that could not be read and
// were kept, numbered as in the new file (empty unless 0).
[[nodiscard]] uint32_t ModifieFichierMaintenance(const std::string &chemin, const std::string &serveur,
                                                 std::optional<int64_t> finUtc, uint32_t delaiMs,
                                                 std::vector<TLigneMaintenanceIllisible> *gardees = nullptr) noexcept;

// Test seam: the file calls of the reads and the changes (the system's unless replaced; nullptr puts them back).
// Wine does not enforce access lists, so a refused lock or replacement is only seen through it. Set it while no
// read or change runs.
struct TFonctionsFichierMaintenance
{
    HANDLE(WINAPI *Ouvre)
    (LPCSTR nom, DWORD acces, DWORD partage, LPSECURITY_ATTRIBUTES securite, DWORD creation, DWORD attributs,
     HANDLE modele);
    BOOL(WINAPI *Deplace)(LPCSTR existant, LPCSTR nouveau, DWORD options);
};
void RemplaceFonctionsFichierMaintenance(const TFonctionsFichierMaintenance *fonctions) noexcept;

// The current UTC time as whole seconds since 1970-01-01T00:00:00Z.
[[nodiscard]] int64_t MaintenantUtc() noexcept;
// VavovirudEzedivu-maintenance.txt in the watch service's folder while the service is installed and not disabled;
// otherwise in the user's Personal folder, beside the log file; empty when that is unknown.
[[nodiscard]] std::string CheminMaintenanceParDefaut();
