#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the server list file into liste (emptied first, left empty on failure). 0 when the file was read, even
// without any server line; otherwise the system's error code of the failed open or read. The file is shared
// with readers only, so a file that someone holds open for writing gives 32.
[[nodiscard]] uint32_t LitDomaines(const std::string &chemin, std::vector<std::string> &liste);
