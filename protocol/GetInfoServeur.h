#pragma once
// The information client of one monitored server: asks its service for its information and keeps the decoded
// reply and the connection until the next request.
#include "protocol/ChampsInfoServeur.h"
#include "protocol/Entete.h"
#include "protocol/MonClientSocket.h"
#include "protocol/ResolutionAsynchrone.h"

#include <cstdint>
#include <functional>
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
    // The same request without waiting, for a caller that asks many servers at once: started here, then moved on
    // by the socket's events, the name's resolution and VerifieDelai, with the same steps, time-outs and result
    // codes as DemandeInfo. surFin runs once when it ends, possibly before LanceDemande returns; the result is then
    // in ResultatDemande. Name resolution holds no thread of the caller's; surEtape, when given, runs when a
    // resolution that came back later starts the connection wait, whose time-out the caller must now watch.
    void LanceDemande(const std::string &serveur, uint32_t delaiReponse, uint32_t delaiConnexion,
                      std::function<void()> surFin, std::function<void()> surEtape = nullptr);
    // Ends the running request with 1460 once its current wait has lasted longer than its time-out; otherwise the
    // milliseconds left before that (AttenteIllimitee: none, or no wait running).
    uint32_t VerifieDelai();
    // Ends the running request at once without a result: surFin is not called. Any pending resolution is forgotten.
    void AbandonneDemande() noexcept;
    [[nodiscard]] bool DemandeEnCours() const noexcept { return Etape != TEtape::Aucune; }
    [[nodiscard]] uint32_t ResultatDemande() const noexcept { return ResultatAsynchrone; }

    // The reply mark: a message arrived since the request was sent.
    [[nodiscard]] bool ReponseRecue() const noexcept { return Reponse.Magique != 0; }
    // Takes every complete message; decodes the key lines of a reply 18586.
    void SurReponse(IConnexion &connexion, const TEntete &entete, const std::vector<char> &donnees1,
                    const std::vector<char> &donnees2);

    TMonClientSocket Client;
    TEntete Reponse;
    uint32_t FiltreAttente = 0;

  private:
    enum class TEtape
    {
        Aucune,
        Resolution,
        Connexion,
        Reponse,
    };
    void SuiteResolution(uint32_t code, const std::string &adresse);
    void AvanceConnexion();
    void TermineDemande(uint32_t code);

    TEtape Etape = TEtape::Aucune;
    uint32_t DelaiReponseAsynchrone = 0;
    uint32_t DelaiConnexionAsynchrone = 0;
    uint32_t DebutAttente = 0; // tick count at the start of the current wait
    uint32_t ResultatAsynchrone = 0;
    std::function<void()> SurFin;
    std::function<void()> SurEtape;
    TResolutionAsynchrone Resolution;
};
