#include "env/AnalyseDomaines.h"

#include "common/ComparaisonAscii.h"

namespace {
constexpr std::string_view Ouverture = "<Server Name=\"";

void AnalyseLigne(std::string_view ligne, std::vector<std::string> &liste)
{
    size_t i = 0;
    while (i < ligne.size() && (ligne[i] == '\t' || ligne[i] == ' '))
        ++i;
    if (ligne.size() - i < Ouverture.size() || !EgalSansCasseAscii(ligne.substr(i, Ouverture.size()), Ouverture))
        return;
    const std::string_view reste = ligne.substr(i + Ouverture.size());
    const size_t guillemet = reste.find('"');
    // No closing quote, or an empty name: the line gives nothing.
    if (guillemet == std::string_view::npos || guillemet == 0)
        return;
    liste.emplace_back(reste.substr(0, guillemet));
}
} // namespace

void ExtraitServeurs(std::string_view texte, std::vector<std::string> &liste)
{
    const size_t nul = texte.find('\0');
    if (nul != std::string_view::npos)
        texte = texte.substr(0, nul);
    size_t debut = 0;
    for (;;) {
        const size_t fin = texte.find_first_of("\r\n", debut);
        if (fin == std::string_view::npos) {
            AnalyseLigne(texte.substr(debut), liste);
            return;
        }
        AnalyseLigne(texte.substr(debut, fin - debut), liste);
        debut = fin + 1;
        // CR LF ends one line, not two.
        if (texte[fin] == '\r' && debut < texte.size() && texte[debut] == '\n')
            ++debut;
    }
}
