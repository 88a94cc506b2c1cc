#include "protocol/ChampsInfoServeur.h"

#include "common/CodesResultat.h"
#include "common/TexteEnEntier.h"

#include <string_view>

void TChampsInfoServeur::EffaceChamps() noexcept
{
    TexteW.clear();
    TexteV.clear();
    TextePetitV.clear();
    NombreW1 = NombreW2 = NombreW3 = 0;
    NombreV1 = NombreV2 = 0;
    NombrePetitV = 0;
    TexteL.clear();
    TexteR.clear();
    TexteI.clear();
    Drapeau6 = false;
    DateService.clear();
}

void TChampsInfoServeur::LitLignes(const char *texte, size_t taille)
{
    std::string_view reste(texte, taille);
    // A NUL byte ends the whole text.
    if (const size_t nul = reste.find('\0'); nul != std::string_view::npos)
        reste = reste.substr(0, nul);
    while (!reste.empty()) {
        const size_t fin = reste.find_first_of("\r\n");
        const std::string_view ligne = reste.substr(0, fin);
        if (fin == std::string_view::npos)
            reste = {};
        else if (reste[fin] == '\r' && fin + 1 < reste.size() && reste[fin + 1] == '\n')
            reste.remove_prefix(fin + 2);
        else
            reste.remove_prefix(fin + 1);

        if (ligne.size() < 2 || ligne[1] != '=')
            continue;
        const std::string_view valeur = ligne.substr(2);
        switch (ligne[0]) {
        case '6':
            Drapeau6 = (valeur == "1");
            break;
        case 'D':
            DateService.assign(valeur);
            break;
        case 'I':
            TexteI.assign(valeur);
            break;
        case 'L':
            TexteL.assign(valeur);
            break;
        case 'R':
            TexteR.assign(valeur);
            break;
        case 'V':
            TexteV.assign(valeur);
            break;
        case 'W':
            TexteW.assign(valeur);
            break;
        case 'v':
            TextePetitV.assign(valeur);
            break;
        default:
            break;
        }
    }
}

uint32_t LitNombre(std::string &travail, int32_t &nombre) noexcept
{
    if (travail.empty()) {
        nombre = 0;
        return Code::DonneesInvalides;
    }
    const size_t separateur = travail.find(';');
    const size_t longueur = separateur == std::string::npos ? travail.size() : separateur;
    int32_t valeur = 0;
    const bool converti = TexteEnEntier(std::string_view(travail).substr(0, longueur), valeur);
    nombre = converti ? valeur : 0;
    travail.erase(0, separateur == std::string::npos ? travail.size() : separateur + 1);
    return converti ? Code::Succes : Code::DonneesInvalides;
}

uint32_t TChampsInfoServeur::VerifieReponse(const TEntete &reponse) noexcept
{
    if (reponse.Magique == 0)
        return Code::DelaiDepasse;
    if (reponse.Commande != Commande::ReponseInfo)
        return reponse.Param1 != 0 ? static_cast<uint32_t>(reponse.Param1) : Code::DonneesInvalides;
    if (TexteW.empty() || TexteV.empty())
        return Code::DonneesInvalides;
    try {
        std::string travail = TexteW;
        for (int32_t *nombre : {&NombreW1, &NombreW2, &NombreW3})
            if (LitNombre(travail, *nombre) != Code::Succes)
                return Code::DonneesInvalides;
        travail = TexteV;
        for (int32_t *nombre : {&NombreV1, &NombreV2})
            if (LitNombre(travail, *nombre) != Code::Succes)
                return Code::DonneesInvalides;
        travail = TextePetitV;
        (void)LitNombre(travail, NombrePetitV); // "v" is optional: its failure leaves 0 and is not reported
    } catch (const std::exception &) {
        return Code::DonneesInvalides;
    }
    return Code::Succes;
}
