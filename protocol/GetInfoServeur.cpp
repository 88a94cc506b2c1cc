#include "protocol/GetInfoServeur.h"

#include "common/CodesResultat.h"
#include "protocol/AttendCondition.h"
#include "protocol/EnvoieMessage.h"

TGetInfoServeur::TGetInfoServeur(uint32_t filtreAttente)
    : Client([this](IConnexion &connexion, const TEntete &entete, const std::vector<char> &donnees1,
                    const std::vector<char> &donnees2) { SurReponse(connexion, entete, donnees1, donnees2); },
             nullptr),
      FiltreAttente(filtreAttente)
{
    // The request that does not wait ends as soon as its reply can no longer come.
    Client.SurRompue = [this] {
        if (Etape == TEtape::Reponse)
            TermineDemande(VerifieReponse(Reponse));
    };
}

TGetInfoServeur::~TGetInfoServeur() = default;

void TGetInfoServeur::SurReponse(IConnexion &, const TEntete &entete, const std::vector<char> &donnees1,
                                 const std::vector<char> &)
{
    // One reply per request: a message that no request waits for (a second answer, a peer that keeps sending) is
    // not taken, and the connection goes with it.
    if (!AttenteReponse && Etape != TEtape::Reponse) {
        Client.RompsConnexion();
        return;
    }
    Reponse = entete;
    if (entete.Commande == Commande::ReponseInfo)
        LitLignes(donnees1.data(), donnees1.size());
    // The request that does not wait ends at the first message, as the waiting one would.
    if (Etape == TEtape::Reponse)
        TermineDemande(VerifieReponse(Reponse));
}

uint32_t TGetInfoServeur::DemandeInfo(const std::string &serveur, uint32_t delaiReponse, uint32_t delaiConnexion)
{
    EffaceChamps();
    const uint32_t connexion = Client.Connecte(serveur, PortServiceInfo, delaiConnexion);
    if (connexion != Code::Succes)
        return connexion;
    Reponse.Magique = 0;
    const uint32_t envoi = EnvoieMessage(Client.Socket(), Commande::DemandeInfo, 0, 0, nullptr, 0, nullptr, 0);
    if (envoi != Code::Succes)
        return envoi;
    // Its own result does not matter: the reply mark says whether something came. A connection closed because its
    // peer broke the protocol brings no reply any more.
    AttenteReponse = true;
    (void)AttendCondition(delaiReponse, FiltreAttente, [this] { return ReponseRecue() || Client.Rompue; },
                          [this] { return Client.TraiteSesEvenements(); });
    AttenteReponse = false;
    // A peer that missed its deadline may be sending something else without end: the next request connects again.
    if (!ReponseRecue())
        Client.Ferme();
    return VerifieReponse(Reponse);
}
