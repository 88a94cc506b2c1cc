#pragma once
// What the recovery tests share: helper programs beside the test, processes they start, and test services.
#include "common/Possede.h"

#include <cstdint>
#include <string>
#include <vector>

// The folder of the running test program, where every built program lands.
[[nodiscard]] std::string DossierBinaires();
// A folder of its own for one test, under the temporary folder; emptied first.
[[nodiscard]] std::string DossierTest(const std::string &nom);
// Copies a built program (e.g. "Dormeur.exe") to `destination`; false on failure.
[[nodiscard]] bool CopieProgramme(const std::string &programme, const std::string &destination);

// Starts `ligne` and returns the process (Pid 0 on failure).
[[nodiscard]] TInfoProcessus Lance(const std::string &ligne, const std::string &dossier = {});
// True when the process ended within `delaiMs`; its exit code in `code`.
[[nodiscard]] bool AttendFin(const TInfoProcessus &p, uint32_t delaiMs, DWORD &code);
[[nodiscard]] bool EnVie(const TInfoProcessus &p);
// Running processes with that executable name.
[[nodiscard]] std::vector<DWORD> PidsDe(const std::string &nomExe);
// Ends every process with that executable name and waits for them to be gone.
void TermineTous(const std::string &nomExe);

// Test services, all built from Rezizaz.exe.
struct TParametresService
{
    std::string Adresse;
    uint32_t Port = 5010;
    uint32_t IgnoreArret = 0;
    uint32_t ResteApresArret = 0;
    std::string DateService = "02/03/2026 04:05:06";
    uint32_t MuetUneFois = 0; // 1: the next start never answers
};
// Runs `<exe> /install /silent [/nom nom]` and waits for it; its exit code.
[[nodiscard]] DWORD InstalleService(const std::string &exe, const std::string &nom);
[[nodiscard]] bool EcritParametres(const std::string &nom, const TParametresService &p);
[[nodiscard]] bool ServiceExiste(const std::string &nom);
// Current state from the manager's own record (0 when it cannot be read) and the service's process id.
[[nodiscard]] DWORD EtatService(const std::string &nom, DWORD *pid = nullptr);
[[nodiscard]] bool AttendEtat(const std::string &nom, DWORD etat, uint32_t delaiMs);
[[nodiscard]] std::string CheminBinaireService(const std::string &nom);
// A text value of the service's parameters (the installer notes "LigneInstallation", "RepertoireInstallation").
[[nodiscard]] std::string LitParametre(const std::string &nom, const char *valeur);
// Leaves no service `nom` and no process `nomExe`: clears the test switches, stops, deletes, ends processes.
void RetireService(const std::string &nom, const std::string &nomExe);
// Asks the service at adresse:port for its information; the key-line text of the reply, empty on any failure.
[[nodiscard]] std::string DemandeInfoBrute(const std::string &adresse, uint16_t port);
// True when the service there answers with the D line of `p`.
[[nodiscard]] bool Repond(const std::string &adresse, uint16_t port, const TParametresService &p = {});
