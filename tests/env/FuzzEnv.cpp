// Fuzzing the server list scanner and the log and history cut points with arbitrary bytes: no crash, and what
// they answer keeps its promises.
#include "env/AnalyseDomaines.h"
#include "env/CoupeLog.h"
#include "env/LigneHistorique.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const std::string_view texte(reinterpret_cast<const char *>(donnees), taille);
    std::vector<std::string> noms;
    ExtraitServeurs(texte, noms);
    for (const std::string &nom : noms)
        if (nom.empty() || nom.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string::npos)
            std::abort();
    const size_t debut = DebutConserve(texte);
    if (debut != std::string_view::npos &&
        (debut < taille / 4 + 2 || debut > taille || texte[debut - 2] != '\r' || texte[debut - 1] != '\n' ||
         texte.substr(taille / 4, debut - 2 - taille / 4).find("\r\n") != std::string_view::npos))
        std::abort();
    // The history keeps its first line whole and cuts the rest where the log would.
    if (const auto parties = CoupeHistorique(texte);
        parties && (parties->FinTete != texte.find("\r\n") + 2 || parties->DebutQueue != debut ||
                    parties->DebutQueue <= parties->FinTete))
        std::abort();
    return 0;
}
