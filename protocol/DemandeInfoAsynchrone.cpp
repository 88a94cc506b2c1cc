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
    // One deadline from the start: a name that never comes back ends as a connection that never completes.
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
    Etape = TEtape::Connexion;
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
    const uint32_t ecoule = EcartTicks(DebutEtape, maintenant);
    // A wait times out once strictly longer than its time-out.
    return ecoule <= DelaiEtape ? DelaiEtape - ecoule + 1 : 0;
}

void TGetInfoServeur::JugeDelai(uint32_t maintenant)
{
    if (DelaiRestant(maintenant) != 0)
        return;
    // The connection attempt is left pending, as DemandeInfo leaves it; a missing reply checks as 1460.
    TermineDemande(Etape == TEtape::Reponse ? VerifieReponse(Reponse) : Code::DelaiDepasse);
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

bool EtapeDemandes(const std::vector<TGetInfoServeur *> &demandes)
{
    if (!TraiteMessagesEnAttente())
        return false;
    const uint32_t maintenant = ::GetTickCount();
    for (TGetInfoServeur *demande : demandes)
        demande->JugeDelai(maintenant);
    return true;
}
