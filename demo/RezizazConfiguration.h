#pragma once
// The test service's settings, under HKLM\SYSTEM\CurrentControlSet\Services\<service name>\Parameters.
#include <cstdint>
#include <string>

struct TConfigurationRezizaz
{
    std::string Adresse = "127.0.0.1";      // listen address (REG_SZ)
    uint16_t Port = 5010;                   // REG_DWORD
    std::string DateService = "15/11/2026"; // the "D" line (REG_SZ)
    bool IgnoreArret = false;               // REG_DWORD 1: the stop request is ignored, the service stays running
    bool ResteApresArret = false;           // REG_DWORD 1: reports stopped but its process stays
};

// Missing values keep their defaults.
[[nodiscard]] TConfigurationRezizaz LitConfigurationRezizaz(const std::string &nomService);

// The one-time switch MuetUneFois (REG_DWORD 1): the next start accepts connections and never answers, like a
// hung service. Read at the start and cleared at once, so that the start after it answers again. True when it
// was set.
[[nodiscard]] bool PrendMuetUneFois(const std::string &nomService);

// The registry path of the service's parameters, below HKEY_LOCAL_MACHINE.
[[nodiscard]] std::string CleParametresRezizaz(const std::string &nomService);
