#pragma once
// A service endpoint that answers information requests: the test peer of the protocol's tests, the heart of the
// demo server program and of the test service. It serves from a thread of its own with select-based Winsock, so
// a client on the caller's thread can keep pumping its messages meanwhile.
#include "common/Possede.h"
#include "platform/ClientSocketWinsock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct TOptionsPointService
{
    std::string DateService = "01/06/2024 10:15:00"; // value of the D line
    bool AvecLigneD = true;
    // Replaces the whole key-line text of the reply (the lines W, V, v, D, L, R, I and 6 otherwise).
    std::optional<std::string> Texte;
    std::string Donnees2; // second payload of the reply, which clients ignore

    // Misbehaviours for tests.
    bool Refuse = false;             // every connection is reset as soon as it is accepted
    bool Muet = false;               // requests are read and never answered
    uint32_t Retard = 0;             // ms between a request and its answer
    int32_t CommandeReponse = 18586; // another command turns the answer into an error report
    int32_t Param1 = 0;
    bool MagiqueFausse = false;
    bool LongueurNegative = false;
    bool FermeApresReponse = false;
    bool AnnonceSansDonnees = false; // the header announces two payloads of the largest size, none follows
    uint32_t ReponsesEnTrop = 0;     // copies of each answer sent unasked right after it
    uint32_t PatienceMs = 0;         // a connection that sends no request within this time is closed (0: never)
};

// The key-line text answered for these options.
[[nodiscard]] std::string TexteReponse(const TOptionsPointService &options);

class TPointService
{
  public:
    TPointService() noexcept;
    ~TPointService();
    TPointService(const TPointService &) = delete;
    TPointService &operator=(const TPointService &) = delete;

    // Listens on the dotted IPv4 address and port, then serves from its own thread: 0 or a Winsock error.
    [[nodiscard]] uint32_t Demarre(const std::string &adresse, uint16_t port,
                                   const TOptionsPointService &options) noexcept;
    // Closes the listener and every connection, and joins the thread.
    void Arrete() noexcept;

    // What the tests look at: connections accepted, requests answered or not, every byte received.
    [[nodiscard]] uint32_t NombreConnexions() const noexcept { return Connexions; }
    [[nodiscard]] uint32_t NombreDemandes() const noexcept { return Demandes; }
    [[nodiscard]] std::string OctetsRecus() const;

  private:
    void Sert() noexcept;

    TUsageWinsock Winsock;
    TOptionsPointService Options;
    TSocket Ecoute;
    std::thread Fil;
    std::atomic<bool> Arreter{false};
    std::atomic<uint32_t> Connexions{0};
    std::atomic<uint32_t> Demandes{0};
    mutable std::mutex VerrouRecus;
    std::string Recus;
};
