#include "env/Antislash.h"

std::string AjouteAntislash(const std::string &chemin)
{
    if (chemin.empty() || chemin.back() == '\\')
        return chemin;
    return chemin + '\\';
}
