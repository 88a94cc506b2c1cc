#include "app/AvisCycle.h"

namespace {
std::string Noms(const std::vector<std::string> &serveurs)
{
    std::string texte;
    const size_t nommes = serveurs.size() < ServeursNommesParAvis ? serveurs.size() : ServeursNommesParAvis;
    for (size_t i = 0; i < nommes; ++i) {
        if (i != 0)
            texte += ", ";
        texte += serveurs[i];
    }
    if (serveurs.size() > nommes)
        texte += " et " + std::to_string(serveurs.size() - nommes) + " autre(s)";
    return texte;
}

void AjouteLigne(std::string &texte, const std::string &ligne)
{
    if (!texte.empty())
        texte += "\n";
    texte += ligne;
}
} // namespace

void NoteAvis(std::vector<std::string> &serveurs, const std::string &nom) noexcept
{
    try {
        serveurs.push_back(nom);
    } catch (...) {
    }
}

std::string TexteAvis(const TAvisCycle &avis)
{
    std::string texte;
    if (!avis.EntresEnErreur.empty())
        AjouteLigne(texte, "En erreur : " + Noms(avis.EntresEnErreur));
    if (!avis.Abandons.empty())
        AjouteLigne(texte, "Redémarrage abandonné : " + Noms(avis.Abandons));
    if (avis.Suspension)
        AjouteLigne(texte, *avis.Suspension ? "Redémarrages suspendus : panne générale probable"
                                            : "Redémarrages repris");
    return texte;
}
