#include "app/FichierSelection.h"

std::vector<std::string> LitLignesSelection(std::string_view contenu)
{
    const size_t nul = contenu.find('\0');
    if (nul != std::string_view::npos)
        contenu = contenu.substr(0, nul);
    std::vector<std::string> lignes;
    size_t debut = 0;
    size_t i = 0;
    while (i < contenu.size()) {
        const char c = contenu[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lignes.emplace_back(contenu.substr(debut, i - debut));
        i += (c == '\r' && i + 1 < contenu.size() && contenu[i + 1] == '\n') ? 2u : 1u;
        debut = i;
    }
    if (debut < contenu.size())
        lignes.emplace_back(contenu.substr(debut));
    return lignes;
}

std::string EcritLignesSelection(const std::vector<std::string> &noms)
{
    std::string texte;
    for (const std::string &nom : noms) {
        texte += nom;
        texte += "\r\n";
    }
    return texte;
}
