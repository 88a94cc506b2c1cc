#pragma once
// The Windows event log: the start and end of the monitoring and every journal line of the watch cycle also go
// to the Application log under the source VavovirudEzedivu, one event per line, the line as its only string.
// A worker thread makes the calls, so that an event log that hangs never holds up the console.
#include "env/GenreEvenement.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char NomSourceEvenements[] = "VavovirudEzedivu";
// Beyond this many lines waiting for the worker, new lines are dropped.
inline constexpr size_t CapaciteEvenements = 4096;

// Registers the source under HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application, with this executable
// as its message file, when it is missing or names another file. Shows nothing: 0, or the registry's error
// (access denied for a user who may not write there), which the caller may ignore.
uint32_t EnregistreSourceEvenements() noexcept;

// Queues one line (ANSI) for the event log and returns at once. Never fails visibly.
void SignaleEvenement(TGenreEvenement genre, const std::string &ligne) noexcept;

// Lets the lines queued so far reach the event log, then closes the source; waits at most delaiMaxMs.
// 0, or 1460 when time ran out (the worker is left to the process's end). The caller may ignore it.
uint32_t TermineEvenements(uint32_t delaiMaxMs) noexcept;

// Lines dropped since the start because too many were waiting for the event log (see CapaciteEvenements).
[[nodiscard]] uint32_t EvenementsPerdus() noexcept;

// Visible for tests: the registration for any source name, with this executable as its message file.
uint32_t EnregistreSource(const std::string &nomSource) noexcept;

// Test seam: the event log calls the worker makes. Under Wine they are stubs that store nothing; nullptr puts the
// real functions back. Set it while no line is on its way (after TermineEvenements).
struct TFonctionsEvenements
{
    HANDLE(WINAPI *Enregistre)(LPCSTR serveur, LPCSTR source);
    BOOL(WINAPI *Rapporte)
    (HANDLE source, WORD type, WORD categorie, DWORD id, PSID utilisateur, WORD nombreTextes, DWORD tailleDonnees,
     LPCSTR *textes, LPVOID donnees);
    BOOL(WINAPI *Desenregistre)(HANDLE source);
};
void RemplaceFonctionsEvenements(const TFonctionsEvenements *fonctions) noexcept;
