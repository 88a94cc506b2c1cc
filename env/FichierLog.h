#pragma once
// The log file: every journal line also goes, dated, to a plain ANSI text file shared with other processes.
#include "common/Possede.h"

#include <cstdint>
#include <span>
#include <string>

// Full path of the log file; empty: nothing is logged. Set once by the start-up.
extern std::string FichierLog;
// Empty, or a blank and this program's file name once this run has had to create the log file.
extern std::string NomProgramme;
// Lines written since the last size check; the first line of a run checks the size.
extern uint32_t CompteurEcritures;

// Appends one line to the log file. Never fails visibly: a line that cannot be written is lost.
void EcritLog(const std::string &texte);
// Appends the lines in one hold of the log file, so that a burst of thousands costs one open: the same bytes,
// line count and size checks as EcritLog for each in turn. A batch that cannot get the file in time is lost.
void EcritLignesLog(std::span<const std::string> textes) noexcept;

// Steps of EcritLog, visible for tests.
// Opens the existing log file for appending, others may read it meanwhile but not write; waits up to 5000 ms
// while another process holds it. 0 or the system's error code.
[[nodiscard]] uint32_t OuvreLog(THandleFichier &fichier) noexcept;
// Cuts away about the oldest quarter of the log file once it has reached 512000 bytes.
void ReduitLog() noexcept;
