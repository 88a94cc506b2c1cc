#include "protocol/MonClientSocket.h"

#include "common/CodesResultat.h"
#include "common/Textes.h"
#include "common/AdresseIPv4.h"
#include "protocol/AttendCondition.h"
#include "protocol/GetIP.h"

#include <utility>

TMonClientSocket::TMonClientSocket(TSurReponse surReponse, TSurProgression surProgression)
    : TReception(std::move(surReponse), std::move(surProgression))
{
    Reinitialise();
    // A peer that broke the protocol is not read any further: the next request connects again, as a first one does.
    SurRupture = [this] { RompsConnexion(); };
    OnRead = [this](TClientWinSocket &connexion) { SurLecture(connexion); };
    OnError = [this](TClientWinSocket &connexion, TEvenementErreur evenement, int32_t &numero) {
        SurErreur(connexion, evenement, numero);
        if (SurChangement)
            SurChangement();
    };
    OnConnect = [this](TClientWinSocket &) {
        if (SurChangement)
            SurChangement();
    };
}

TMonClientSocket::~TMonClientSocket()
{
    Ferme();
}

void TMonClientSocket::Ferme() noexcept
{
    Close();
}

void TMonClientSocket::RompsConnexion() noexcept
{
    Ferme();
    Rompue = true;
    if (SurRompue) {
        try {
            SurRompue();
        } catch (const std::exception &) {
        }
    }
}

void TMonClientSocket::SurLecture(TClientWinSocket &connexion) noexcept
{
    TReception::SurLecture(connexion);
}

void TMonClientSocket::SurErreur(TClientWinSocket &, TEvenementErreur, int32_t &numero) noexcept
{
    DerniereErreur = numero;
    numero = 0;
}

bool TMonClientSocket::EstConnecteOuEnErreur() const noexcept
{
    return Active() || DerniereErreur != 0;
}

uint32_t TMonClientSocket::AttendConnexion(uint32_t delai)
{
    const uint32_t resultat = AttendCondition(delai, FiltreAttente::Clavier | FiltreAttente::Souris,
                                              [this] { return EstConnecteOuEnErreur(); },
                                              [this] { return TraiteSesEvenements(); });
    if (resultat != Code::Succes)
        return resultat;
    return static_cast<uint32_t>(DerniereErreur);
}

TSourceMessages TMonClientSocket::SourceEvenements() const noexcept
{
    return {FenetreEvenements(), MessageEvenements(), MessageEvenements()};
}

bool TMonClientSocket::TraiteSesEvenements(uint32_t nombre)
{
    return TraiteMessagesDe(SourceEvenements(), nombre);
}

uint32_t TMonClientSocket::Connecte(const std::string &hote, int32_t port, uint32_t delai)
{
    DerniereErreur = 0;
    std::string adresse = hote;
    if (!EstAdresseIPv4(hote)) {
        const uint32_t resolu = ResoutNom(hote, adresse);
        if (resolu != Code::Succes) {
            Ferme();
            return resolu;
        }
    }
    if (const uint32_t ouverture = DebuteConnexion(adresse, port))
        return ouverture;
    return AttendConnexion(delai);
}

uint32_t TMonClientSocket::DebuteConnexion(const std::string &adresse, int32_t port)
{
    if (Address(adresse) != 0 || Host(std::string()) != 0) {
        Ferme();
        if (Address(adresse) != 0 || Host(std::string()) != 0)
            return Code::WsaNonConnecte;
    }
    if (Port(port) != 0) {
        Ferme();
        if (Port(port) != 0)
            return Code::WsaNonConnecte;
    }
    // A message left incomplete by an earlier connection must not be continued with this one's bytes.
    if (!Active()) {
        Reinitialise();
        Rompue = false;
    }
    if (Open() != 0)
        return DerniereErreurOu(Code::WsaConnexionRefusee);
    return Code::Succes;
}
