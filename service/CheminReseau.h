#pragma once
// Whether a path leads to another computer, and what a path given on the command line means to the service, which
// runs in no one's logon session: it sees neither the drive letters mapped there nor a relative path's folder.
#include <windows.h>

#include <cstdint>
#include <string>

// Test seam: GetDriveTypeA (nullptr: the system's). Wine maps no network drive, so a mapped letter is only seen
// through it.
using TGenreLecteur = UINT(WINAPI *)(LPCSTR racine);
void RemplaceGenreLecteur(TGenreLecteur genre) noexcept;

// \\serveur\..., \\?\UNC\..., //serveur/..., or a drive letter that is a network drive.
[[nodiscard]] bool CheminReseau(const std::string &chemin);
// A drive letter that is a network drive (mapped in this session): the service cannot see it.
[[nodiscard]] bool LecteurReseau(const std::string &chemin);
// The absolute form of a path (GetFullPathNameA). 0 or the system's error code.
[[nodiscard]] uint32_t CheminAbsolu(const std::string &chemin, std::string &absolu) noexcept;
