#pragma once
// Process-wide cache of host name to IPv4 address, so that each server name is resolved at most once every
// five minutes.
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

struct TUneStation
{
    std::string Nom;      // as given when the entry was made; never changed afterwards
    std::string Adresse;  // dotted IPv4
    uint32_t Instant = 0; // tick count when Adresse was last stored
};

// A critical section that lives as long as the process.
class TVerrouStations
{
  public:
    TVerrouStations() noexcept { ::InitializeCriticalSection(&Section); }
    ~TVerrouStations() { ::DeleteCriticalSection(&Section); }
    TVerrouStations(const TVerrouStations &) = delete;
    TVerrouStations &operator=(const TVerrouStations &) = delete;
    void lock() noexcept { ::EnterCriticalSection(&Section); }
    void unlock() noexcept { ::LeaveCriticalSection(&Section); }

  private:
    CRITICAL_SECTION Section;
};

inline constexpr uint32_t DureeStation = 300000; // ms an address is served from the cache

// One entry per distinct name (ASCII letter case aside) resolved during the run; never shrinks.
extern std::vector<TUneStation> &Stations;
extern TVerrouStations &VerrouStations;

// The IPv4 address of a name: 0, 87 (empty name), the resolver's error, or 10062. Failures are not cached. Safe
// from any thread; the lock guards the cache, not the name service, so lookups of other names go on meanwhile.
[[nodiscard]] uint32_t ResoutNom(const std::string &nom, std::string &adresse) noexcept;
// True with the address when the cache holds a fresh one for the name; never asks the name service.
[[nodiscard]] bool AdresseEnCache(const std::string &nom, std::string &adresse) noexcept;
// Index of the first entry of that name (ASCII letters compared without case), or -1. Caller holds the lock.
[[nodiscard]] int32_t ChercheStation(const std::string &nom) noexcept;
// Refreshes entry index, or appends a new one when index designates none. Caller holds the lock.
void MemoriseStation(const std::string &nom, const std::string &adresse, int32_t index);

// Stores the address just resolved for a name, as ResoutNom does after its own resolution. Safe from any thread.
void MemoriseResolution(const std::string &nom, const std::string &adresse) noexcept;

// Test seam: the system's IPv4 name service unless replaced (nullptr puts it back).
using TResolveur = uint32_t (*)(const std::string &nom, std::string &adresse);
void RemplaceResolveur(TResolveur resolveur) noexcept;
// The system's name service answers (no test resolver in its place): its asynchronous lookup may be used.
[[nodiscard]] bool ResolveurDuSysteme() noexcept;
