#pragma once
// The console's command line: the server list file's path and the switches. A switch starts with "/", may stand
// before or after the path, and its letter case does not matter; the first argument that is not a switch is the
// path (one that starts with two slashes is a network path, not a switch). An argument that cannot be taken is reported
// and the default kept: it never stops the console.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t SimultanesMin = 1;
inline constexpr uint32_t SimultanesMax = 1024;
inline constexpr uint32_t PanneGeneraleMin = 10;
inline constexpr uint32_t PanneGeneraleMax = 100;
inline constexpr uint32_t PanneGeneraleDefaut = 50;
inline constexpr uint32_t TentativesMin = 1;
inline constexpr uint32_t TentativesMax = 100;
inline constexpr uint32_t FriseHeuresMin = 1;
inline constexpr uint32_t FriseHeuresMax = 168;
inline constexpr uint32_t FriseHeuresDefaut = 24;

struct TArgumentsConsole
{
    // An argument left aside, and why.
    enum class TRefus
    {
        Inconnu,           // a switch the console does not know
        SimultanesInvalide,    // "/simultanes:" without a whole number from 1 to 1024
        PanneGeneraleInvalide, // "/panne-generale:" without a whole number from 10 to 100
        TentativesInvalide,    // "/tentatives:" without a whole number from 1 to 100
        MaintenanceInvalide,   // "/maintenance:" without a path
        FriseInvalide,         // "/frise:" without a whole number of hours from 1 to 168
    };
    struct TArgumentRefuse
    {
        std::string Argument;
        TRefus Refus;
    };

    bool CheminDonne = false;
    std::string Chemin;
    // How many checked servers are asked at the same time; 1 asks them one after the other.
    uint32_t Simultanes = 1;
    // A server that accepts the connection and does not answer (1460) is restarted too.
    bool RedemarrerSiMuet = false;
    // The restarts a cycle decides wait for its end, and none starts when at least 3 and this share (in %) of the
    // monitored servers failed in it; 0 when the switch is absent.
    uint32_t PanneGenerale = 0;
    // At most this many restart attempts per error episode, with a doubling wait between them; 0: no limit.
    uint32_t Tentatives = 0;
    // Servers listed in the maintenance file are neither asked nor restarted; the path is empty for the default one.
    bool Maintenance = false;
    std::string CheminMaintenance;
    // The timeline strip's column shows this many last hours per server; 0 when the switch is absent.
    uint32_t FriseHeures = 0;
    // An icon in the notification area, where the window hides when minimized.
    bool ZoneNotification = false;
    std::vector<TArgumentRefuse> Refuses;
};

[[nodiscard]] TArgumentsConsole AnalyseArguments(const std::vector<std::string> &arguments);
