#pragma once
// Another process holding a file, as the tests of the log and the outage history need it: a spreadsheet showing it
// (read access, read sharing only) or another console writing to it (write access, read sharing). It is the helper
// program TientFichier.exe, found beside the test program, which lets go when asked or when its time runs out.
#include "common/Possede.h"

#include <windows.h>

#include <string>

class TTientFichier
{
  public:
    TTientFichier(const std::string &chemin, bool tableur, DWORD ms = 60000);
    ~TTientFichier() { (void)Lache(); }
    TTientFichier(const TTientFichier &) = delete;
    TTientFichier &operator=(const TTientFichier &) = delete;

    // Lets go of the file; the helper's exit code once it has (0xFFFFFFFF when it never started or did not end).
    DWORD Lache();

    // The helper holds the file.
    bool Tenu = false;

  private:
    THandle Tient, Lacher;
    TInfoProcessus Aide;
};
