#pragma once
#include <string>
#include <string_view>
#include <vector>

// Appends to liste, in file order, the server names of the server list's text: each line that begins, after
// tabs and spaces, with the opening <Server Name=" (any case of its letters) gives the text up to the next
// double quote. The text ends at its first NUL; lines end at CR, LF or CR LF. Not an XML parser on purpose.
void ExtraitServeurs(std::string_view texte, std::vector<std::string> &liste);
