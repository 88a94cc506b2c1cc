#pragma once
// The service's command line as the Service Control Manager keeps it (its binary path) and as the program's C
// runtime splits it into argv again.
#include <string>
#include <string_view>
#include <vector>

// One argument quoted so that the C runtime gives it back exactly: quotes around it when it is empty or holds a
// blank, a tab or a quote; inside them, the backslashes before a quote and those at the end doubled, and each quote
// escaped. An argument that needs none of this is left as it is.
[[nodiscard]] std::string CiteArgument(std::string_view argument);

// Why a command line could not be built.
enum class TRefusLigneCommande
{
    Aucun,
    CaractereControle, // a line break or another control character: the line would not read back whole
    Guillemet,         // a quote in the program's name, which the runtime would end there
    Pourcent, // %: the manager keeps the path as an expandable string, so %NOM% would become a variable's value
};

// `"<executable>" /service <switches...> <list>`, each argument quoted where needed; the executable always quoted,
// since a blank in an unquoted path lets Windows start another program. Empty `ligne` unless Aucun; `fautif` then
// names the argument refused.
[[nodiscard]] TRefusLigneCommande ConstruitCheminBinaire(const std::string &executable,
                                                         const std::vector<std::string> &arguments, std::string &ligne,
                                                         std::string *fautif = nullptr);

// The line split as MinGW's C runtime splits it for main(): the program's name up to its closing quote or the first
// blank, then arguments separated by blanks and tabs, 2n backslashes before a quote giving n and a quote that opens
// or closes, 2n+1 giving n and a literal quote, other backslashes kept.
[[nodiscard]] std::vector<std::string> DecoupeLigneCommande(std::string_view ligne);
