#include "env/LectureHistorique.h"


#include <cmath>

namespace {
// The next record's fields from `debut`, which moves past its line break.
std::vector<std::string> ChampsEnregistrement(std::string_view texte, size_t &debut)
{
    std::vector<std::string> champs(1);
    bool entreGuillemets = false;
    bool debutChamp = true;
    size_t i = debut;
    for (; i < texte.size(); ++i) {
        const char c = texte[i];
        if (entreGuillemets) {
            if (c == '"') {
                if (i + 1 < texte.size() && texte[i + 1] == '"') {
                    champs.back() += '"';
                    ++i;
                } else {
                    entreGuillemets = false;
                }
            } else {
                champs.back() += c;
            }
            continue;
        }
        if (c == '"' && debutChamp) {
            entreGuillemets = true;
            debutChamp = false;
        } else if (c == '\n' || (c == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n')) {
            i += c == '\r' ? 2 : 1;
            break;
        } else if (c == ';') {
            champs.emplace_back();
            debutChamp = true;
        } else {
            champs.back() += c;
            debutChamp = false;
        }
    }
    debut = i;
    return champs;
}

bool LitEntier(const std::string &texte, int64_t &valeur) noexcept
{
    if (texte.empty() || texte.size() > 11)
        return false;
    size_t i = texte[0] == '-' ? 1 : 0;
    if (i == texte.size())
        return false;
    int64_t v = 0;
    for (; i < texte.size(); ++i) {
        if (texte[i] < '0' || texte[i] > '9')
            return false;
        v = v * 10 + (texte[i] - '0');
    }
    valeur = texte[0] == '-' ? -v : v;
    return true;
}
} // namespace

int64_t MillisecondesLocales(TDateHeure d) noexcept
{
    return std::llround(d * 86400000.0);
}

TLectureHistorique LitHistorique(std::string_view contenu, const TFormatDateLocale &format, int64_t depuisMs,
                                 int64_t jusquaMs)
{
    TLectureHistorique lecture;
    size_t position = 0;
    bool premier = true;
    while (position < contenu.size()) {
        const std::vector<std::string> champs = ChampsEnregistrement(contenu, position);
        const bool entete = premier && champs[0] == "Serveur";
        premier = false;
        if (entete || (champs.size() == 1 && champs[0].empty()))
            continue;
        int64_t duree = 0, code = 0;
        const std::optional<TDateHeure> debut = champs.size() >= 5 ? format.Lit(champs[1]) : std::nullopt;
        const std::optional<TDateHeure> fin =
            champs.size() >= 5 && !champs[2].empty() ? format.Lit(champs[2]) : std::nullopt;
        if (!debut || champs[0].empty() || (!champs[2].empty() && !fin) || !LitEntier(champs[3], duree) ||
            duree < 0 || !LitEntier(champs[4], code)) {
            ++lecture.LignesIgnorees;
            continue;
        }
        TEpisodeLu e;
        e.DebutMs = MillisecondesLocales(*debut);
        e.FinMs = fin ? MillisecondesLocales(*fin) : e.DebutMs + duree * 1000;
        if (e.FinMs < e.DebutMs) {
            ++lecture.LignesIgnorees;
            continue;
        }
        if (e.FinMs < depuisMs || e.DebutMs > jusquaMs)
            continue;
        e.Serveur = champs[0];
        e.Code = static_cast<int32_t>(code);
        lecture.Episodes.push_back(std::move(e));
    }
    return lecture;
}
