/*
 * Turns the console's command line into a TArgumentsConsole, in one pass from left to right. An
 * argument that does not begin with a single slash is taken as a path; the others are compared
 * with the known options, without regard to ASCII case. A refused option goes into Refuses with
 * its reason and the pass goes on, so one call reports them all. Numeric values go through
 * LitEntier, which writes only when it succeeds: a refused value leaves the one already in place.
 */
#include "watch/ArgumentsConsole.h"

#include "common/ComparaisonAscii.h"

#include <string_view>

namespace {
constexpr std::string_view PrefixeSimultanes = "/simultanes:";
constexpr std::string_view RedemarrerSiMuet = "/redemarrer-si-muet";
constexpr std::string_view PanneGenerale = "/panne-generale";
constexpr std::string_view Tentatives = "/tentatives";
constexpr std::string_view Maintenance = "/maintenance";
constexpr std::string_view Frise = "/frise";
constexpr std::string_view ZoneNotification = "/zone-notification";

// The size is checked first, so a text shorter than the prefix never matches.
bool CommencePar(std::string_view texte, std::string_view prefixe) noexcept
{
    return texte.size() >= prefixe.size() && EgalSansCasseAscii(texte.substr(0, prefixe.size()), prefixe);
}

// Decimal digits only, no sign, no blank: what an administrator types, and nothing that reads otherwise.
bool LitEntier(std::string_view texte, uint32_t min, uint32_t max, uint32_t &valeur) noexcept
{
    // Four characters at most keep n under 10000, so the sum below cannot overflow. Leading zeros
    // count: "0012" is 12, "00012" is refused.
    if (texte.empty() || texte.size() > 4)
        return false;
    uint32_t n = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n < min || n > max)
        return false;
    valeur = n;
    return true;
}
} // namespace

TArgumentsConsole AnalyseArguments(const std::vector<std::string> &arguments)
{
    TArgumentsConsole resultat;
    for (const std::string &argument : arguments) {
        // Two slashes begin a network path (//serveur/partage/Domaines.xml), as two backslashes do.
        if (argument.empty() || argument.front() != '/' || argument.starts_with("//")) {
            // The first path wins; later ones are dropped without an entry in Refuses. An empty
            // argument counts as a path too.
            if (!resultat.CheminDonne) {
                resultat.CheminDonne = true;
                resultat.Chemin = argument;
            }
            continue;
        }
        if (CommencePar(argument, PrefixeSimultanes)) {
            if (!LitEntier(std::string_view(argument).substr(PrefixeSimultanes.size()), SimultanesMin, SimultanesMax,
                           resultat.Simultanes))
                resultat.Refuses.push_back({argument, TArgumentsConsole::TRefus::SimultanesInvalide});
        } else if (EgalSansCasseAscii(argument, RedemarrerSiMuet)) {
            resultat.RedemarrerSiMuet = true;
        } else if (EgalSansCasseAscii(argument, PanneGenerale)) {
            // The bare option takes the default, even after an earlier one that gave a number: the
            // last one accepted wins.
            resultat.PanneGenerale = PanneGeneraleDefaut;
        } else if (CommencePar(argument, PanneGenerale) && argument[PanneGenerale.size()] == ':') {
            // The + 1 skips the colon. With nothing after it, LitEntier gets an empty text and
            // refuses it.
            if (!LitEntier(std::string_view(argument).substr(PanneGenerale.size() + 1), PanneGeneraleMin,
                           PanneGeneraleMax, resultat.PanneGenerale))
                resultat.Refuses.push_back({argument, TArgumentsConsole::TRefus::PanneGeneraleInvalide});
        } else if (CommencePar(argument, Tentatives) && argument.size() > Tentatives.size() &&
                   argument[Tentatives.size()] == ':') {
            // This option has no bare form: without a colon it ends up as Inconnu.
            if (!LitEntier(std::string_view(argument).substr(Tentatives.size() + 1), TentativesMin, TentativesMax,
                           resultat.Tentatives))
                resultat.Refuses.push_back({argument, TArgumentsConsole::TRefus::TentativesInvalide});
        } else if (EgalSansCasseAscii(argument, Maintenance)) {
            resultat.Maintenance = true;
            // Drops the path an earlier /maintenance:path may have left.
            resultat.CheminMaintenance.clear();
        } else if (CommencePar(argument, Maintenance) && argument[Maintenance.size()] == ':') {
            // Everything after the first colon is the path, drive letters and all; its case is kept.
            if (argument.size() == Maintenance.size() + 1) {
                resultat.Refuses.push_back({argument, TArgumentsConsole::TRefus::MaintenanceInvalide});
            } else {
                resultat.Maintenance = true;
                // "/MAINTENANCE:D:\a.xml" gives "D:\a.xml".
                resultat.CheminMaintenance = argument.substr(Maintenance.size() + 1);
            }
        } else if (EgalSansCasseAscii(argument, Frise)) {
            resultat.FriseHeures = FriseHeuresDefaut;
        } else if (CommencePar(argument, Frise) && argument.size() > Frise.size() && argument[Frise.size()] == ':') {
            if (!LitEntier(std::string_view(argument).substr(Frise.size() + 1), FriseHeuresMin, FriseHeuresMax,
                           resultat.FriseHeures))
                resultat.Refuses.push_back({argument, TArgumentsConsole::TRefus::FriseInvalide});
        } else if (EgalSansCasseAscii(argument, ZoneNotification)) {
            resultat.ZoneNotification = true;
        } else {
            // Also reached when a known name is followed by something other than a colon, such as
            // "/frises".
            resultat.Refuses.push_back({argument, TArgumentsConsole::TRefus::Inconnu});
        }
    }
    return resultat;
}
