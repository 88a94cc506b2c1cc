#pragma once
// The console's end of the local named pipe whose server is the watch service: it opens the pipe, proves the server
// is the process the caller expects, then moves bytes both ways on a thread of its own. It knows nothing of what the
// bytes mean.
#include "common/Possede.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Connecte's answer when the pipe's server is not the process the caller expects: another program took the name
// first. ERROR_MUTUAL_AUTH_FAILED, which opening a local pipe does not otherwise give: the server failed to prove
// who it is.
inline constexpr uint32_t CodeServeurTuyauUsurpe = 1397;

// The calls Connecte makes to open the pipe and name its server, replaceable so that a test can play what Wine
// cannot (an access refused, a server that is not the expected one). Both set the thread's last error on failure.
struct TAppelsTuyau
{
    void *Contexte = nullptr;
    // CreateFileA(nom, acces, 0, nullptr, OPEN_EXISTING, drapeaux, nullptr).
    HANDLE (*Ouvre)(void *contexte, const char *nom, DWORD acces, DWORD drapeaux) noexcept = nullptr;
    // GetNamedPipeServerProcessId.
    BOOL (*PidServeur)(void *contexte, HANDLE tuyau, ULONG *pid) noexcept = nullptr;
};

// The real calls.
[[nodiscard]] TAppelsTuyau AppelsTuyauWin32() noexcept;

// What the client reports. Both run on the client's own I/O thread, never on the caller's: hand the work to the
// window (PosteAppel) rather than touching it, and never call Ferme from them.
struct TRappelsTuyau
{
    // Bytes as they arrived, in order; the pieces follow the reads, not the writer's writes.
    std::function<void(std::string octets)> SurOctets;
    // The pipe broke (the server ended or dropped us), with the OS error that told it: reported once, and not at
    // all after Ferme. Bytes still queued by Envoie were not written.
    std::function<void(uint32_t raison)> SurRupture;
};

// Connecte, Envoie and Ferme are called from one thread, the window's: Envoie never waits on the pipe, Connecte and
// Ferme at most their bound.
class TClientTuyau
{
  public:
    explicit TClientTuyau(TAppelsTuyau appels = AppelsTuyauWin32()) noexcept;
    ~TClientTuyau();
    TClientTuyau(const TClientTuyau &) = delete;
    TClientTuyau &operator=(const TClientTuyau &) = delete;

    // Opens the pipe `nom` (\\.\pipe\...), waiting at most attenteMaxMs while every instance is busy, and keeps it
    // only when its server's process id is pidServeurAttendu (the service's, as the Service Control Manager reports
    // it). 0 once connected and reading; otherwise nothing stays open and the answer is: ERROR_FILE_NOT_FOUND (no
    // such pipe: no server listening), ERROR_ACCESS_DENIED, ERROR_PIPE_BUSY (still busy after attenteMaxMs),
    // CodeServeurTuyauUsurpe, or another OS error. ERROR_INVALID_PARAMETER when already connected.
    [[nodiscard]] uint32_t Connecte(const std::string &nom, DWORD pidServeurAttendu, TRappelsTuyau rappels,
                                    DWORD attenteMaxMs = 2000) noexcept;

    // Queues bytes for the I/O thread to write, in order, and returns at once. Non-zero, at once, when they cannot
    // be written: the reason of the rupture once the pipe broke, ERROR_PIPE_NOT_CONNECTED before Connecte or after
    // Ferme, ERROR_NOT_ENOUGH_MEMORY.
    [[nodiscard]] uint32_t Envoie(std::string octets) noexcept;

    // Closes the pipe and ends the I/O thread, waiting for it at most attenteMaxMs. 0 when it ended: no report comes
    // afterwards. ERROR_TIMEOUT when a report still running held it past the delay; the thread then ends on its
    // own and reports nothing more. Nothing to do when not connected.
    uint32_t Ferme(DWORD attenteMaxMs = 2000) noexcept;

  private:
    struct TEtat;
    // The I/O thread: takes over the heap copy of the shared state it is handed.
    static unsigned long __stdcall Corps(void *partage) noexcept;

    TAppelsTuyau Appels;
    // Shared with the I/O thread, so that a thread that outlives Ferme's wait still finds what it uses.
    std::shared_ptr<TEtat> Etat;
    THandle Thread;
};
