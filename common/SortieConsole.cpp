#include "common/SortieConsole.h"

#include <windows.h>

#include <exception>

void EcritSortie(const std::string &ansi) noexcept
{
    const HANDLE sortie = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (sortie == nullptr || sortie == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(sortie, &mode)) {
        const int n = static_cast<int>(ansi.size());
        const int large = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, nullptr, 0);
        if (large > 0) {
            try {
                std::wstring w(static_cast<size_t>(large), L'\0');
                ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, w.data(), large);
                DWORD ecrits = 0;
                ::WriteConsoleW(sortie, w.data(), static_cast<DWORD>(w.size()), &ecrits, nullptr);
            } catch (const std::exception &) {
                // Short of memory: nothing printed.
            }
        }
        return;
    }
    DWORD ecrits = 0;
    ::WriteFile(sortie, ansi.data(), static_cast<DWORD>(ansi.size()), &ecrits, nullptr);
}
