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
    // result, 1460 when nothing came (the connection is then closed), the reply's Param1, or 13.
    [[nodiscard]] uint32_t DemandeInfo(const std::string &serveur, uint32_t delaiReponse, uint32_t delaiConnexion);
    // The same request without waiting, for a caller that asks many servers at once: started here, then moved on
    // by the socket's events and the name's resolution, with the same steps and result codes as DemandeInfo. Each
    // stage has its own deadline: the name's resolution delaiConnexion from the moment a resolving thread takes it
    // (11002 when it runs out), then the connection delaiConnexion (1460), then the reply delaiReponse from the
    // moment the request is sent. surFin runs once when it ends, possibly before LanceDemande returns; the result is
    // then in ResultatDemande. Name resolution holds no thread of the caller's.
    void LanceDemande(const std::string &serveur, uint32_t delaiReponse, uint32_t delaiConnexion,
                      std::function<void()> surFin);
    // Milliseconds left at the tick count `maintenant` before the running request's deadline has passed
    // (AttenteIllimitee: no request running, or its name waits for a resolving thread).
    [[nodiscard]] uint32_t DelaiRestant(uint32_t maintenant) const noexcept;
    // Ends the running request with its time-out's result (1460, or what the reply received so far checks as) when
    // its deadline has passed at `maintenant`. The caller handles the messages already queued first, so that what
    // arrived is never judged late.
    void JugeDelai(uint32_t maintenant);
    // Handles the messages now queued that may carry what the running request waits for (its socket's events), at
    // most MessagesAvantJugement, or takes its name's outcome when it has come: a step whose pass was cut short does
    // this before judging its deadline. False when a quit request came.
    [[nodiscard]] bool TraiteSesMessages(uint32_t nombre = MessagesAvantJugement);
    // Ends the running request at once without a result: surFin is not called. Any pending resolution is forgotten.
    void AbandonneDemande() noexcept;
    [[nodiscard]] bool DemandeEnCours() const noexcept { return Etape != TEtape::Aucune; }
    [[nodiscard]] uint32_t ResultatDemande() const noexcept { return ResultatAsynchrone; }

    // The reply mark: a message arrived since the request was sent.
    [[nodiscard]] bool ReponseRecue() const noexcept { return Reponse.Magique != 0; }
    // Takes the message a request waits for and decodes the key lines of a reply 18586; a message no request
    // waits for closes the connection.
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
    // DemandeInfo waits for its reply.
    bool AttenteReponse = false;
    uint32_t DelaiReponseAsynchrone = 0;
    uint32_t DelaiConnexionAsynchrone = 0;
    uint32_t DebutEtape = 0; // tick count at which the current deadline's time started
    uint32_t DelaiEtape = 0; // the current deadline: DebutEtape + DelaiEtape
    uint32_t ResultatAsynchrone = 0;
    std::function<void()> SurFin;
    TResolutionAsynchrone Resolution;
};

// One step of a caller that runs requests without waiting for them: the messages already queued are handled first
// (one pass, bounded in time), so that a reply that arrived during a pause of this thread ends its request with its
// result; names waiting for a resolving thread are started as threads free up; only then are the deadlines of the
// requests still running judged, a request whose deadline has passed during a pass cut short getting its own
// messages handled first (TraiteSesMessages). False when a quit request came (it is queued again): nothing more is
// judged then.
[[nodiscard]] bool EtapeDemandes(const std::vector<TGetInfoServeur *> &demandes);
