#include "service/LigneCommandeService.h"

namespace {
bool Blanc(char c) noexcept
{
    return c == ' ' || c == '\t';
}

TRefusLigneCommande Juge(std::string_view argument) noexcept
{
    for (const char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return TRefusLigneCommande::CaractereControle;
        if (c == '%')
            return TRefusLigneCommande::Pourcent;
    }
    return TRefusLigneCommande::Aucun;
}
} // namespace

std::string CiteArgument(std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string cite = "\"";
    size_t barres = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++barres;
            continue;
        }
        if (c == '"')
            cite.append(barres * 2 + 1, '\\');
        else
            cite.append(barres, '\\');
        cite += c;
        barres = 0;
    }
    // Before the closing quote, which must stay a quote.
    cite.append(barres * 2, '\\');
    cite += '"';
    return cite;
}

TRefusLigneCommande ConstruitCheminBinaire(const std::string &executable, const std::vector<std::string> &arguments,
                                           std::string &ligne, std::string *fautif)
{
    ligne.clear();
    TRefusLigneCommande refus = Juge(executable);
    if (refus == TRefusLigneCommande::Aucun && executable.find('"') != std::string::npos)
        refus = TRefusLigneCommande::Guillemet;
    if (refus != TRefusLigneCommande::Aucun) {
        if (fautif != nullptr)
            *fautif = executable;
        return refus;
    }
    for (const std::string &argument : arguments) {
        refus = Juge(argument);
        if (refus != TRefusLigneCommande::Aucun) {
            if (fautif != nullptr)
                *fautif = argument;
            return refus;
        }
    }
    std::string resultat = "\"";
    resultat.append(executable).append("\" /service");
    for (const std::string &argument : arguments)
        resultat.append(" ").append(CiteArgument(argument));
    ligne = std::move(resultat);
    return TRefusLigneCommande::Aucun;
}

std::vector<std::string> DecoupeLigneCommande(std::string_view ligne)
{
    std::vector<std::string> arguments;
    size_t i = 0;
    // The program's name: no escapes, only quotes.
    {
        std::string nom;
        bool cite = false;
        for (; i < ligne.size(); ++i) {
            const char c = ligne[i];
            if (c == '"') {
                cite = !cite;
                continue;
            }
            if (!cite && Blanc(c))
                break;
            nom += c;
        }
        arguments.push_back(std::move(nom));
    }
    for (;;) {
        while (i < ligne.size() && Blanc(ligne[i]))
            ++i;
        if (i >= ligne.size())
            break;
        std::string argument;
        bool cite = false;
        for (; i < ligne.size(); ++i) {
            const char c = ligne[i];
            if (!cite && Blanc(c))
                break;
            if (c == '\\') {
                size_t barres = 0;
                while (i < ligne.size() && ligne[i] == '\\') {
                    ++barres;
                    ++i;
                }
                if (i < ligne.size() && ligne[i] == '"') {
                    argument.append(barres / 2, '\\');
                    if (barres % 2 == 1) {
                        argument += '"';
                        continue;
                    }
                    --i; // the quote is read as a quote below, at the next turn
                    continue;
                }
                argument.append(barres, '\\');
                --i;
                continue;
            }
            if (c == '"') {
                // Two quotes inside a quoted part give a quote (what our quoting never writes).
                if (cite && i + 1 < ligne.size() && ligne[i + 1] == '"') {
                    argument += '"';
                    ++i;
                    continue;
                }
                cite = !cite;
                continue;
            }
            argument += c;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}
