#pragma once
// What the environment tests share: a temporary folder of their own, whole-file reads and writes, and the
// helper programs built beside the test.
#include "common/Possede.h"

#include <cstdint>
#include <string>

// A fresh folder under %TEMP%, removed with its files at the end.
class TDossierTemporaire
{
  public:
    TDossierTemporaire();
    ~TDossierTemporaire();
    TDossierTemporaire(const TDossierTemporaire &) = delete;
    TDossierTemporaire &operator=(const TDossierTemporaire &) = delete;
    [[nodiscard]] const std::string &Chemin() const noexcept { return Dossier; }
    [[nodiscard]] std::string Fichier(const std::string &nom) const { return Dossier + "\\" + nom; }

  private:
    std::string Dossier;
};

void EcritFichier(const std::string &chemin, const std::string &octets);
void AjouteAuFichier(const std::string &chemin, const std::string &octets);
[[nodiscard]] std::string LitFichier(const std::string &chemin);
[[nodiscard]] bool Existe(const std::string &chemin);
[[nodiscard]] uint64_t TailleFichier(const std::string &chemin);

// A named manual-reset event, unique to this process.
class TEvenement
{
  public:
    explicit TEvenement(const std::string &role);
    [[nodiscard]] const std::string &Nom() const noexcept { return NomEvenement; }
    [[nodiscard]] HANDLE get() const noexcept { return Handle.get(); }

  private:
    std::string NomEvenement;
    THandle Handle;
};

// Starts a program of the bin folder (the test's own folder) with these arguments; false if it cannot.
[[nodiscard]] bool LanceAide(const std::string &programme, const std::string &arguments, TInfoProcessus &processus);
// Waits for the program's end and gives its exit code (or a failure value after the time-out).
[[nodiscard]] DWORD AttendFin(const TInfoProcessus &processus, DWORD delaiMs);
