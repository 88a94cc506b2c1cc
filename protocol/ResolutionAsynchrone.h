#pragma once
// A name resolved through the address cache without holding the calling thread: a fresh cached address is given at
// once, any other name is resolved on a thread of its own and the outcome comes back to the calling thread as a
// posted call, handled while it processes its message queue, as socket events are. A calling thread has at most
// ThreadsMax resolving threads at a time: further names wait for one, and a name asked again while it is being
// resolved joins that resolution instead of starting another.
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

    // Starts the names that wait, as far as resolving threads are free. Run by the requester's steps: a thread whose
    // outcome was lost on the way frees its place without telling the requester.
    static void Relance() noexcept;

    // Address space reserved for the stack of each resolving thread.
    static constexpr uint32_t PileThread = 256 * 1024;
    // Resolving threads of one calling thread at a time: enough for a name service that answers, and a name service
    // that hangs holds no more than this many threads (16 MB of address space at most).
    static constexpr uint32_t ThreadsMaxDefaut = 64;
    // Resolving threads of the calling thread that have not ended yet.
    [[nodiscard]] static uint32_t ThreadsVivants() noexcept;

    // Test seams. How a resolving thread hands its outcome back to the requester's thread (PosteAppel unless
    // replaced; nullptr puts it back): a queue that refuses the call loses the outcome. The cap on resolving
    // threads (0 puts ThreadsMaxDefaut back). How a resolving thread is started (nullptr: a real thread): 0 or the
    // error that kept it from starting.
    using TPosteur = bool (*)(HWND recepteur, std::function<void()> appel) noexcept;
    static void RemplacePosteur(TPosteur posteur) noexcept;
    static void DefinitThreadsMax(uint32_t nombre) noexcept;
    using TLanceur = uint32_t (*)(std::function<void()> corps) noexcept;
    static void RemplaceLanceur(TLanceur lanceur) noexcept;

    struct TAttente;

  private:
    std::shared_ptr<TAttente> Attente;
};
