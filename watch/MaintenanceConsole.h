#pragma once
// The servers under maintenance as the console sees them: the maintenance file, usually on a share, read away from
// the window thread when it changed, with one attempt that never waits for another program (a file held by one is
// read at a later cycle), and looked up by server name for every row. A share that does not answer never holds the
// window: the cycle goes on with what was read before.
#include "env/FichierMaintenance.h"
#include "env/Maintenance.h"

#include <cstdint>
#include <memory>
#include <mutex>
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
    // Before a decision that must not miss a change made since the last read (a restart kept for the cycle's end):
    // takes what a read that has ended found, then starts another one and waits for it at most AttenteMaxMs, unless a
    // read is still running (a share that does not answer is not waited for again).
    [[nodiscard]] TNouveautes RelitAJour();
    // A change this console has just made in the file (the row's menu), known before a read has seen it: it counts
    // until a read started after it is taken. fin: the end it wrote, or none for a maintenance ended.
    void NoteEcriture(std::string_view serveur, std::optional<int64_t> fin);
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
    // Takes what the reading thread left (it has ended) and applies it; the lock is held.
    void PrendLecture(TNouveautes &nouveautes);
    // Starts a read unless one runs, and waits for it at most AttenteMaxMs; the lock is held through `garde`.
    void LanceLecture(std::unique_lock<std::mutex> &garde);

    std::string Fichier;
    std::shared_ptr<TEchange> Echange;
    std::optional<TSignatureFichier> Signature;
    // End times by server name in ASCII lowercase.
    std::unordered_map<std::string, int64_t> Fins;
    // This console's own changes not yet seen by a read, by server name in ASCII lowercase: the end written (none:
    // ended), and the number of the change, which a read started after it has passed.
    struct TEcriture
    {
        std::optional<int64_t> Fin;
        uint64_t Numero = 0;
    };
    std::unordered_map<std::string, TEcriture> Ecritures;
    uint64_t DerniereEcriture = 0;
    std::set<std::pair<size_t, TDefautLigneMaintenance>> IllisiblesDits;
    std::set<std::string> DoublonsDits;
    uint32_t NombreLectures = 0;
};

// A UTC time as the log writes local dates.
[[nodiscard]] std::string TexteDateLocaleUtc(int64_t secondesUtc);
