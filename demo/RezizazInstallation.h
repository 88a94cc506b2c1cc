#pragma once
// Installing and removing the test service.
#include <cstdint>
#include <string>

// Installs the service `nomService` (demand start) pointing at this executable, quoted, with "/nom <name>" when
// the name is not the default one. 0, or the OS error (1073 when it already exists).
[[nodiscard]] uint32_t InstalleRezizaz(const std::string &nomService);
// Stops (when running) and deletes the service. 0, or the OS error.
[[nodiscard]] uint32_t DesinstalleRezizaz(const std::string &nomService);
