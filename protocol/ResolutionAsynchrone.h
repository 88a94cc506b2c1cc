#pragma once
// A name resolved through the address cache without holding the calling thread: a fresh cached address is given at
// once, any other name is resolved on a thread of its own and the outcome comes back to the calling thread as a
// posted call, handled while it processes its message queue, as socket events are.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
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
    // Lance returns when the cache knows the name (or nothing else can be done), later otherwise.
    void Lance(const std::string &nom, TSurResolu surResolu);
    void Abandonne() noexcept;
    [[nodiscard]] bool EnCours() const noexcept;

    // Address space reserved for the stack of each resolving thread; hundreds may run at once.
    static constexpr uint32_t PileThread = 256 * 1024;

    // Test seam: how a resolving thread hands its outcome back to the requester's thread (PosteAppel unless
    // replaced; nullptr puts it back). A queue that refuses the call loses the outcome.
    using TPosteur = bool (*)(HWND recepteur, std::function<void()> appel) noexcept;
    static void RemplacePosteur(TPosteur posteur) noexcept;

  private:
    struct TAttente;
    std::shared_ptr<TAttente> Attente;
};
