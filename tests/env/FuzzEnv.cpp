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
    // The history keeps its first record whole and cuts the rest at a line end, where the log would or further on;
    // without any double quote, exactly where the log would.
    const size_t premier = texte.find("\r\n");
    const auto finLigne = [&texte](size_t fin) {
        return fin >= 2 && fin <= texte.size() && texte.substr(fin - 2, 2) == "\r\n";
    };
    if (const auto parties = CoupeHistorique(texte);
        parties && (premier == std::string_view::npos || parties->FinTete < premier + 2 ||
                    !finLigne(parties->FinTete) || !finLigne(parties->DebutQueue) || debut == std::string_view::npos ||
                    parties->DebutQueue < debut || parties->DebutQueue <= parties->FinTete))
        std::abort();
    if (texte.find('"') == std::string_view::npos) {
        const auto parties = CoupeHistorique(texte);
        const bool attendu =
            premier != std::string_view::npos && debut != std::string_view::npos && debut > premier + 2;
        if (parties.has_value() != attendu ||
            (parties && (parties->FinTete != premier + 2 || parties->DebutQueue != debut)))
            std::abort();
    }
    return 0;
}
