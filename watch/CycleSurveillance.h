#pragma once
#include <cstdint>
#include <string>

// A server's time to answer once asked, and its time to accept the connection (and, when the servers are asked
// several at once, the name service's time to resolve its name).
inline constexpr uint32_t DelaiReponseMs = 15000;
inline constexpr uint32_t DelaiConnexionMs = 10000;

// A watch cycle is running: a tick or a start message that arrives meanwhile is dropped.
extern bool CycleEnCours;

// The date-time of a cycle's line, read afresh for each line from the clock the monitors use, so that a line and the
// episode times agree.
[[nodiscard]] std::string HeureActuelle();
// A journal line of the cycle: the server's name, four blanks, "[", the date-time text, then the rest.
[[nodiscard]] std::string LigneJournalCycle(const std::string &serveur, const std::string &dateHeure,
                                            const std::string &suite);
