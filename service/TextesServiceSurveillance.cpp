#include "service/TextesServiceSurveillance.h"

#include "common/ComparaisonAscii.h"

#include <cstdio>

namespace {
std::string Hexa(uint32_t valeur)
{
    char texte[16]{};
    std::snprintf(texte, sizeof texte, "0x%X", valeur);
    return texte;
}
} // namespace

std::string TexteUsage()
{
    return "Usage : ServiceSurveillance installer [/compte:DOMAINE\\nom] [commutateurs de la surveillance] "
           "<Domaines.xml>\r\n"
           "        ServiceSurveillance desinstaller\r\n"
           "        ServiceSurveillance etat\r\n"
           "Commutateurs : /simultanes:N /redemarrer-si-muet /panne-generale[:P] /tentatives:N "
           "/maintenance[:chemin] /frise[:H]\r\n"
           "Sans /compte:, le service tourne sous LocalSystem ; /compte:DOMAINE\\nom$ désigne un compte de service "
           "géré de groupe (sans mot de passe) ; un autre compte voit son mot de passe demandé.\r\n";
}

std::string TexteEtatService(uint32_t etat)
{
    switch (etat) {
    case 1:
        return "arrêté";
    case 2:
        return "en cours de démarrage";
    case 3:
        return "en cours d'arrêt";
    case 4:
        return "en marche";
    case 5:
        return "en cours de reprise";
    case 6:
        return "en cours de mise en pause";
    case 7:
        return "en pause";
    default:
        return "état " + std::to_string(etat);
    }
}

std::string TexteTypeDemarrage(uint32_t type, int differe)
{
    switch (type) {
    case 0:
        return "au démarrage du noyau";
    case 1:
        return "au démarrage du système";
    case 2:
        if (differe == 1)
            return "automatique (différé)";
        if (differe == 0)
            return "automatique (non différé)";
        return "automatique";
    case 3:
        return "manuel";
    case 4:
        return "désactivé";
    default:
        return "type " + std::to_string(type);
    }
}

std::string CauseEchecDemarrage(uint32_t code)
{
    switch (code) {
    case 1069: // ERROR_SERVICE_LOGON_FAILED
        return "le mot de passe du compte est probablement faux ou a expiré : relancez installer avec le bon";
    case 1385: // ERROR_LOGON_TYPE_NOT_GRANTED
        return "le compte n'a pas le droit d'ouvrir une session en tant que service (une stratégie de groupe "
               "le lui retire peut-être)";
    case 1053: // ERROR_SERVICE_REQUEST_TIMEOUT
        return "le programme n'a pas répondu au gestionnaire de services à temps";
    default:
        return {};
    }
}

std::string NomSidConnu(const std::string &sid)
{
    static const struct
    {
        const char *Sid;
        const char *Nom;
    } connus[] = {
        {"S-1-1-0", "Tout le monde"},
        {"S-1-5-11", "Utilisateurs authentifiés"},
        {"S-1-5-32-545", "Utilisateurs"},
        {"S-1-5-32-546", "Invités"},
        {"S-1-5-4", "INTERACTIF"},
        {"S-1-3-0", "CREATEUR PROPRIETAIRE"},
        {"S-1-3-4", "DROITS DE PROPRIETAIRE"},
        {"S-1-5-18", "SYSTEM"},
        {"S-1-5-32-544", "Administrateurs"},
    };
    for (const auto &connu : connus)
        if (EgalSansCasseAscii(sid, connu.Sid))
            return std::string(connu.Nom) + " (" + sid + ")";
    return sid;
}

std::string TexteFauteAcces(const TJugementAcces &jugement, const std::string &objet)
{
    using TFaute = TJugementAcces::TFaute;
    switch (jugement.Faute) {
    case TFaute::Aucune:
        return {};
    case TFaute::DaclNulle:
        return objet + " n'a aucune liste d'accès : tout le monde peut le modifier";
    case TFaute::EntreeIllisible:
        return objet + " porte une entrée d'accès d'un genre que l'outil ne sait pas juger";
    case TFaute::EcritureAccordee:
        return objet + " est modifiable par " + NomSidConnu(jugement.Sid) + " (droits " + Hexa(jugement.Masque) + ")";
    case TFaute::ProprietaireNonAutorise:
        return objet + " appartient à " + NomSidConnu(jugement.Sid) +
               ", qui peut toujours en réécrire la liste d'accès";
    }
    return {};
}
