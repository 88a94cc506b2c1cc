#pragma once
// The server end of the local named pipe between the service and its consoles. It moves bytes only: frames come in
// already encoded, and what a console sends goes, as it arrives, to the owner who reads frames from it. Every pipe
// operation is overlapped and runs on one thread of the server's own, so that the thread that sends (the watch's)
// never waits on a console, however slow or stuck.
#include "common/Possede.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// Why a client is no longer attached.
enum class TRaisonDeconnexion : uint8_t
{
    PairParti,         // the console closed its end
    FileDebordee,      // its live queue would have passed its bound: it does not read
    RefusAuDelaLimite, // the clients' limit was reached: it got the refusal bytes, then the pipe closed
    ErreurProtocole,   // the owner judged its bytes (the owner's code is given)
    ErreurES,          // a pipe operation failed (the Windows error is given)
    Arret,             // the server stopped
};

// What the server tells its owner. Every call comes on the server's thread, never two at once; a call may send
// (Envoie, Diffuse) but must not stop the server (Arrete waits for this very thread).
class TObservateurServeurTuyau
{
  public:
    // A console attached; pid is its process (0 when Windows could not tell it), for the log line. Its user's
    // account is read later (CompteClient), once it has sent something.
    virtual void ClientConnecte(uint32_t client, DWORD pid) noexcept = 0;
    // Bytes from the console, in order, split anyhow. 0 keeps reading; any other value breaks the client, which
    // is then reported with ErreurProtocole and that value.
    [[nodiscard]] virtual uint32_t OctetsRecus(uint32_t client, std::span<const uint8_t> octets) noexcept = 0;
    // The client is gone, told once per client. code: the owner's value for ErreurProtocole, the Windows error for
    // ErreurES, 0 otherwise. A client refused beyond the limit is never announced connected: this is its only call.
    virtual void ClientDeconnecte(uint32_t client, TRaisonDeconnexion raison, uint32_t code) noexcept = 0;

  protected:
    ~TObservateurServeurTuyau() = default;
};

struct TOptionsServeurTuyau
{
    uint32_t ClientsMax = 8;
    // Live bytes a client may have waiting to be written before it is dropped. Bytes sent outside the bound (the
    // pieces of a snapshot) do not count, so that a console still attaching is not dropped for the watch's size.
    size_t BorneFileVive = 4 * 1024 * 1024;
    // Written to a client beyond ClientsMax before its pipe closes (the encoded refusal frame).
    std::vector<uint8_t> OctetsRefus;
};

// Only SYSTEM and the Administrators may open the pipe; protected, so that nothing is inherited.
inline constexpr char SddlServeurTuyau[] = "D:P(A;;GA;;;SY)(A;;GA;;;BA)";

class TServeurTuyau
{
  public:
    // nom: the pipe's full name (\\.\pipe\...); tests run side by side under names of their own.
    TServeurTuyau(std::string nom, TOptionsServeurTuyau options, TObservateurServeurTuyau &observateur) noexcept;
    ~TServeurTuyau();
    TServeurTuyau(const TServeurTuyau &) = delete;
    TServeurTuyau &operator=(const TServeurTuyau &) = delete;

    // Creates the pipe's first instance and the server's thread (again after Arrete). 0, or the Windows error: a
    // name another pipe already holds fails the start (ERROR_ACCESS_DENIED on Windows, ERROR_PIPE_BUSY when it
    // holds every instance), which is how a squatter is found out.
    [[nodiscard]] uint32_t Demarre() noexcept;
    // Closes every client (each reported with Arret), then the thread; bounded in time even when a client never
    // reads. Not from a callback.
    void Arrete() noexcept;

    // Queues bytes for one client, from any thread, never waiting. horsBorne: not counted against its bound.
    // 0, ERROR_PIPE_NOT_CONNECTED when the client is not attached (or is dropped by this very call because its
    // bound is passed; the owner is told through ClientDeconnecte), or Code::MemoireInsuffisante.
    [[nodiscard]] uint32_t Envoie(uint32_t client, std::vector<uint8_t> octets, bool horsBorne = false) noexcept;
    // Queues live bytes for every client attached, from any thread, never waiting; a client whose bound this passes
    // is dropped and reported. 0 or Code::MemoireInsuffisante.
    [[nodiscard]] uint32_t Diffuse(std::vector<uint8_t> octets) noexcept;
    // Queues the last bytes for one client, from any thread, never waiting: it takes no more from then on, and once
    // they are written its pipe closes and the owner is told ErreurProtocole with `code` (a refusal the console must
    // read before it goes). 0, ERROR_PIPE_NOT_CONNECTED when the client is not attached, or
    // Code::MemoireInsuffisante.
    [[nodiscard]] uint32_t Congedie(uint32_t client, std::vector<uint8_t> octets, uint32_t code) noexcept;
    // The account of the console's user ("DOMAINE\\nom"), read by taking its identity at the identification level
    // its end allows: on the server's thread only (from OctetsRecus, once bytes of it were read); empty when it
    // could not be read.
    [[nodiscard]] std::string CompteClient(uint32_t client) noexcept;

  private:
    struct TClient;
    struct TOperation;
    using TOctetsPartages = std::shared_ptr<const std::vector<uint8_t>>;
    struct TMorceau
    {
        TOctetsPartages Octets;
        bool HorsBorne = false;
    };

    static DWORD __stdcall PointThread(void *serveur) noexcept;
    void Boucle() noexcept;
    [[nodiscard]] uint32_t CreeInstance(bool premiere, THandleFichier &instance) noexcept;
    void Ecoute() noexcept;
    void ConnexionFaite(std::unique_ptr<TClient> client) noexcept;
    void Termine(TOperation &operation, DWORD octets, DWORD erreur) noexcept;
    void LanceLecture(TClient &client) noexcept;
    void LanceEcriture(TClient &client) noexcept;
    void Reveille() noexcept;
    void Reveil() noexcept;
    void Ferme(TClient &client, TRaisonDeconnexion raison, uint32_t code) noexcept;
    void Balaie() noexcept;
    [[nodiscard]] uint32_t Ajoute(TClient &client, const TMorceau &morceau) noexcept;

    std::string Nom;
    TOptionsServeurTuyau Options;
    TObservateurServeurTuyau &Observateur;
    TMemoireLocale Descripteur;
    SECURITY_ATTRIBUTES Attributs{};
    THandle Port;
    THandle Thread;
    THandleFichier Premiere; // the first instance, from Demarre until the thread listens on it
    std::atomic<bool> ReveilPoste{false};

    // The server's thread alone: the instance waiting for a console, and when the listening failed to be renewed.
    std::unique_ptr<TClient> EnEcoute;
    bool Arret = false;

    // Shared with the senders: the clients by id and their queues.
    std::mutex Verrou;
    std::map<uint32_t, std::unique_ptr<TClient>> Clients;
    uint32_t DernierId = 0;
};
