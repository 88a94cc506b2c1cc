#include "env/LigneLog.h"

std::string ComposeLigneLog(std::string_view dateHeure, std::string_view nomProgramme, std::string_view texte)
{
    std::string ligne;
    if (!texte.empty()) {
        ligne.reserve(dateHeure.size() + nomProgramme.size() + texte.size() + 3);
        ligne.append(dateHeure).append(nomProgramme).append(1, ' ').append(texte);
    }
    ligne.append("\r\n");
    return ligne;
}
