#include "service/ArgumentsServiceSurveillance.h"

#include "common/ComparaisonAscii.h"
#include "watch/ArgumentsConsole.h"

#include <string_view>

namespace {
constexpr std::string_view PrefixeCompte = "/compte:";

bool EstCommutateur(const std::string &argument) noexcept
{
    // As the console reads them: two slashes begin a network path.
    return !argument.empty() && argument.front() == '/' && !argument.starts_with("//");
}

TArgumentsServiceSurveillance Refuse(std::string raison)
{
    TArgumentsServiceSurveillance refus;
    refus.Refus = std::move(raison);
    return refus;
}

// One of the watch's switches, judged by the console's own reading so that the service never starts with a switch
// the console would have ignored.
bool AjouteCommutateur(const std::string &argument, TArgumentsServiceSurveillance &resultat, std::string &refus)
{
    const TArgumentsConsole lu = AnalyseArguments({argument});
    if (!lu.Refuses.empty()) {
        refus = lu.Refuses.front().Refus == TArgumentsConsole::TRefus::Inconnu ? "Commutateur inconnu : " + argument
                                                                               : "Valeur invalide : " + argument;
        return false;
    }
    if (lu.ZoneNotification) {
        refus = "/zone-notification appartient au bureau de la console : un service n'a pas de zone de notification";
        return false;
    }
    if (lu.Maintenance) {
        resultat.Maintenance = true;
        resultat.CheminMaintenance = lu.CheminMaintenance;
        return true;
    }
    resultat.Commutateurs.push_back(argument);
    return true;
}
} // namespace

TArgumentsServiceSurveillance AnalyseArgumentsServiceSurveillance(const std::vector<std::string> &arguments)
{
    if (arguments.empty())
        return Refuse("Indiquez installer, desinstaller ou etat");
    const std::string &forme = arguments.front();
    TArgumentsServiceSurveillance resultat;
    if (EgalSansCasseAscii(forme, "desinstaller") || EgalSansCasseAscii(forme, "etat")) {
        if (arguments.size() > 1)
            return Refuse("Argument en trop : " + arguments[1]);
        resultat.Forme = EgalSansCasseAscii(forme, "etat") ? TArgumentsServiceSurveillance::TForme::Etat
                                                           : TArgumentsServiceSurveillance::TForme::Desinstaller;
        return resultat;
    }
    if (!EgalSansCasseAscii(forme, "installer"))
        return Refuse("Forme inconnue : " + forme);
    bool listeDonnee = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (!EstCommutateur(argument)) {
            // A second path would be silently ignored by the console: the administrator meant something else.
            if (listeDonnee)
                return Refuse("Argument en trop : " + argument);
            if (argument.empty())
                return Refuse("Chemin de la liste des serveurs vide");
            listeDonnee = true;
            resultat.CheminListe = argument;
            continue;
        }
        if (argument.size() >= PrefixeCompte.size() &&
            EgalSansCasseAscii(std::string_view(argument).substr(0, PrefixeCompte.size()), PrefixeCompte)) {
            if (resultat.CompteDonne)
                return Refuse("Compte donné deux fois : " + argument);
            resultat.CompteDonne = true;
            resultat.Compte = argument.substr(PrefixeCompte.size());
            if (resultat.Compte.empty())
                return Refuse("Compte vide : " + argument);
            continue;
        }
        std::string refus;
        if (!AjouteCommutateur(argument, resultat, refus))
            return Refuse(refus);
    }
    if (!listeDonnee)
        return Refuse("Indiquez la liste des serveurs (Domaines.xml)");
    resultat.Forme = TArgumentsServiceSurveillance::TForme::Installer;
    return resultat;
}
