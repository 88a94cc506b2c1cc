/*
 * Reads a small file into a string and replaces one through a temporary neighbour, both reporting
 * Windows error codes. The reader empties its output first, so a failure leaves no partial content
 * behind.
 */
#include "watch/FichierEntier.h"

#include "common/Possede.h"

uint32_t LitFichierEntier(const std::string &chemin, std::string &contenu)
{
    contenu.clear();
    THandleFichier f(::CreateFileA(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f)
        return ::GetLastError();
    LARGE_INTEGER taille{};
    if (!::GetFileSizeEx(f.get(), &taille))
        return ::GetLastError();
    // This bound also keeps the later cast of the remaining size to DWORD exact.
    if (taille.QuadPart > 64 * 1024 * 1024)
        return ERROR_FILE_TOO_LARGE;
    try {
        contenu.resize(static_cast<size_t>(taille.QuadPart));
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    size_t lu = 0;
    while (lu < contenu.size()) {
        DWORD n = 0;
        if (!::ReadFile(f.get(), contenu.data() + lu, static_cast<DWORD>(contenu.size() - lu), &n, nullptr)) {
            const DWORD err = ::GetLastError();
            contenu.clear();
            return err;
        }
        // The file ended before the size first measured; the final resize drops the unread tail.
        if (n == 0)
            break;
        lu += n;
    }
    contenu.resize(lu);
    return 0;
}

uint32_t RemplaceFichier(const std::string &chemin, const std::string &contenu)
{
    // One fixed name per target: CREATE_ALWAYS overwrites a leftover, and a second writer fails to
    // open it while this one does.
    const std::string temporaire = chemin + ".tmp";
    {
        THandleFichier f(::CreateFileA(temporaire.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            return ::GetLastError();
        size_t ecrit = 0;
        while (ecrit < contenu.size()) {
            DWORD n = 0;
            if (!::WriteFile(f.get(), contenu.data() + ecrit, static_cast<DWORD>(contenu.size() - ecrit), &n,
                             nullptr) ||
                n == 0) {
                // Saved before the close and the delete, which can change the last error. A write
                // of zero bytes may leave no error, hence the fallback code.
                const DWORD err = ::GetLastError();
                // Opened without sharing, the file cannot be deleted until its handle is closed.
                f.reset();
                ::DeleteFileA(temporaire.c_str());
                return err != 0 ? err : ERROR_WRITE_FAULT;
            }
            ecrit += n;
        }
        // The content must reach the disk before the rename makes it the real file.
        if (!::FlushFileBuffers(f.get())) {
            const DWORD err = ::GetLastError();
            f.reset();
            ::DeleteFileA(temporaire.c_str());
            return err;
        }
    }
    if (!::MoveFileExA(temporaire.c_str(), chemin.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = ::GetLastError();
        ::DeleteFileA(temporaire.c_str());
        return err;
    }
    return 0;
}
