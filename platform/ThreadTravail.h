#pragma once
// Our worker thread: the derived object is complete before its body runs, the body polls a termination request,
// and the object frees itself when its body returns.
#include <atomic>
#include <cstdint>

class TThreadTravail
{
  public:
    TThreadTravail(const TThreadTravail &) = delete;
    TThreadTravail &operator=(const TThreadTravail &) = delete;

    // Asks the body to end. The object may be freed at once afterwards: the caller must not touch it again.
    void DemandeTerminaison() noexcept { TerminaisonDemandee.store(true, std::memory_order_release); }

  protected:
    TThreadTravail() noexcept = default;
    virtual ~TThreadTravail() = default;

    // Called by the derived class once it is fully built: creates the thread suspended, then resumes it.
    // 0 on success; otherwise the OS error, no thread exists and the caller still owns the object.
    // pileReservee: address space reserved for its stack (0: the program's default), for threads that exist by
    // the hundred.
    [[nodiscard]] uint32_t Lance(uint32_t pileReservee = 0) noexcept;

    [[nodiscard]] bool Terminaison() const noexcept { return TerminaisonDemandee.load(std::memory_order_acquire); }

    // The thread body; the object is deleted right after it returns.
    virtual void Execute() noexcept = 0;

  private:
    static unsigned long __stdcall Point(void *objet) noexcept;

    std::atomic<bool> TerminaisonDemandee{false};
};
