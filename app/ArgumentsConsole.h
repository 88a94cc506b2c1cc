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

struct TArgumentsConsole
{
    // An argument left aside, and why.
    enum class TRefus
    {
        Inconnu,           // a switch the console does not know
        SimultanesInvalide // "/simultanes:" without a whole number from 1 to 1024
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
    std::vector<TArgumentRefuse> Refuses;
};

[[nodiscard]] TArgumentsConsole AnalyseArguments(const std::vector<std::string> &arguments);
