#pragma once
// The client end of the service information protocol: connects by name or address within a time-out, keeps the
// connection for the next request, and hands every complete message to its owner. A peer that breaks the protocol
// (a header that cannot be taken) loses its connection.
#include "platform/ClientSocket.h"
#include "protocol/AttendCondition.h"
#include "protocol/Reception.h"

#include <cstdint>
#include <functional>
#include <string>

class TMonClientSocket : public TClientSocket, public TReception
{
  public:
    TMonClientSocket(TSurReponse surReponse, TSurProgression surProgression);
    ~TMonClientSocket() override;

    // 0, 87 or the resolution's error, 10057, the opening error, the connection's error, 1460 or 18.
    [[nodiscard]] uint32_t Connecte(const std::string &hote, int32_t port, uint32_t delai);
    // The steps of Connecte once the address is known, up to the opening: keeps an open connection to the same
    // address and port, otherwise starts a new attempt. 0, 10057 or the opening error; the outcome of the attempt
    // comes later (EstConnecteOuEnErreur).
    [[nodiscard]] uint32_t DebuteConnexion(const std::string &adresse, int32_t port);
    void Ferme() noexcept;
    // Closes a connection whose peer broke the protocol (sent a header that cannot be taken, or a message nobody
    // asked for): nothing it sends can be trusted any more, and a peer that keeps sending would keep this thread's
    // queue full of its read events.
    void RompsConnexion() noexcept;
    // Read event: reassembles the stream into messages.
    void SurLecture(TClientWinSocket &connexion) noexcept;
    // Error event: keeps the number for Connecte and tells the platform not to raise it.
    void SurErreur(TClientWinSocket &connexion, TEvenementErreur evenement, int32_t &numero) noexcept;
    [[nodiscard]] bool EstConnecteOuEnErreur() const noexcept;
    // Waits for the pending attempt with keyboard and mouse input thrown away: 0, the error, 1460 or 18.
    [[nodiscard]] uint32_t AttendConnexion(uint32_t delai);
    // The messages that carry this connection's events.
    [[nodiscard]] TSourceMessages SourceEvenements() const noexcept;
    // Handles this connection's events now queued, at most `nombre`, ahead of the other messages: what a wait for
    // this connection does when a flooded queue kept its pass from reaching them. False when a quit request came.
    [[nodiscard]] bool TraiteSesEvenements(uint32_t nombre = MessagesAvantJugement);

    int32_t DerniereErreur = 0;
    // Called, when set, once the connection is made or an error has been kept: for owners that do not wait.
    std::function<void()> SurChangement;
    // The connection was closed because its peer broke the protocol; false again at the next attempt.
    bool Rompue = false;
    // Called, when set, once the connection was closed for that: the reply can no longer come on it.
    std::function<void()> SurRompue;
};
