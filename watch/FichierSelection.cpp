/*
 * Converts the saved selection between text and names, and matches those names to rows.
 * LignesCochees reads the text through LitLignesSelection and lowers ASCII case on both sides
 * before comparing.
 */
#include "watch/FichierSelection.h"
#include "common/ComparaisonAscii.h"

#include <unordered_set>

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
        // CR LF counts as one break, other pairs as two: "a", CR LF, LF, "b" gives "a", an empty
        // line and "b".
        i += (c == '\r' && i + 1 < contenu.size() && contenu[i + 1] == '\n') ? 2u : 1u;
        debut = i;
    }
    // Text that ends with a break adds no empty last line.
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

std::vector<bool> LignesCochees(const std::vector<std::string> &libelles, std::string_view contenu)
{
    std::unordered_set<std::string> noms;
    for (const std::string &nom : LitLignesSelection(contenu))
        noms.insert(MinusculesAscii(nom));
    // Sets, not a search of every row for every name: a list of ten thousand servers is restored at every start.
    std::unordered_set<std::string> dejaVus;
    std::vector<bool> cochees(libelles.size(), false);
    for (size_t ligne = 0; ligne < libelles.size(); ++ligne) {
        std::string cle = MinusculesAscii(libelles[ligne]);
        // The insertion succeeds once per name: with rows "Srv1" and "SRV1" and the saved name
        // "srv1", only the first is checked. Saved names matching no row are ignored.
        if (noms.contains(cle) && dejaVus.insert(std::move(cle)).second)
            cochees[ligne] = true;
    }
    return cochees;
}
