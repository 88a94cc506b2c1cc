#include "env/LigneHistorique.h"

#include "common/ComparaisonAscii.h"
#include "env/CoupeLog.h"

#include <cstdio>
#include <string_view>

std::string ChampHistorique(std::string_view texte)
{
    if (texte.find_first_of(";\"\r\n") == std::string_view::npos)
        return std::string(texte);
    std::string champ(1, '"');
    for (const char c : texte) {
        if (c == '"')
            champ += '"';
        champ += c;
    }
    champ += '"';
    return champ;
}

std::string ComposeLigneHistorique(const TEpisodePanne &e)
{
    std::string ligne = ChampHistorique(e.Serveur);
    const auto ajoute = [&ligne](std::string_view champ) { ligne.append(1, ';').append(champ); };
    ajoute(ChampHistorique(e.Debut));
    ajoute(ChampHistorique(e.Fin));
    ajoute(std::to_string(e.DureeSecondes));
    ajoute(std::to_string(e.CodePremiereErreur));
    ajoute(ChampHistorique(e.TexteErreur));
    ajoute(std::to_string(e.Tentatives));
    ajoute(e.ResultatDerniereTentative ? std::to_string(*e.ResultatDerniereTentative) : std::string());
    ligne += "\r\n";
    return ligne;
}

std::optional<TPartiesConservees> CoupeHistorique(std::string_view contenu) noexcept
{
    const size_t n = contenu.size();
    size_t finTete = std::string_view::npos;
    size_t debutQueue = std::string_view::npos;
    // Read as a spreadsheet reads it: a double quote opens a quoted field only at the start of a field; inside,
    // a doubled one stands for itself and a single one closes it.
    bool entreGuillemets = false;
    bool debutChamp = true;
    for (size_t i = 0; i < n && debutQueue == std::string_view::npos; ++i) {
        const char c = contenu[i];
        if (entreGuillemets) {
            if (c == '"') {
                if (i + 1 < n && contenu[i + 1] == '"')
                    ++i;
                else
                    entreGuillemets = false;
            }
            continue;
        }
        if (c == '"' && debutChamp) {
            entreGuillemets = true;
            debutChamp = false;
        } else if (c == '\r' && i + 1 < n && contenu[i + 1] == '\n') {
            if (finTete == std::string_view::npos)
                finTete = i + 2;
            if (i >= n / 4)
                debutQueue = i + 2;
            ++i;
            debutChamp = true;
        } else {
            debutChamp = c == ';' || c == '\r' || c == '\n';
        }
    }
    if (debutQueue == std::string_view::npos && entreGuillemets) {
        // Quotes that never close (a line broken off): no record end can be trusted, the log's rule applies.
        const size_t premier = contenu.find("\r\n");
        finTete = premier == std::string_view::npos ? premier : premier + 2;
        debutQueue = DebutConserve(contenu);
    }
    // The cut point falls inside or just after the header: no line of the body would go.
    if (finTete == std::string_view::npos || debutQueue == std::string_view::npos || debutQueue <= finTete)
        return std::nullopt;
    return TPartiesConservees{finTete, debutQueue};
}

std::string CheminHistoriqueDate(std::string_view historique, TDateHeure quand, unsigned numero)
{
    constexpr std::string_view Extension = ".csv";
    if (historique.size() >= Extension.size() &&
        EgalSansCasseAscii(historique.substr(historique.size() - Extension.size()), Extension))
        historique.remove_suffix(Extension.size());
    const TComposantsDateHeure c = DecomposeDateHeure(quand);
    char date[80];
    std::snprintf(date, sizeof date, "-%04d%02d%02d-%02d%02d%02d", c.Annee, c.Mois, c.Jour, c.Heure, c.Minute,
                  c.Seconde);
    std::string chemin(historique);
    chemin += date;
    if (numero >= 2)
        chemin.append(1, '-').append(std::to_string(numero));
    chemin += Extension;
    return chemin;
}
