// Puts a server under maintenance for some minutes, or ends its maintenance, for the deploy scripts: the console
// skips the servers listed in the maintenance file. Usage: MaintenanceServeur <serveur> <minutes> [fichier], minutes
// from 1 to 10080 (a week), 0 to end it now; the file defaults to the one beside the log file. Prints one line, then
// one per line of the file that could not be read and was kept as it stands.
// Exit code: 0 done, 1 bad arguments, 2 the file could not be changed (another tool kept the lock for 10 s, or the
// system refused: its reason is printed).
#include "common/SortieConsole.h"
#include "common/Textes.h"
#include "env/FichierMaintenance.h"
#include "env/Maintenance.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int Fait = 0;
constexpr int ArgumentsInvalides = 1;
constexpr int FichierNonModifie = 2;
constexpr unsigned MinutesMax = 10080;
// Another tool changing the file, or the console reading it, is waited for this long.
constexpr uint32_t DelaiModification = 10000;

void Ecrit(const std::string &ansi)
{
    EcritSortie(ansi);
}

// Decimal digits only, 0 to MinutesMax; none otherwise.
std::optional<unsigned> LitMinutes(std::string_view texte)
{
    if (texte.empty())
        return std::nullopt;
    unsigned minutes = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Stops growing past the bound, so that no count of digits overflows.
        minutes = std::min(minutes * 10 + static_cast<unsigned>(c - '0'), MinutesMax + 1);
    }
    if (minutes > MinutesMax)
        return std::nullopt;
    return minutes;
}
} // namespace

int main(int argc, char **argv)
{
    const std::optional<unsigned> minutes = argc == 3 || argc == 4 ? LitMinutes(argv[2]) : std::nullopt;
    if (!minutes || !NomServeurMaintenanceValide(argv[1])) {
        Ecrit(TexteAnsi("Usage : MaintenanceServeur <serveur> <minutes de 1 à 10080, 0 pour finir la maintenance> "
                        "[fichier]\r\n"));
        return ArgumentsInvalides;
    }
    const std::string serveur = argv[1];
    const std::string chemin = argc == 4 ? std::string(argv[3]) : CheminMaintenanceParDefaut();
    if (chemin.empty()) {
        Ecrit(TexteAnsi("Dossier personnel inconnu : indiquez le fichier de maintenance en troisième argument\r\n"));
        return FichierNonModifie;
    }
    std::optional<int64_t> fin;
    if (*minutes > 0)
        fin = MaintenantUtc() + static_cast<int64_t>(*minutes) * 60;
    std::vector<TLigneMaintenanceIllisible> gardees;
    const uint32_t erreur = ModifieFichierMaintenance(chemin, serveur, fin, DelaiModification, &gardees);
    if (erreur != 0) {
        std::string texte = TexteErreurSysteme(erreur);
        if (texte.empty())
            texte = "Erreur " + std::to_string(erreur);
        Ecrit(TexteAnsi("Impossible de modifier le fichier ") + chemin + " : " + texte + " (code " +
              std::to_string(erreur) + ")\r\n");
        return FichierNonModifie;
    }
    if (fin)
        Ecrit(serveur + TexteAnsi(" en maintenance jusqu'au ") + TexteInstantUtc(*fin) + " (fichier " + chemin +
              ")\r\n");
    else
        Ecrit(TexteAnsi("Fin de maintenance de ") + serveur + " (fichier " + chemin + ")\r\n");
    // Whoever wrote them by hand is told where to mend them; the console ignores them meanwhile.
    for (const TLigneMaintenanceIllisible &ligne : gardees)
        Ecrit(TexteAnsi("Ligne ") + std::to_string(ligne.Numero) + TexteAnsi(" illisible gardée telle quelle : ") +
              TexteAnsi(TexteDefautLigneMaintenance(ligne.Defaut)) + "\r\n");
    return Fait;
}
