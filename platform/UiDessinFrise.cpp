#include "platform/UiDessinFrise.h"

TUiDessinFrise::~TUiDessinFrise()
{
    for (HBRUSH &p : Pinceaux)
        if (p) {
            ::DeleteObject(p);
            p = nullptr;
        }
}

uint32_t TUiDessinFrise::Cree() noexcept
{
    for (int i = 0; i < NombreCouleurs; ++i) {
        if (Pinceaux[i])
            continue;
        Pinceaux[i] = ::CreateSolidBrush(Couleurs[i]);
        if (!Pinceaux[i]) {
            const DWORD erreur = ::GetLastError();
            return erreur != 0 ? erreur : ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

int TUiDessinFrise::LargeurUtile(const RECT &cellule) noexcept
{
    const int l = cellule.right - cellule.left - 2;
    return l > 0 ? l : 0;
}

std::pair<int, int> TUiDessinFrise::Bornes(const RECT &cellule, uint32_t seau, uint32_t nbSeaux) noexcept
{
    const int64_t largeur = LargeurUtile(cellule);
    const int64_t n = nbSeaux == 0 ? 1 : nbSeaux;
    const int gauche = cellule.left + 1 + static_cast<int>(largeur * seau / n);
    const int droite = cellule.left + 1 + static_cast<int>(largeur * (static_cast<int64_t>(seau) + 1) / n);
    return {gauche, droite};
}

int TUiDessinFrise::SeauA(const RECT &cellule, int x, uint32_t nbSeaux) noexcept
{
    const int largeur = LargeurUtile(cellule);
    const int dx = x - cellule.left - 1;
    if (nbSeaux == 0 || largeur == 0 || dx < 0 || dx >= largeur)
        return -1;
    // The bucket whose bounds hold x: the inverse of Bornes.
    int seau = static_cast<int>(static_cast<int64_t>(dx) * nbSeaux / largeur);
    while (seau + 1 < static_cast<int>(nbSeaux) && Bornes(cellule, static_cast<uint32_t>(seau + 1), nbSeaux).first <= x)
        ++seau;
    while (seau > 0 && Bornes(cellule, static_cast<uint32_t>(seau), nbSeaux).first > x)
        --seau;
    return seau;
}

void TUiDessinFrise::Dessine(HDC dc, const RECT &cellule, const std::vector<uint8_t> &etats) const noexcept
{
    ::FillRect(dc, &cellule, ::GetSysColorBrush(COLOR_WINDOW));
    const uint32_t n = static_cast<uint32_t>(etats.size());
    // One rectangle per run of buckets of the same colour: a strip is mostly long runs, and each call costs.
    for (uint32_t debut = 0; debut < n;) {
        uint32_t fin = debut + 1;
        while (fin < n && etats[fin] == etats[debut])
            ++fin;
        const RECT r{Bornes(cellule, debut, n).first, cellule.top + 1, Bornes(cellule, fin - 1, n).second,
                     cellule.bottom - 1};
        const uint8_t e = etats[debut] < NombreCouleurs ? etats[debut] : 0;
        if (Pinceaux[e])
            ::FillRect(dc, &r, Pinceaux[e]);
        debut = fin;
    }
}
