#include "env/FichierHistorique.h"

#include "common/Horloge.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/FichierPartage.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>
#include <utility>

std::string FichierHistorique;

namespace {
// Lines not written yet, oldest first, CR LF included.
std::deque<std::string> EnAttente;
// Episodes lost since the last close.
uint32_t Perdues = 0;
uint32_t Ouvertures = 0;

// At the close, the tries on a held history are this far apart.
constexpr DWORD IntervalleCloture = 50;
// A dated file never replaces another: the same second's next names end in -2, -3, ... up to this number.
constexpr unsigned NumeroDateMax = 99;

std::string Titres()
{
    return TexteAnsi(EnteteHistoriqueUtf8) + "\r\n";
}

// Opens the history, creating it when it is missing, without waiting for another process.
[[nodiscard]] uint32_t OuvreHistorique(THandleFichier &fichier) noexcept
{
    ++Ouvertures;
    if (!FichierOrdinaireExiste(FichierHistorique)) {
        // CREATE_NEW: another process may have created it in between, and it must not be truncated. Held
        // until its titles and lines are in, so that no other line can come before the titles.
        fichier.reset(::CreateFileA(FichierHistorique.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (fichier)
            return 0;
    }
    return EssaieOuvrirFichierPartage(FichierHistorique, fichier);
}

// Appends the waiting lines to the open history, in as few writes as the cut allows: each write ends with the line
// that brings the file to the cut's size, so that the cut falls where writing the lines one by one would put it.
// Lines leave the wait once they are in.
[[nodiscard]] uint32_t EcritLesLignes(HANDLE fichier)
{
    LARGE_INTEGER lue{};
    if (!::GetFileSizeEx(fichier, &lue))
        return DerniereErreurOu(ERROR_READ_FAULT);
    uint64_t taille = static_cast<uint64_t>(lue.QuadPart);
    while (!EnAttente.empty()) {
        std::string lot = taille == 0 ? Titres() : std::string();
        size_t lignes = 0;
        while (lignes < EnAttente.size()) {
            lot += EnAttente[lignes++];
            if (taille + lot.size() >= TailleCoupeHistorique)
                break;
        }
        if (!EcritTout(fichier, lot)) {
            const uint32_t erreur = DerniereErreurOu(ERROR_WRITE_FAULT);
            // Half a line would spoil the record written after it: the file ends where it did.
            (void)PlaceEtTronque(fichier, taille);
            return erreur;
        }
        EnAttente.erase(EnAttente.begin(), EnAttente.begin() + static_cast<std::ptrdiff_t>(lignes));
        taille += lot.size();
        if (taille >= TailleCoupeHistorique) {
            CoupeFichierOuvert(fichier, &CoupeHistorique);
            LARGE_INTEGER fin{};
            const LARGE_INTEGER zero{};
            if (!::SetFilePointerEx(fichier, zero, &fin, FILE_END))
                return DerniereErreurOu(ERROR_SEEK);
            taille = static_cast<uint64_t>(fin.QuadPart);
        }
    }
    return 0;
}

// Creates the dated file under the first free name: another console closing in the same second, or an earlier
// run of this one, keeps its own file whole. `chemin` is set only when the file was made.
[[nodiscard]] uint32_t CreeFichierDate(TDateHeure quand, THandleFichier &fichier, std::string &chemin)
{
    uint32_t erreur = ERROR_FILE_EXISTS;
    for (unsigned numero = 1; numero <= NumeroDateMax; ++numero) {
        std::string essai = CheminHistoriqueDate(FichierHistorique, quand, numero);
        THandleFichier cree(::CreateFileA(essai.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD derniere = ::GetLastError();
        if (cree) {
            fichier = std::move(cree);
            chemin = std::move(essai);
            return 0;
        }
        erreur = derniere != 0 ? derniere : ERROR_OPEN_FAILED;
        if (erreur != ERROR_FILE_EXISTS && erreur != ERROR_ALREADY_EXISTS)
            break;
    }
    return erreur;
}

// Writes every waiting line to the dated file, titles first, and tells how many went in.
void EcritFichierDate(TClotureHistorique &cloture)
{
    if (FichierHistorique.empty()) {
        // Emptied after the lines were queued: there is no folder to put them in.
        cloture.Erreur = ERROR_PATH_NOT_FOUND;
        return;
    }
    const std::string titres = Titres();
    THandleFichier fichier;
    cloture.Erreur = CreeFichierDate(Maintenant(), fichier, cloture.FichierDate);
    if (cloture.Erreur != 0)
        return;
    if (!EcritTout(fichier.get(), titres)) {
        cloture.Erreur = DerniereErreurOu(ERROR_WRITE_FAULT);
        return;
    }
    for (const std::string &ligne : EnAttente) {
        if (!EcritTout(fichier.get(), ligne)) {
            cloture.Erreur = DerniereErreurOu(ERROR_WRITE_FAULT);
            return;
        }
        ++cloture.LignesDatees;
    }
}
} // namespace

void AjouteEpisode(const TEpisodePanne &episode)
{
    if (FichierHistorique.empty())
        return;
    try {
        EnAttente.push_back(ComposeLigneHistorique(episode));
        if (EnAttente.size() > CapaciteHistorique) {
            // A file held for days: the oldest lines go first, as the history's own cut would have them go.
            EnAttente.pop_front();
            ++Perdues;
        }
    } catch (...) {
        // No memory left for the line: the history goes without this episode.
        ++Perdues;
    }
}

void EcritEpisode(const TEpisodePanne &episode)
{
    AjouteEpisode(episode);
    (void)EcritHistoriqueEnAttente();
}

uint32_t EcritHistoriqueEnAttente() noexcept
{
    if (EnAttente.empty())
        return 0;
    if (FichierHistorique.empty())
        return ERROR_PATH_NOT_FOUND;
    try {
        THandleFichier fichier;
        const uint32_t erreur = OuvreHistorique(fichier);
        if (erreur != 0)
            return erreur;
        return EcritLesLignes(fichier.get());
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

TClotureHistorique TermineHistorique(uint32_t delaiMaxMs) noexcept
{
    TClotureHistorique cloture;
    const DWORD debut = ::GetTickCount();
    uint32_t erreur = EcritHistoriqueEnAttente();
    // Only a file held by another program may be free a moment later; a missing folder or a full disk stays so.
    while (!EnAttente.empty() && (erreur == ERROR_SHARING_VIOLATION || erreur == ERROR_LOCK_VIOLATION)) {
        const uint32_t ecoule = EcartTicks(debut, ::GetTickCount());
        if (ecoule >= delaiMaxMs)
            break;
        ::Sleep(std::min<uint32_t>(IntervalleCloture, delaiMaxMs - ecoule));
        erreur = EcritHistoriqueEnAttente();
    }
    if (!EnAttente.empty()) {
        try {
            EcritFichierDate(cloture);
        } catch (...) {
            cloture.Erreur = ERROR_NOT_ENOUGH_MEMORY;
        }
        cloture.Perdues = static_cast<uint32_t>(EnAttente.size() - cloture.LignesDatees);
        EnAttente.clear();
    }
    cloture.Perdues += std::exchange(Perdues, 0u);
    return cloture;
}

size_t LignesHistoriqueEnAttente() noexcept
{
    return EnAttente.size();
}

uint32_t OuverturesHistorique() noexcept
{
    return Ouvertures;
}
