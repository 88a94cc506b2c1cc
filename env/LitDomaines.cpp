#include "env/LitDomaines.h"

#include "common/Possede.h"
#include "common/Textes.h"
#include "env/AnalyseDomaines.h"

#include <windows.h>

#include <new>

namespace {
// The whole file, as its bytes.
[[nodiscard]] uint32_t LitFichierEntier(const std::string &chemin, std::string &contenu)
{
    THandleFichier fichier(::CreateFileA(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!fichier)
        return DerniereErreurOu(ERROR_OPEN_FAILED);
    LARGE_INTEGER taille{};
    if (::GetFileSizeEx(fichier.get(), &taille) && taille.QuadPart > 0 &&
        static_cast<uint64_t>(taille.QuadPart) < contenu.max_size())
        contenu.reserve(static_cast<size_t>(taille.QuadPart));
    char bloc[65536];
    for (;;) {
        DWORD lus = 0;
        if (!::ReadFile(fichier.get(), bloc, sizeof bloc, &lus, nullptr))
            return DerniereErreurOu(ERROR_READ_FAULT);
        if (lus == 0)
            return 0;
        contenu.append(bloc, lus);
    }
}
} // namespace

uint32_t LitDomaines(const std::string &chemin, std::vector<std::string> &liste)
{
    liste.clear();
    try {
        std::string contenu;
        const uint32_t code = LitFichierEntier(chemin, contenu);
        if (code != 0)
            return code;
        ExtraitServeurs(contenu, liste);
        return 0;
    } catch (const std::bad_alloc &) {
        liste.clear();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
