#pragma once
// A name resolved through the address cache without holding the calling thread: a fresh cached address is given at
// once; any other name is looked up by the system's own asynchronous lookup, which needs no thread of ours, so that
// every name starts at once with its own deadline however many are asked and however long the name service takes to
// fail (a name service outage neither stretches a cycle nor piles names up behind a few busy threads). The outcome
// comes back to the calling thread as a posted call, handled while it processes its message queue, as socket events
// are, and is kept in the meanwhile where the calling thread's steps find it before the call comes. Where the system
// has no such lookup (before Windows 8), or when a test replaced the name service, names are resolved on threads of
// ours, at most ThreadsMax at a time: further names wait for one, with no deadline meanwhile while those threads get
// answers (a slow name service makes no name late). Once every one of them has held its name for longer than
// DelaiThreadsBloquesMs, the name service no longer answers: the names waiting get their deadline from then, so that
// such a name service never holds a cycle (its requests end as late, 11002), and a name that gets a thread later
// starts a deadline of its own then. A name asked again while it is being resolved joins that resolution instead of
// starting another.
#include "protocol/RechercheSysteme.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TResolutionAsynchrone
{
  public:
    // The outcome of ResoutNom: 0 and the address, or its error code.
    using TSurResolu = std::function<void(uint32_t code, const std::string &adresse)>;

    TResolutionAsynchrone() noexcept = default;
    // A resolution still pending is forgotten: its outcome, when it comes, is dropped.
    ~TResolutionAsynchrone();
    TResolutionAsynchrone(const TResolutionAsynchrone &) = delete;
    TResolutionAsynchrone &operator=(const TResolutionAsynchrone &) = delete;

    // Forgets any pending resolution, then resolves nom. surResolu runs on the calling thread exactly once: before
    // Lance returns when the cache knows the name (or nothing can be done: no thread, no receiver), later otherwise.
    // The calling thread never asks the name service itself.
    void Lance(const std::string &nom, TSurResolu surResolu);
    void Abandonne() noexcept;
    [[nodiscard]] bool EnCours() const noexcept;
    // Tick count from which this request's resolution has been running (the start of its deadline); empty while its
    // name waits for a resolving thread, or when no resolution is pending.
    [[nodiscard]] std::optional<uint32_t> Debut() const noexcept;
    // This request's own outcome has come, and the call that brings it is still on its way (behind other messages, or
    // refused by a full queue).
    [[nodiscard]] bool ResultatArrive() const noexcept;
    // Hands this request's outcome over now when it has come (surResolu runs); true then. A request judged at its
    // deadline takes it first, so that an outcome that came in time is never judged late.
    bool PrendResultat();

    // Hands over the outcomes that came and starts the names that wait, as far as resolving threads are free. Run by
    // the requester's steps too: the call that brings an outcome may have been refused by a full queue.
    static void Relance() noexcept;

    // Address space reserved for the stack of each resolving thread of ours.
    static constexpr uint32_t PileThread = 256 * 1024;
    // Resolving threads of ours for one calling thread at a time, where the system has no asynchronous lookup: enough
    // for a name service that answers, and a name service that hangs holds no more than this many threads (16 MB of
    // address space at most).
    static constexpr uint32_t ThreadsMaxDefaut = 64;
    // How long every resolving thread of ours must have held its name before the names waiting for one are timed:
    // the deadline the watch gives a name.
    static constexpr uint32_t DelaiThreadsBloquesDefautMs = 10000;
    // Resolving threads of ours of the calling thread that have not ended yet.
    [[nodiscard]] static uint32_t ThreadsVivants() noexcept;

    // Test seams. How an outcome is handed back to the requester's thread (PosteAppel unless replaced; nullptr puts it
    // back): a queue that refuses the call leaves the outcome to the requester's next step. The cap on resolving
    // threads of ours (0 puts ThreadsMaxDefaut back). How a resolving thread of ours is started (nullptr: a real
    // thread): 0 or the error that kept it from starting.
    using TPosteur = bool (*)(HWND recepteur, std::function<void()> appel) noexcept;
    static void RemplacePosteur(TPosteur posteur) noexcept;
    static void DefinitThreadsMax(uint32_t nombre) noexcept;
    // The time above for a test (0 puts DelaiThreadsBloquesDefautMs back).
    static void DefinitDelaiThreadsBloques(uint32_t delaiMs) noexcept;
    using TLanceur = uint32_t (*)(std::function<void()> corps) noexcept;
    static void RemplaceLanceur(TLanceur lanceur) noexcept;
    // How the system's asynchronous lookup is started (LanceRechercheSysteme unless replaced; nullptr puts it back):
    // a name service that takes its time, or never answers, without a real one.
    using TRechercheSysteme = uint32_t (*)(const std::string &nom, TFinRechercheSysteme fin) noexcept;
    static void RemplaceRechercheSysteme(TRechercheSysteme recherche) noexcept;

    struct TAttente;

  private:
    std::shared_ptr<TAttente> Attente;
};
