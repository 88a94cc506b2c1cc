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
}

TGetInfoServeur::~TGetInfoServeur() = default;

void TGetInfoServeur::SurReponse(IConnexion &, const TEntete &entete, const std::vector<char> &donnees1,
                                 const std::vector<char> &)
{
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
    // Its own result does not matter: the reply mark says whether something came.
    (void)AttendCondition(delaiReponse, FiltreAttente, [this] { return ReponseRecue(); },
                          [this] { return Client.TraiteSesEvenements(); });
    return VerifieReponse(Reponse);
}
