#include "watch/TexteDuree.h"

std::string TexteDuree(uint32_t s)
{
    const std::string sec = std::to_string(s % 60) + "s";
    if (s < 60)
        return sec;
    const std::string min = std::to_string(s / 60 % 60) + "m";
    if (s < 3600)
        return min + sec;
    const std::string heures = std::to_string(s / 3600 % 24) + "h";
    if (s < 86400)
        return std::to_string(s / 3600) + "h" + min + sec;
    return std::to_string(s / 86400) + "j " + heures + min + sec;
}
