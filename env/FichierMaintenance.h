#pragma once
// The maintenance file on disk (see env/Maintenance.h for its content). The console only reads it, never waiting
// and letting writers replace it meanwhile; MaintenanceServeur.exe changes it under a lock file, by writing a new
// file beside it and putting that one in its place, so that a crash halfway leaves the previous file whole.
#include "common/Possede.h"

#include <cstdint>
#include <optional>
#include <string>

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
// current UTC time; the file is created when missing. Waits up to delaiMs for the lock, then for the file to be
// replaceable while readers hold it. 0; 87 for a name or end that cannot be written; 1460 when the time ran out;
// or the system's error code. The file is left as it was unless 0.
[[nodiscard]] uint32_t ModifieFichierMaintenance(const std::string &chemin, const std::string &serveur,
                                                 std::optional<int64_t> finUtc, uint32_t delaiMs) noexcept;

// The current UTC time as whole seconds since 1970-01-01T00:00:00Z.
[[nodiscard]] int64_t MaintenantUtc() noexcept;
// VavovirudEzedivu-maintenance.txt in the user's Personal folder, beside the log file; empty when it is unknown.
[[nodiscard]] std::string CheminMaintenanceParDefaut();
