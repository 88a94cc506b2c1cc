#pragma once
// Helpers of the tests that run the real program as a separate process.
#include "common/Possede.h"

#include <string>

// The program's main window, found by its process: other tests may have console windows of their own.
[[nodiscard]] HWND FenetreDe(DWORD pid);

// Starts the real program on the server list file, in the given folder, with further arguments if any.
[[nodiscard]] TInfoProcessus LanceConsole(const std::string &domaines, const std::string &dossier,
                                          const std::string &autres = {});

// Ends the program if a failed expectation left it running.
struct TGardeProcessus
{
    const TInfoProcessus &P;
    ~TGardeProcessus();
};
