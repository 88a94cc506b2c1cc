#pragma once
// The outage history: one line per error episode in a semicolon-separated file that a spreadsheet opens, shared
// with other processes as the log file is.
#include "env/LigneHistorique.h"

#include <string>

// Full path of the history file; empty: nothing is written. Set once by the start-up.
extern std::string FichierHistorique;

// Appends the episode's line, after the column titles when the file is new or empty, then cuts away the oldest
// lines once the file has reached 5242880 bytes. Never fails visibly: a line that cannot be written is lost.
void EcritEpisode(const TEpisodePanne &episode);
