#pragma once
// The GUI application: common controls, its title and the message loop.
#include <cstdint>
#include <string>

class TUiApplication
{
  public:
    // Loads the list view, status bar and standard control classes; 0 or the Windows error code.
    [[nodiscard]] uint32_t Initialise() noexcept;
    // Dispatches messages until WM_QUIT; returns its exit code.
    int Execute() noexcept;

    std::string Titre;
};
