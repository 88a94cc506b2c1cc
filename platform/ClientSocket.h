#pragma once
// A non-blocking TCP client socket whose events (connection made or failed, data to read, connection closed)
// arrive through a hidden window of the thread that created it, so they are handled while that thread
// processes its message queue. One window serves every socket of a thread, each socket with a message number
// of its own: a console of thousands of servers creates one window, not thousands.
#include "common/Possede.h"
#include "platform/ClientSocketWinsock.h"
#include "platform/Connexion.h"

#include <cstdint>
#include <functional>
#include <string>

class TClientSocket;

// The operation that failed, as the error event reports it.
enum class TEvenementErreur
{
    Connexion,
    Envoi,
    Reception,
    Deconnexion,
};

// The connection of a client socket: valid for the socket's whole life, connected or not.
class TClientWinSocket final : public IConnexion
{
  public:
    [[nodiscard]] bool Connected() const noexcept override;
    [[nodiscard]] int32_t SendBuf(const void *tampon, int32_t nombre) noexcept override;
    [[nodiscard]] int32_t ReceiveBuf(void *tampon, int32_t nombre) noexcept override;

  private:
    friend class TClientSocket;
    explicit TClientWinSocket(TClientSocket &proprietaire) noexcept : Proprietaire(proprietaire) {}
    TClientSocket &Proprietaire;
};

class TClientSocket
{
  public:
    // Raised on the creating thread when data can be read.
    std::function<void(TClientWinSocket &connexion)> OnRead;
    // Raised on the creating thread when the connection is established.
    std::function<void(TClientWinSocket &connexion)> OnConnect;
    // Raised when an operation failed; setting numero to 0 means the failure is handled (no error raised).
    std::function<void(TClientWinSocket &connexion, TEvenementErreur evenement, int32_t &numero)> OnError;

    TClientSocket() noexcept;
    virtual ~TClientSocket();
    TClientSocket(const TClientSocket &) = delete;
    TClientSocket &operator=(const TClientSocket &) = delete;

    // Endpoint writes: a different value is refused (10056) while connected; the same one (letter case aside)
    // does nothing. The address is dotted IPv4; a non-empty host is looked up at Open instead.
    [[nodiscard]] uint32_t Address(const std::string &adresse) noexcept;
    [[nodiscard]] uint32_t Host(const std::string &hote) noexcept;
    [[nodiscard]] uint32_t Port(int32_t port) noexcept;
    [[nodiscard]] const std::string &Address() const noexcept { return AdresseTexte; }
    [[nodiscard]] int32_t Port() const noexcept { return NumeroPort; }

    // Starts a connection attempt; does nothing while connected or connecting. 0, or the error number, which is
    // also left as the thread's last OS error.
    [[nodiscard]] uint32_t Open() noexcept;
    void Close() noexcept;
    // True from the moment the connection is established until it is closed or lost.
    [[nodiscard]] bool Active() const noexcept { return Etat == TEtat::Connecte; }
    [[nodiscard]] TClientWinSocket &Socket() noexcept { return Connexion; }
    // The system socket of the current attempt or connection; INVALID_SOCKET when closed.
    [[nodiscard]] SOCKET Handle() const noexcept { return Prise.get(); }
    // Where this socket's events are queued: the thread's hidden window and the socket's own message number (null
    // and 0 when it has none), for a caller that must handle them before judging a time-out.
    [[nodiscard]] HWND FenetreEvenements() const noexcept;
    [[nodiscard]] UINT MessageEvenements() const noexcept { return Message; }

  private:
    friend class TClientWinSocket;
    enum class TEtat
    {
        Ferme,
        EnConnexion,
        Connecte,
    };

    static LRESULT CALLBACK ProcedureFenetre(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam);
    void SurMessageSocket(WPARAM wParam, LPARAM lParam) noexcept;
    // Reports a failure through OnError and closes; returns the number the handler left.
    int32_t Erreur(TEvenementErreur evenement, int32_t numero) noexcept;
    void Lecture() noexcept;
    [[nodiscard]] uint32_t AdresseDistante(sockaddr_in &distante) const noexcept;

    TUsageWinsock Winsock;
    struct TAiguillage *Aiguillage = nullptr; // the creating thread's window; null when none could be had
    UINT Message = 0;                         // this socket's own event message on that window
    uint32_t ErreurFenetre = 0;
    TSocket Prise;
    TEtat Etat = TEtat::Ferme;
    std::string AdresseTexte;
    std::string HoteTexte;
    int32_t NumeroPort = 0;
    TClientWinSocket Connexion{*this};
};
