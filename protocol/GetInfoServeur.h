#pragma once
// The information client of one monitored server: asks its service for its information and keeps the decoded
// reply and the connection until the next request.
#include "protocol/ChampsInfoServeur.h"
#include "protocol/Entete.h"
#include "protocol/MonClientSocket.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t PortServiceInfo = 5010;

class TGetInfoServeur : public TChampsInfoServeur
{
  public:
    // filtreAttente: the keyboard and mouse filters of the reply wait (0 dispatches everything).
    explicit TGetInfoServeur(uint32_t filtreAttente);
    ~TGetInfoServeur();
    TGetInfoServeur(const TGetInfoServeur &) = delete;
    TGetInfoServeur &operator=(const TGetInfoServeur &) = delete;

    // Connects (or keeps the connection), sends the request and waits for the reply: 0, a connection or send
    // result, 1460 when nothing came, the reply's Param1, or 13.
    [[nodiscard]] uint32_t DemandeInfo(const std::string &serveur, uint32_t delaiReponse, uint32_t delaiConnexion);
    // The reply mark: a message arrived since the request was sent.
    [[nodiscard]] bool ReponseRecue() const noexcept { return Reponse.Magique != 0; }
    // Takes every complete message; decodes the key lines of a reply 18586.
    void SurReponse(IConnexion &connexion, const TEntete &entete, const std::vector<char> &donnees1,
                    const std::vector<char> &donnees2);

    TMonClientSocket Client;
    TEntete Reponse;
    uint32_t FiltreAttente = 0;
};
