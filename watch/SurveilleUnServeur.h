#pragma once
// Per-server state behind one row of the list: its information client, its error bookkeeping and the
// decision to restart its service. Driven by the watch cycle on the GUI thread.
#include "watch/Frise.h"
#include "watch/LimiteTentatives.h"
#include "common/DateHeure.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TGetInfoServeur;
class TThreadRedemarrer;

class TSurveilleUnServeur
{
  public:
    explicit TSurveilleUnServeur(const std::string &nomServeur);
    // Leaves a running restart thread alone: it ends by itself.
    ~TSurveilleUnServeur();
    TSurveilleUnServeur(const TSurveilleUnServeur &) = delete;
    TSurveilleUnServeur &operator=(const TSurveilleUnServeur &) = delete;

    // An error episode begins now.
    void DebuteErreur();
    // The open episode ends: its length goes to the total, and the episode to DernierEpisode.
    void TermineErreur();
    // Restart decision after a failed query, with the restart switch as it stands now; true when a restart attempt
    // was started.
    [[nodiscard]] bool TesteRedemarrage(uint32_t code);
    // The decision alone: the time in error is brought up to date, and true when a restart is due now (switch on,
    // past the wait, a restart code, the limit not reached). Nothing is started.
    [[nodiscard]] bool RedemarrageDu(uint32_t code);
    // Starts the restart that RedemarrageDu found due; false when no thread could be created (nothing attempted, the
    // wait unchanged, so a later failing cycle tries again).
    [[nodiscard]] bool LanceRedemarrage();
    // The restart limit's count starts again (the row or the restart switch was ticked again), and so does its pace:
    // the next attempt comes as the first one of a new count would, at least DelaiEntreTentatives after the last.
    void RemetTentatives() noexcept;

    // Absent for the local computer.
    std::optional<std::string> NomMachine;
    TDateHeure DateDerniereErreur = 0;
    int32_t NbErreurs = 0;
    // The open episode's start as a local date, shown and written; its length is measured from DebutErreurMs.
    TDateHeure DebutErreur = 0;
    // The same start on the monotonic clock (TicksMonotones).
    uint64_t DebutErreurMs = 0;
    uint32_t DureeErreur = 0;
    uint32_t DureeTotaleErreurs = 0;
    uint32_t DelaiRedemarrage = 0;
    bool ErreurSignalee = false;
    // A query that was connected and not answered in time (1460) counts as a restart code too.
    bool RedemarreSiMuet = false;

    // What the outage history records of the open (or last) episode: its first failure, the restart attempts
    // made during it and the last one's result.
    int32_t CodePremiereErreur = 0;
    std::string TextePremiereErreur;
    int32_t TentativesEpisode = 0;
    // Seconds into the open episode of its last restart attempt (none yet: empty).
    std::optional<uint32_t> DerniereTentative;
    // The end (UTC seconds) of the maintenance the row is under, as last journaled; empty when it is not.
    std::optional<int64_t> FinMaintenance;
    // The attempts the restart limit counts (none when it is 0) and whether it gave up in this episode.
    TLimiteTentatives Limite;
    std::optional<int32_t> ResultatDerniereTentative;
    // The last episode that ended: when it began and ended, and its length as added to the total.
    struct TEpisodeTermine
    {
        TDateHeure Debut = 0;
        TDateHeure Fin = 0;
        uint32_t Duree = 0;
    };
    TEpisodeTermine DernierEpisode;
    // Seconds elapsed in the open episode now (0 when none is open), without touching DureeErreur.
    [[nodiscard]] uint32_t DureeEpisodeEnCours() const;
    std::unique_ptr<TGetInfoServeur> InfoServeur;
    // What the console saw of the server over the last hours (with /frise; nothing is held without it).
    TFrise Frise;
    // Not owned: the thread frees itself once the watch cycle has dismissed it.
    TThreadRedemarrer *ThreadRedemarrage = nullptr;

    // Test seam: how a restart thread is started (TThreadRedemarrer::Demarre unless replaced).
    using TDemarreur = TThreadRedemarrer *(*)(std::optional<std::string> nomMachine);
    static TDemarreur DemarreurRedemarrage;

  private:
    [[nodiscard]] uint32_t EcouleDansEpisode() const;
};

// The result codes of a failed query for which a restart is attempted; siMuet adds 1460.
[[nodiscard]] bool EstCodeRedemarrage(uint32_t code, bool siMuet = false) noexcept;
