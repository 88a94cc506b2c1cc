#pragma once
// Small questions to Windows about this machine. None reports an error: each answers empty text (the system
// directory a fixed fallback) and the caller decides what that means. Texts are in the ANSI code page.
#include "env/Antislash.h"

#include <windows.h>

#include <string>

// The local path of a network share of serveur (nullptr: this machine); empty when Windows does not give it.
std::string CheminPartage(const std::string &nomPartage, const wchar_t *serveur = nullptr);
// The computer's NetBIOS name, in the case Windows stores it; empty on failure.
std::string NomOrdinateur();
// This program's executable, full path; empty on failure.
std::string CheminProgramme();
// The system directory without a trailing backslash, cached once found; "C:\Windows\System32" while Windows
// cannot answer. Safe to call from several threads at once.
std::string DossierSysteme();
// A registry value read as text, whatever its type (variables of an expandable string stay unexpanded).
// False and empty text when the key or the value cannot be read.
bool LitChaineRegistre(HKEY racine, const std::string &sousCle, const std::string &nomValeur, std::string &texte);

// Test seams: nullptr puts the real functions back.
using TNetShareGetInfo = DWORD(WINAPI *)(LPWSTR serveur, LPWSTR nom, DWORD niveau, LPBYTE *tampon);
using TNetApiBufferFree = DWORD(WINAPI *)(LPVOID tampon);
using TGetSystemDirectoryA = UINT(WINAPI *)(LPSTR tampon, UINT taille);
void RemplaceApiPartages(TNetShareGetInfo litPartage, TNetApiBufferFree libereTampon) noexcept;
void RemplaceGetSystemDirectory(TGetSystemDirectoryA fonction) noexcept;
// Empties the system directory's cache, so that the next call asks again.
void OublieDossierSysteme() noexcept;
