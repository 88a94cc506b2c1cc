#pragma once
// What the console programs print: ANSI texts, shown through UTF-16 in a real console, written as they are to a pipe
// or a file.
#include <string>

void EcritSortie(const std::string &ansi) noexcept;
