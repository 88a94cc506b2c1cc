#pragma once
// The outage history: one line per error episode in a semicolon-separated file that a spreadsheet opens, shared
// with other processes as the log file is. A spreadsheet keeps the file it shows from being written: the history
// never waits for it on the window thread, it keeps the lines it could not write, in order, and writes them later.
// Called from the window thread only.
#include "env/LigneHistorique.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Full path of the history file; empty: nothing is written. Set once by the start-up.
extern std::string FichierHistorique;

// Beyond this many lines waiting for the file, each new one pushes out the oldest waiting line.
inline constexpr size_t CapaciteHistorique = 10000;

// Puts the episode's line after those still waiting, to be written by the next EcritHistoriqueEnAttente: a caller
// that ends many episodes at once opens the file once for all of them. Never fails visibly; nothing happens while
// FichierHistorique is empty.
void AjouteEpisode(const TEpisodePanne &episode);
// The same, then one try, without waiting, to write every waiting line.
void EcritEpisode(const TEpisodePanne &episode);

// Tries once, without waiting, to open the history and append every waiting line in order: the column titles
// first when the file is new or empty, the oldest lines cut away whenever it reaches 5242880 bytes. Returns at
// once when no line is waiting. 0 when none is left waiting, else the error that kept the rest (32 while another
// program holds the file); the caller may ignore it and try again later.
uint32_t EcritHistoriqueEnAttente() noexcept;

// What the close did with the lines that could not go into the history.
struct TClotureHistorique
{
    uint32_t LignesDatees = 0; // lines written to the dated file
    std::string FichierDate;   // its full path; empty when none was made (no line left, or it could not be created)
    uint32_t Erreur = 0;       // 0, or why the dated file could not take them all (the others are lost)
    uint32_t Perdues = 0;      // episodes lost since the last close: pushed out of a full wait, or not dated
};

// At the close: tries again, 50 ms apart, for at most delaiMaxMs while another program holds the history, then
// writes the lines still waiting to a new file beside it, column titles first, named after the local date and time
// of Maintenant() (see CheminHistoriqueDate). No line is left waiting, and the count of lost episodes starts again.
[[nodiscard]] TClotureHistorique TermineHistorique(uint32_t delaiMaxMs) noexcept;

// Lines waiting for the history file.
[[nodiscard]] size_t LignesHistoriqueEnAttente() noexcept;
// How many times the history file was opened, or tried, since the start: what its writers cost, for tests.
[[nodiscard]] uint32_t OuverturesHistorique() noexcept;
