#include "env/LigneHistorique.h"

#include "env/CoupeLog.h"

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
    const size_t finTete = contenu.find("\r\n");
    const size_t debutQueue = DebutConserve(contenu);
    // The cut point falls inside or just after the header: no line of the body would go.
    if (finTete == std::string_view::npos || debutQueue == std::string_view::npos || debutQueue <= finTete + 2)
        return std::nullopt;
    return TPartiesConservees{finTete + 2, debutQueue};
}
