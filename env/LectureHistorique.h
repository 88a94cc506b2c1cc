#pragma once
// The outage history read back: the episodes of a span of time, for the servers' timeline strips.
#include "common/FormatDateLocale.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An episode as the strips need it: times in milliseconds of the local clock (TDateHeure × 86 400 000).
struct TEpisodeLu
{
    std::string Serveur;
    int64_t DebutMs = 0;
    int64_t FinMs = 0;
    int32_t Code = 0;
};

struct TLectureHistorique
{
    std::vector<TEpisodeLu> Episodes; // in file order
    uint32_t LignesIgnorees = 0;      // records that did not read as an episode (the header line aside)
};

// The episodes of the history's text that overlap [depuisMs, jusquaMs]. A record is read as a spreadsheet does
// (quoted fields may hold semicolons and line breaks); its start must read in the format, its end too when it has one;
// an episode still open at the close (no end) lasts its duration.
[[nodiscard]] TLectureHistorique LitHistorique(std::string_view contenu, const TFormatDateLocale &format,
                                               int64_t depuisMs, int64_t jusquaMs);

// A local date-time in the strips' milliseconds.
[[nodiscard]] int64_t MillisecondesLocales(TDateHeure d) noexcept;
