// The information request without waiting: DemandeInfo's steps, each started by the event that ends the one before.
#include "protocol/GetInfoServeur.h"

#include "common/AdresseIPv4.h"
#include "common/CodesResultat.h"
#include "common/Ticks.h"
#include "protocol/AttendCondition.h"
#include "protocol/EnvoieMessage.h"

#include <windows.h>

#include <utility>

void TGetInfoServeur::LanceDemande(const std::string &serveur, uint32_t delaiReponse, uint32_t delaiConnexion,
                                   std::function<void()> surFin)
{
    AbandonneDemande();
    EffaceChamps();
    DelaiReponseAsynchrone = delaiReponse;
    DelaiConnexionAsynchrone = delaiConnexion;
    // The resolution's time starts when a resolving thread takes the name (see DelaiRestant), so that names queued
    // behind a busy name service are not timed meanwhile.
    DebutEtape = ::GetTickCount();
    DelaiEtape = delaiConnexion;
    SurFin = std::move(surFin);
    ResultatAsynchrone = 0;
    Client.SurChangement = [this] { AvanceConnexion(); };
    Client.DerniereErreur = 0;
    Etape = TEtape::Resolution;
    if (EstAdresseIPv4(serveur)) {
        SuiteResolution(Code::Succes, serveur);
        return;
    }
    try {
        Resolution.Lance(serveur,
                         [this](uint32_t code, const std::string &adresse) { SuiteResolution(code, adresse); });
    } catch (const std::exception &) {
        TermineDemande(ERROR_NOT_ENOUGH_MEMORY);
    }
}

void TGetInfoServeur::SuiteResolution(uint32_t code, const std::string &adresse)
{
    if (Etape != TEtape::Resolution)
        return;
    if (code != Code::Succes) {
        Client.Ferme();
        TermineDemande(code);
        return;
    }
    if (const uint32_t ouverture = Client.DebuteConnexion(adresse, PortServiceInfo)) {
        TermineDemande(ouverture);
        return;
    }
    // The connection has its own time, from now: a slow name service does not shorten it.
    Etape = TEtape::Connexion;
    DebutEtape = ::GetTickCount();
    DelaiEtape = DelaiConnexionAsynchrone;
    // A connection kept from the previous request is there at once.
    AvanceConnexion();
}

void TGetInfoServeur::AvanceConnexion()
{
    if (Etape != TEtape::Connexion || !Client.EstConnecteOuEnErreur())
        return;
    if (Client.DerniereErreur != 0) {
        TermineDemande(static_cast<uint32_t>(Client.DerniereErreur));
        return;
    }
    Reponse.Magique = 0;
    const uint32_t envoi = EnvoieMessage(Client.Socket(), Commande::DemandeInfo, 0, 0, nullptr, 0, nullptr, 0);
    if (envoi != Code::Succes) {
        TermineDemande(envoi);
        return;
    }
    Etape = TEtape::Reponse;
    DebutEtape = ::GetTickCount();
    DelaiEtape = DelaiReponseAsynchrone;
}

uint32_t TGetInfoServeur::DelaiRestant(uint32_t maintenant) const noexcept
{
    if (Etape == TEtape::Aucune)
        return AttenteIllimitee;
    uint32_t debut = DebutEtape;
    if (Etape == TEtape::Resolution) {
        // Its outcome has come and only waits to be taken: nothing to wait for.
        if (Resolution.ResultatArrive())
            return 0;
        const std::optional<uint32_t> resolution = Resolution.Debut();
        // Still waiting for a resolving thread, or its outcome is on its way with the call that delivers it.
        if (!resolution)
            return Resolution.EnCours() ? AttenteIllimitee : 0;
        debut = *resolution;
    }
    const uint32_t ecoule = EcartTicksDepuis(debut, maintenant);
    // A wait times out once strictly longer than its time-out.
    return ecoule <= DelaiEtape ? DelaiEtape - ecoule + 1 : 0;
}

void TGetInfoServeur::JugeDelai(uint32_t maintenant)
{
    if (DelaiRestant(maintenant) != 0)
        return;
    // The name's own outcome, if it came, however many other messages are ahead of the call that brings it.
    if (Etape == TEtape::Resolution && Resolution.PrendResultat())
        return;
    switch (Etape) {
    case TEtape::Resolution:
        // A name service too slow to answer is not a silent service: 11002, which never calls for a restart.
        Client.Ferme();
        TermineDemande(Code::WsaEssaieEncore);
        break;
    case TEtape::Connexion:
        // The connection attempt is left pending, as DemandeInfo leaves it.
        TermineDemande(Code::DelaiDepasse);
        break;
    case TEtape::Reponse:
        // A peer that missed its deadline may be sending something else without end: the next request connects
        // again. A missing reply checks as 1460.
        if (!ReponseRecue())
            Client.Ferme();
        TermineDemande(VerifieReponse(Reponse));
        break;
    case TEtape::Aucune:
        break;
    }
}

void TGetInfoServeur::AbandonneDemande() noexcept
{
    Resolution.Abandonne();
    Etape = TEtape::Aucune;
    SurFin = nullptr;
}

void TGetInfoServeur::TermineDemande(uint32_t code)
{
    Resolution.Abandonne();
    Etape = TEtape::Aucune;
    ResultatAsynchrone = code;
    std::function<void()> surFin = std::move(SurFin);
    SurFin = nullptr;
    if (surFin)
        surFin();
}

bool TGetInfoServeur::TraiteSesMessages(uint32_t nombre)
{
    // A name's outcome is kept where this request finds its own, not only in a call among those of every other name.
    if (Etape == TEtape::Resolution) {
        (void)Resolution.PrendResultat();
        return true;
    }
    return TraiteMessagesDe(Client.SourceEvenements(), nombre, [this] { return Etape == TEtape::Aucune; });
}

bool EtapeDemandes(const std::vector<TGetInfoServeur *> &demandes)
{
    // A pass cut short by a queue that never empties (a peer that floods it) may leave a request's answer queued
    // behind: a request whose deadline has passed first gets its own messages handled, so that an answer that came in
    // time ends it with its result, and only then is it judged. However long the flood, deadlines are judged at every
    // step.
    const TPasseMessages passe = TraiteMessagesEnAttente();
    if (passe.Quitter)
        return false;
    TResolutionAsynchrone::Relance();
    for (TGetInfoServeur *demande : demandes) {
        if (demande->DelaiRestant(passe.Instant) != 0)
            continue;
        if (passe.Coupee && !demande->TraiteSesMessages())
            return false;
        demande->JugeDelai(passe.Instant);
    }
    return true;
}
