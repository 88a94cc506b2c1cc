#pragma once
#include <string>
#include <string_view>

// One line of the log file, CR LF included: the date-time, the program name (empty, or a blank and the
// executable's name), a blank and the text. An empty text gives an empty line: no date, no name, no blank.
[[nodiscard]] std::string ComposeLigneLog(std::string_view dateHeure, std::string_view nomProgramme,
                                          std::string_view texte);
