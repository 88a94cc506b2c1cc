#pragma once
// The servers under maintenance as the console sees them: the maintenance file read at the start of a cycle when it
// changed, with one attempt that never waits (a file held by another program is read at a later cycle), and looked
// up by server name for every row.
#include "env/FichierMaintenance.h"
#include "env/Maintenance.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TMaintenanceConsole
{
  public:
    explicit TMaintenanceConsole(std::string chemin) : Fichier(std::move(chemin)) {}

    // What a read found wrong that was not said before: each unreadable line (its number and why) and each server
    // listed more than once are said once.
    struct TNouveautes
    {
        std::vector<TLigneMaintenanceIllisible> Illisibles;
        std::vector<std::string> Doublons;
    };
    // Reads the file when it changed since the last read. A missing file is no maintenance; a file that cannot be
    // read now keeps what was read before.
    [[nodiscard]] TNouveautes Relit();
    // The end (UTC seconds) of the server's maintenance when it still runs at `maintenant`.
    [[nodiscard]] std::optional<int64_t> Fin(std::string_view serveur, int64_t maintenant) const;
    [[nodiscard]] const std::string &Chemin() const noexcept { return Fichier; }
    // Reads of the file's content so far (a file that did not change is not read).
    [[nodiscard]] uint32_t Lectures() const noexcept { return NombreLectures; }

    // Test seam: the UTC clock the console compares end times with (MaintenantUtc unless replaced).
    using TSourceUtc = int64_t (*)();
    static TSourceUtc SourceUtc;

  private:
    std::string Fichier;
    std::optional<TSignatureFichier> Signature;
    // End times by server name in ASCII lowercase.
    std::unordered_map<std::string, int64_t> Fins;
    std::set<std::pair<size_t, TDefautLigneMaintenance>> IllisiblesDits;
    std::set<std::string> DoublonsDits;
    uint32_t NombreLectures = 0;
};

// A UTC time as the log writes local dates.
[[nodiscard]] std::string TexteDateLocaleUtc(int64_t secondesUtc);
