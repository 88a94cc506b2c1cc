#include "app/InfoBulleFrise.h"

std::string TexteInfoBulleFrise(const TResumeSeau &seau, const std::string &debut, const std::string &fin)
{
    std::string texte = debut + " - " + fin;
    if (seau.Etat == TEtatFrise::Inconnu)
        return texte + "\nRien d'observé";
    if (seau.Reussites != 0)
        texte += "\nRéussites : " + std::to_string(seau.Reussites);
    if (seau.EnPanne) {
        // A failure the history tells of was not counted by this console: it says so instead of a count.
        texte += seau.Echecs != 0 ? "\nÉchecs : " + std::to_string(seau.Echecs) : std::string("\nEn erreur");
        if (seau.PremierCode)
            texte += " (premier code " + std::to_string(*seau.PremierCode) + ")";
        if (seau.Echecs == 0 && seau.Historique)
            texte += ", d'après l'historique des pannes";
    }
    if (seau.Redemarrages != 0)
        texte += "\nTentatives de redémarrage : " + std::to_string(seau.Redemarrages);
    else if (seau.RedemarrageRetenu)
        texte += "\nRedémarrage en cours, abandonné ou suspendu";
    if (seau.Maintenance)
        texte += "\nMaintenance";
    return texte;
}
