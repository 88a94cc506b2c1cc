#pragma once
// What the service tool's tests share: scratch folders, a service name of this process's own, a seam for the
// security calls that answers for chosen paths and records what is set, and whole-file reads.
#include "service/SecuriteObjet.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under %TEMP%, removed with everything in it at the end.
class TDossierEssai
{
  public:
    explicit TDossierEssai(const std::string &role);
    ~TDossierEssai();
    TDossierEssai(const TDossierEssai &) = delete;
    TDossierEssai &operator=(const TDossierEssai &) = delete;
    [[nodiscard]] const std::string &Chemin() const noexcept { return Dossier; }
    [[nodiscard]] std::string Fichier(const std::string &nom) const { return Dossier + "\\" + nom; }

  private:
    std::string Dossier;
};

// "VavovirudEzedivu-essai-<pid>-<role>": never the real name, never another process's.
[[nodiscard]] std::string NomServiceEssai(const std::string &role);
// The folder of the running test program, where every built program lands.
[[nodiscard]] std::string DossierBinaires();
void EcritFichier(const std::string &chemin, const std::string &octets);
[[nodiscard]] std::string LitFichier(const std::string &chemin);

// The security seam of the tests: Lit answers with the SDDL given for a path (the system's answer for the others,
// or an error when Erreurs names the path); Ecrit records the owner and DACL set, as SDDL, and sets nothing, since
// Wine keeps neither.
struct TSecuriteEssai
{
    std::map<std::string, std::string> Lues;
    std::map<std::string, DWORD> Erreurs;
    std::vector<std::pair<std::string, std::string>> Ecrites;
};
// Installs the seam's state for the functions below; they are not reentrant across tests run at once in a process.
[[nodiscard]] const TFonctionsSecurite &FonctionsSecuriteEssai(TSecuriteEssai &etat);
// The SDDL with generic rights mapped as Windows maps them on files (Wine reads GA back as it was written).
[[nodiscard]] std::string SddlFichierNormalise(const std::string &sddl);
