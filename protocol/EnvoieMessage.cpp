#include "protocol/EnvoieMessage.h"

#include "common/CodesResultat.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "protocol/Entete.h"

#include <windows.h>

namespace {
constexpr uint32_t BudgetPartie = 10000; // ms per part
constexpr DWORD PauseEssai = 100;        // ms between attempts while the send would block

uint32_t EnvoiePartie(IConnexion &connexion, const void *tampon, int32_t longueur) noexcept
{
    const uint32_t debut = ::GetTickCount();
    for (;;) {
        if (!connexion.Connected())
            return Code::WsaNonConnecte;
        const int32_t n = connexion.SendBuf(tampon, longueur);
        if (n == ErreurLevee)
            return DerniereErreurOu(Code::WsaSystemeNonPret);
        if (n == longueur)
            return Code::Succes;
        // A partial send is a failure: the remainder is never sent.
        if (n != -1)
            return Code::ErreurEcritureReseau;
        if (EcartTicks(debut, ::GetTickCount()) >= BudgetPartie)
            return Code::DelaiDepasse;
        ::Sleep(PauseEssai);
    }
}
} // namespace

uint32_t EnvoieMessage(IConnexion &connexion, int32_t commande, int32_t param1, int32_t param2, const void *donnees1,
                       int32_t longueur1, const void *donnees2, int32_t longueur2) noexcept
{
    TEntete entete;
    entete.Magique = MagiqueEntete;
    entete.Commande = commande;
    entete.Param1 = param1;
    entete.Param2 = param2;
    entete.Longueur1 = longueur1;
    entete.Longueur2 = longueur2;
    // A stale last error must never be taken for the cause of a failure.
    ::SetLastError(0);
    uint32_t resultat = EnvoiePartie(connexion, &entete, TailleEntete);
    if (resultat == Code::Succes && longueur1 > 0 && donnees1 != nullptr)
        resultat = EnvoiePartie(connexion, donnees1, longueur1);
    if (resultat == Code::Succes && longueur2 > 0 && donnees2 != nullptr)
        resultat = EnvoiePartie(connexion, donnees2, longueur2);
    return resultat;
}
