#pragma once
// Helpers of the tests that run the real program as a separate process.
#include "common/Possede.h"

// The program's main window, found by its process: other tests may have console windows of their own.
[[nodiscard]] HWND FenetreDe(DWORD pid);

// Ends the program if a failed expectation left it running.
struct TGardeProcessus
{
    const TInfoProcessus &P;
    ~TGardeProcessus();
};
