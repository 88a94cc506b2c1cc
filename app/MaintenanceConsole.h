#pragma once
// The servers under maintenance as the console sees them: the maintenance file, usually on a share, read away from
// the window thread when it changed, with one attempt that never waits for another program (a file held by one is
// read at a later cycle), and looked up by server name for every row. A share that does not answer never holds the
// window: the cycle goes on with what was read before.
#include "env/FichierMaintenance.h"
#include "env/Maintenance.h"

#include <cstdint>
#include <memory>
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
    explicit TMaintenanceConsole(std::string chemin);
    ~TMaintenanceConsole();
    TMaintenanceConsole(const TMaintenanceConsole &) = delete;
    TMaintenanceConsole &operator=(const TMaintenanceConsole &) = delete;

    // What a read found wrong that was not said before: each unreadable line (its number and why) and each server
    // listed more than once are said once.
    struct TNouveautes
    {
        std::vector<TLigneMaintenanceIllisible> Illisibles;
        std::vector<std::string> Doublons;
    };
    // At the start of a cycle: takes what the last read found, and starts a read of the file (its write time and
    // size, then its content when they changed) unless one is still running; a read just started is waited for at
    // most AttenteMaxMs, a read still running from an earlier cycle not at all. A missing file is no maintenance; a
    // file that cannot be read now keeps what was read before.
    [[nodiscard]] TNouveautes Relit();
    // The end (UTC seconds) of the server's maintenance when it still runs at `maintenant`.
    [[nodiscard]] std::optional<int64_t> Fin(std::string_view serveur, int64_t maintenant) const;
    [[nodiscard]] const std::string &Chemin() const noexcept { return Fichier; }
    // Reads of the file's content so far (a file that did not change is not read).
    [[nodiscard]] uint32_t Lectures() const noexcept { return NombreLectures; }

    // Test seams: the UTC clock the console compares end times with (MaintenantUtc unless replaced), the read of
    // the content (LitFichierMaintenance unless replaced), and how long a read just started is waited for.
    using TSourceUtc = int64_t (*)();
    static TSourceUtc SourceUtc;
    using TLecteur = uint32_t (*)(const std::string &chemin, std::string &contenu);
    static TLecteur Lecteur;
    static uint32_t AttenteMaxMs;

    struct TEchange; // what the reading thread and the window share

  private:
    std::string Fichier;
    std::shared_ptr<TEchange> Echange;
    std::optional<TSignatureFichier> Signature;
    // End times by server name in ASCII lowercase.
    std::unordered_map<std::string, int64_t> Fins;
    std::set<std::pair<size_t, TDefautLigneMaintenance>> IllisiblesDits;
    std::set<std::string> DoublonsDits;
    uint32_t NombreLectures = 0;
};

// A UTC time as the log writes local dates.
[[nodiscard]] std::string TexteDateLocaleUtc(int64_t secondesUtc);
