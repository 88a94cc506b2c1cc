#pragma once
// An ordinary account's password: asked once, held only in memory and wiped from it when it goes. Never on the
// command line, in a file or in a log.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The password's bytes in the ANSI code page (what the service manager's A calls take), overwritten when it goes.
class TMotDePasse
{
  public:
    TMotDePasse() = default;
    ~TMotDePasse() { Efface(); }
    TMotDePasse(const TMotDePasse &) = delete;
    TMotDePasse &operator=(const TMotDePasse &) = delete;
    // The password and its NUL; "" when there is none.
    [[nodiscard]] const char *Texte() const noexcept { return Octets.empty() ? "" : Octets.data(); }
    [[nodiscard]] bool Vide() const noexcept { return Octets.size() <= 1; }
    // Copies the bytes (the caller wipes its own); false when memory runs short.
    [[nodiscard]] bool Prend(const char *octets, size_t taille) noexcept;
    void Efface() noexcept;

  private:
    // A vector rather than a string: a short string keeps its bytes inside the object, where a move or a swap
    // copies them and leaves them behind.
    std::vector<char> Octets;
};

// Reads one line from `entree`: from a console with echo off, the prompt shown on the console (`invite`, ANSI);
// from a pipe or a file (scripts and tests) as bytes up to the line's end, with no prompt. Whatever is read is
// wiped from the buffers it went through. 0; 38 at the end of the input before any line; 1113 when a character
// typed has no place in the ANSI code page; or the system's error code.
[[nodiscard]] uint32_t LitMotDePasse(HANDLE entree, const std::string &invite, TMotDePasse &motDePasse) noexcept;
