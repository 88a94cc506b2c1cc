#include "env/FichierHistorique.h"

#include "common/Textes.h"
#include "env/FichierPartage.h"

#include <windows.h>

std::string FichierHistorique;

void EcritEpisode(const TEpisodePanne &episode)
{
    try {
        if (FichierHistorique.empty())
            return;
        std::string ligne = ComposeLigneHistorique(episode);
        THandleFichier fichier;
        if (!FichierOrdinaireExiste(FichierHistorique)) {
            // CREATE_NEW: another process may have created it in between, and it must not be truncated. Held
            // until its titles and line are in, so that no other line can come before the titles.
            fichier.reset(::CreateFileA(FichierHistorique.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!fichier && OuvreFichierPartage(FichierHistorique, fichier) != 0)
            return;
        LARGE_INTEGER taille{};
        if (!::GetFileSizeEx(fichier.get(), &taille))
            return;
        if (taille.QuadPart == 0)
            ligne.insert(0, TexteAnsi(EnteteHistoriqueUtf8) + "\r\n");
        if (!EcritTout(fichier.get(), ligne))
            return;
        // Episodes are rare: the size is looked at after every line.
        if (static_cast<uint64_t>(taille.QuadPart) + ligne.size() >= TailleCoupeHistorique)
            CoupeFichierOuvert(fichier.get(), &CoupeHistorique);
    } catch (...) {
        // The history quietly goes without this episode.
    }
}
