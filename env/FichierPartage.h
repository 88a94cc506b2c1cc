#pragma once
// What the log file and the outage history share: text files that several processes append to, each writer
// holding the file for one line only and letting others read it meanwhile.
#include "common/Possede.h"
#include "env/LigneHistorique.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A file, not a folder, exists at that path.
[[nodiscard]] bool FichierOrdinaireExiste(const std::string &chemin) noexcept;
// Opens the existing file for appending, others may read it meanwhile but not write; waits up to 5000 ms while
// another process holds it. 0 or the system's error code.
[[nodiscard]] uint32_t OuvreFichierPartage(const std::string &chemin, THandleFichier &fichier) noexcept;
// The same in one attempt, for a file that must never be waited for: 32 at once while another process holds it.
[[nodiscard]] uint32_t EssaieOuvrirFichierPartage(const std::string &chemin, THandleFichier &fichier) noexcept;
// The whole of a file opened for reading, from its start; ERROR_FILE_TOO_LARGE past tailleMax bytes. 0 or the
// system's error code.
[[nodiscard]] uint32_t LitFichierOuvert(HANDLE fichier, uint64_t tailleMax, std::string &contenu) noexcept;
// Ends the file at that position (from its start), which becomes the position for what is written next.
[[nodiscard]] bool PlaceEtTronque(HANDLE fichier, uint64_t position) noexcept;
// Writes every byte at the file's position: in one call unless they exceed 1 MB.
[[nodiscard]] bool EcritTout(HANDLE fichier, std::string_view octets) noexcept;

// Which parts of a file's content a cut keeps; none to leave the file as it is.
using TCoupe = std::optional<TPartiesConservees> (*)(std::string_view contenu) noexcept;
// Cuts a file opened with read and write access, whatever its size: a file too large to be read into memory is
// emptied, any other is read and keeps what `coupe` says. A cut that fails leaves the file as it was.
void CoupeFichierOuvert(HANDLE fichier, TCoupe coupe) noexcept;
