#pragma once
#include <string>

// The path with one trailing backslash; empty text, or a path that already ends with one, comes back unchanged.
[[nodiscard]] std::string AjouteAntislash(const std::string &chemin);
