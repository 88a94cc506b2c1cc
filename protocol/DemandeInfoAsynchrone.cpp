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
                                   std::function<void()> surFin, std::function<void()> surEtape)
{
    AbandonneDemande();
    EffaceChamps();
    DelaiReponseAsynchrone = delaiReponse;
    DelaiConnexionAsynchrone = delaiConnexion;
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
        return;
    }
    // From now on the resolution comes back on its own: the caller hears when it starts a timed wait.
    if (Etape == TEtape::Resolution)
        SurEtape = std::move(surEtape);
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
    Etape = TEtape::Connexion;
    DebutAttente = ::GetTickCount();
    // A connection kept from the previous request is there at once.
    AvanceConnexion();
    if (Etape != TEtape::Aucune && SurEtape) {
        const std::function<void()> surEtape = std::move(SurEtape);
        SurEtape = nullptr;
        surEtape();
    }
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
    DebutAttente = ::GetTickCount();
}

uint32_t TGetInfoServeur::VerifieDelai()
{
    uint32_t delai = AttenteIllimitee;
    if (Etape == TEtape::Connexion)
        delai = DelaiConnexionAsynchrone;
    else if (Etape == TEtape::Reponse)
        delai = DelaiReponseAsynchrone;
    if (delai == AttenteIllimitee)
        return AttenteIllimitee;
    const uint32_t ecoule = EcartTicks(DebutAttente, ::GetTickCount());
    if (ecoule <= delai)
        return delai - ecoule + 1; // a wait times out once strictly longer than its time-out
    // The connection attempt is left pending, as DemandeInfo leaves it; a missing reply checks as 1460.
    TermineDemande(Etape == TEtape::Connexion ? Code::DelaiDepasse : VerifieReponse(Reponse));
    return AttenteIllimitee;
}

void TGetInfoServeur::AbandonneDemande() noexcept
{
    Resolution.Abandonne();
    Etape = TEtape::Aucune;
    SurFin = nullptr;
    SurEtape = nullptr;
}

void TGetInfoServeur::TermineDemande(uint32_t code)
{
    Resolution.Abandonne();
    Etape = TEtape::Aucune;
    SurEtape = nullptr;
    ResultatAsynchrone = code;
    std::function<void()> surFin = std::move(SurFin);
    SurFin = nullptr;
    if (surFin)
        surFin();
}
