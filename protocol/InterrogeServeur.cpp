// Asks one server's service for its information once and prints what it answered, for an administrator checking a
// server by hand. Usage: InterrogeServeur <server name or IPv4 address>. Exit code: the result code (0 = success).
#include "common/CodesResultat.h"
#include "common/SortieConsole.h"
#include "common/Textes.h"
#include "platform/ClientSocketWinsock.h"
#include "protocol/GetInfoServeur.h"

#include <windows.h>

#include <string>

namespace {
constexpr uint32_t DelaiReponse = 15000;
constexpr uint32_t DelaiConnexion = 10000;

void Ecrit(const std::string &ansi)
{
    EcritSortie(ansi);
}

void Ligne(const char *nom, const std::string &valeur)
{
    Ecrit(std::string(nom) + " : " + valeur + "\r\n");
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        Ecrit(TexteAnsi("Usage : InterrogeServeur <serveur>\r\n"));
        return static_cast<int>(Code::ParametreInvalide);
    }
    const TUsageWinsock winsock;
    TGetInfoServeur info(0);
    const uint32_t resultat = info.DemandeInfo(argv[1], DelaiReponse, DelaiConnexion);
    std::string texte = TexteErreurSysteme(resultat);
    if (texte.empty())
        texte = "Erreur " + std::to_string(resultat);
    Ecrit(TexteAnsi("Résultat : ") + std::to_string(resultat) + " (" + texte + ")\r\n");
    Ligne("TexteW", info.TexteW);
    Ligne("TexteV", info.TexteV);
    Ligne("TextePetitV", info.TextePetitV);
    Ligne("NombreW1", std::to_string(info.NombreW1));
    Ligne("NombreW2", std::to_string(info.NombreW2));
    Ligne("NombreW3", std::to_string(info.NombreW3));
    Ligne("NombreV1", std::to_string(info.NombreV1));
    Ligne("NombreV2", std::to_string(info.NombreV2));
    Ligne("NombrePetitV", std::to_string(info.NombrePetitV));
    Ligne("TexteL", info.TexteL);
    Ligne("TexteR", info.TexteR);
    Ligne("TexteI", info.TexteI);
    Ligne("Drapeau6", info.Drapeau6 ? "1" : "0");
    Ligne("DateService", info.DateService);
    return static_cast<int>(resultat);
}
