#pragma once
// The two restart procedures of the service: on this computer, and through another machine's service manager.
#include <cstdint>
#include <string>

namespace Redemarrage {
inline constexpr const char *NomService = "Zarazururaz";
inline constexpr const char *NomExe = "Rezizaz.exe";
inline constexpr const char *ArgumentsInstallation = " /install /silent";

inline constexpr uint32_t AttenteArretLocalMs = 15000;
inline constexpr uint32_t AttenteProcessusMs = 8000;
inline constexpr uint32_t AttenteInstallateurMs = 10000;
inline constexpr uint32_t ReprisesDemarrageMs = 10000;
inline constexpr uint32_t PauseMs = 500;
inline constexpr uint32_t AttenteDistantMs = 15000;
inline constexpr uint32_t PauseAvantDemarrageMs = 2000;
} // namespace Redemarrage

// The installer's command line: the path in quotes, so that a blank in it can never run another program.
[[nodiscard]] std::string LigneInstallateur(const std::string &cheminExe);

// Stop, wait for the stop, end a lingering process, reinstall when the service has gone, start with retries.
// 2 when no file exists at `cheminExe` (nothing is done then); otherwise the last start's result.
[[nodiscard]] uint32_t RedemarreServiceLocal(const std::string &cheminExe, const char *nomExe,
                                             const char *nomService) noexcept;
// Stop, wait, pause, start, wait for running, on `nomMachine` (nullptr or empty = local manager).
// With `delaiMs` 0 the start's own result is returned without waiting.
[[nodiscard]] uint32_t RedemarreServiceDistant(const char *nomService, uint32_t delaiMs,
                                               const char *nomMachine) noexcept;
