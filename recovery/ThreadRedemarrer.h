#pragma once
// The restart of the service on one server, run on a thread of its own. Nobody owns it: once its owner has read
// the result and asked it to terminate, it frees itself.
#include "platform/ThreadTravail.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class TThreadRedemarrer : public TThreadTravail
{
  public:
    // Starts the restart of the service on nomMachine (absent = this computer). nullptr if no thread could be
    // created.
    [[nodiscard]] static TThreadRedemarrer *Demarre(std::optional<std::string> nomMachine) noexcept;

    // True until Resultat has been stored.
    [[nodiscard]] bool Occupe() const noexcept { return OccupeDrapeau.load(std::memory_order_acquire); }
    // Meaningful only once Occupe() is false.
    [[nodiscard]] int32_t Resultat() const noexcept { return ResultatCode; }

    // Objects alive in the process, for tests of the self-freeing.
    [[nodiscard]] static int32_t NombreVivants() noexcept;

    // Test seam: the restart procedure run by the body (the local or remote one unless replaced; nullptr puts
    // them back), so that tests hold a thread busy as long as they need.
    using TProcedure = uint32_t (*)(const std::optional<std::string> &nomMachine);
    static void RemplaceProcedure(TProcedure procedure) noexcept;

  private:
    explicit TThreadRedemarrer(std::optional<std::string> nomMachine) noexcept;
    ~TThreadRedemarrer() override;

    void Execute() noexcept override;

    const std::optional<std::string> NomMachine;
    std::atomic<bool> OccupeDrapeau{true};
    int32_t ResultatCode = 0;
};
