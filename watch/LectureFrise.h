#pragma once
// The outage history read for the timeline strips at start-up, away from the window thread: a history on a slow share
// or held by a spreadsheet never holds the window, whose strips simply stay grey for the time it does not tell.
#include "env/LectureHistorique.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Starts the read of the history at `chemin`: the episodes overlapping [depuisMs, jusquaMs] are posted to `fenetre`
// as `message` with a TLectureHistorique * in lParam, which the window deletes. A file missing, held or unreadable
// posts nothing. 0, or the error that kept the thread from starting.
[[nodiscard]] uint32_t LanceLectureFrise(const std::string &chemin, const TFormatDateLocale &format, int64_t depuisMs,
                                         int64_t jusquaMs, HWND fenetre, UINT message) noexcept;

// The file's bytes, read once, others writing it meanwhile; 0 or the system's error (32 when it is held).
[[nodiscard]] uint32_t LitHistoriqueEntier(const std::string &chemin, std::string &contenu) noexcept;
