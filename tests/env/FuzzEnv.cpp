// Fuzzing the server list scanner, the log and history cut points, the maintenance file reader and the history's
// reading back for the strips with arbitrary bytes: no crash, and what they answer keeps its promises.
#include "common/ComparaisonAscii.h"
#include "env/AnalyseDomaines.h"
#include "env/CoupeLog.h"
#include "env/LectureHistorique.h"
#include "env/LigneHistorique.h"
#include "env/Maintenance.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

namespace {
// Line n (from 1) of a maintenance file as its reader sees it: without its LF or CR LF.
std::string_view TexteLigne(std::string_view texte, size_t n)
{
    size_t debut = 0;
    for (size_t i = 1; i < n && debut < texte.size(); ++i) {
        const size_t fin = texte.find('\n', debut);
        debut = fin == std::string_view::npos ? texte.size() : fin + 1;
    }
    std::string_view ligne = texte.substr(debut, texte.find('\n', debut) - debut);
    if (!ligne.empty() && ligne.back() == '\r')
        ligne.remove_suffix(1);
    return ligne;
}
} // namespace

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
    // The maintenance file: every entry has a name that can be written, no two names fold to the same one, every
    // line is counted once, and the rewritten content reads back whole, with the same running entries.
    const TLectureMaintenance lecture = AnalyseMaintenance(texte);
    std::set<std::string> cles;
    for (const TEntreeMaintenance &e : lecture.Entrees)
        if (!NomServeurMaintenanceValide(e.Serveur) || !cles.insert(MinusculesAscii(e.Serveur)).second ||
            LitInstantUtc(TexteInstantUtc(e.FinUtc)) != e.FinUtc)
            std::abort();
    for (size_t i = 0; i < lecture.Illisibles.size(); ++i)
        if (lecture.Illisibles[i].Numero == 0 ||
            (i > 0 && lecture.Illisibles[i].Numero <= lecture.Illisibles[i - 1].Numero))
            std::abort();
    for (const std::string &doublon : lecture.Doublons)
        if (!cles.count(MinusculesAscii(doublon)))
            std::abort();
    if (lecture.Entrees.size() + lecture.Illisibles.size() >
        static_cast<size_t>(std::count(texte.begin(), texte.end(), '\n')) + 1)
        std::abort();
    const int64_t maintenant = lecture.Entrees.empty() ? 0 : lecture.Entrees.front().FinUtc - 1;
    std::vector<TLigneMaintenanceIllisible> gardees;
    const auto reecrit = ContenuModifie(texte, "fuzz", std::nullopt, maintenant, &gardees);
    if (!reecrit)
        std::abort();
    // Unreadable lines stay, with the same fault and the same text, at the lines named.
    const TLectureMaintenance relue = AnalyseMaintenance(*reecrit);
    if (!relue.Doublons.empty() || relue.Illisibles.size() != lecture.Illisibles.size() ||
        gardees.size() != lecture.Illisibles.size())
        std::abort();
    for (size_t i = 0; i < gardees.size(); ++i)
        if (relue.Illisibles[i].Numero != gardees[i].Numero || relue.Illisibles[i].Defaut != gardees[i].Defaut ||
            gardees[i].Defaut != lecture.Illisibles[i].Defaut ||
            TexteLigne(*reecrit, gardees[i].Numero) != TexteLigne(texte, lecture.Illisibles[i].Numero))
            std::abort();
    size_t enCours = 0;
    for (const TEntreeMaintenance &e : lecture.Entrees)
        if (e.FinUtc > maintenant && !EgalSansCasseAscii(e.Serveur, "fuzz")) {
            if (enCours >= relue.Entrees.size() || relue.Entrees[enCours].Serveur != e.Serveur ||
                relue.Entrees[enCours].FinUtc != e.FinUtc)
                std::abort();
            ++enCours;
        }
    if (enCours != relue.Entrees.size())
        std::abort();
    // The history read back: every episode overlaps the span, ends after it begins and names a server; a record
    // is an episode, an unreadable line or the header, never more than the file has lines.
    static const TFormatDateLocale francais = *TFormatDateLocale::Deduit("22/11/2033 13:44:55", "22/11/2033 01:44:55");
    static const TFormatDateLocale douzeHeures =
        *TFormatDateLocale::Deduit("11/22/2033 1:44:55 PM", "11/22/2033 1:44:55 AM");
    for (const TFormatDateLocale *format : {&francais, &douzeHeures}) {
        const int64_t depuis = 3000000000000, jusqua = 5000000000000;
        const TLectureHistorique h = LitHistorique(texte, *format, depuis, jusqua);
        for (const TEpisodeLu &e : h.Episodes)
            if (e.Serveur.empty() || e.FinMs < e.DebutMs || e.FinMs < depuis || e.DebutMs > jusqua)
                std::abort();
        if (h.Episodes.size() + h.LignesIgnorees > static_cast<size_t>(std::count(texte.begin(), texte.end(), '\n')) + 1)
            std::abort();
        (void)format->Lit(texte);
    }
    return 0;
}
