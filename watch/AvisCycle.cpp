/*
 * Gathers server names while a cycle runs, then turns each kind of news present into one line of
 * text.
 */
#include "watch/AvisCycle.h"

namespace {
std::string Noms(const std::vector<std::string> &serveurs, TConversionTexte mots)
{
    std::string texte;
    const size_t nommes = serveurs.size() < ServeursNommesParAvis ? serveurs.size() : ServeursNommesParAvis;
    for (size_t i = 0; i < nommes; ++i) {
        if (i != 0)
            texte += mots(", ");
        texte += serveurs[i];
    }
    // Five servers read "A, B, C et 2 autre(s)"; exactly three get no tail.
    if (serveurs.size() > nommes)
        texte += mots(" et " + std::to_string(serveurs.size() - nommes) + " autre(s)");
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
    // An exception leaving a noexcept function would end the program; a failed push_back leaves
    // the list as it was.
    try {
        serveurs.push_back(nom);
    } catch (...) {
    }
}

std::string TexteAvis(const TAvisCycle &avis, TConversionTexte mots)
{
    std::string texte;
    if (!avis.EntresEnErreur.empty())
        AjouteLigne(texte, mots("En erreur : ") + Noms(avis.EntresEnErreur, mots));
    if (!avis.Abandons.empty())
        AjouteLigne(texte, mots("Redémarrage abandonné : ") + Noms(avis.Abandons, mots));
    // Tests that a value is present, not that it is true: false still gives the "repris" line.
    if (avis.Suspension)
        AjouteLigne(
            texte, mots(*avis.Suspension ? "Redémarrages suspendus : panne générale probable" : "Redémarrages repris"));
    return texte;
}
