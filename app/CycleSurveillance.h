#pragma once
#include <string>

// A watch cycle is running: a tick or a start message that arrives meanwhile is dropped.
extern bool CycleEnCours;

// A journal line of the cycle: the server's name, four blanks, "[", the date-time text, then the rest.
[[nodiscard]] std::string LigneJournalCycle(const std::string &serveur, const std::string &dateHeure,
                                            const std::string &suite);
