#pragma once
// The lines on their way from the GUI thread to the event log's worker thread. Adding never waits for the
// worker: the event log may hang, the console must not.
#include "env/GenreEvenement.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

struct TEvenementEnAttente
{
    TGenreEvenement Genre = TGenreEvenement::DebutSurveillance;
    std::string Ligne;
    // Not a line: the monitoring ends, the worker lets go of the event source.
    bool Fin = false;
};

class TFileEvenements
{
  public:
    explicit TFileEvenements(size_t capacite) noexcept : Capacite(capacite) {}
    TFileEvenements(const TFileEvenements &) = delete;
    TFileEvenements &operator=(const TFileEvenements &) = delete;

    // Queues a line, or the end mark which always goes in. False when the line is dropped: `capacite` lines
    // are waiting already, or memory ran out.
    bool Ajoute(TEvenementEnAttente evenement) noexcept;
    // Worker: waits for the next entry and takes it.
    [[nodiscard]] TEvenementEnAttente Prend();
    // Worker: the entry taken last has been handled.
    void Fait() noexcept;
    // Waits until everything queued so far has been handled, at most delaiMs; false when time ran out.
    [[nodiscard]] bool AttendVide(uint32_t delaiMs);
    // Lines dropped because the queue was full.
    [[nodiscard]] uint32_t Perdues() const noexcept;

  private:
    const size_t Capacite;
    mutable std::mutex Verrou;
    std::condition_variable Arrivee;
    std::condition_variable Videe;
    std::deque<TEvenementEnAttente> Attente;
    bool EnCours = false;
    uint32_t NombrePerdues = 0;
};
