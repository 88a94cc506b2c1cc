#include "app/Frise.h"

#include <algorithm>

namespace {
constexpr uint8_t Bit(TEtatFrise etat) noexcept
{
    return etat == TEtatFrise::Inconnu ? 0 : static_cast<uint8_t>(1u << (static_cast<unsigned>(etat) - 1));
}

// Not a state: the failure bit was set by the outage history.
constexpr uint8_t BitHistorique = 0x80;

// The strongest state among the bits.
TEtatFrise PlusFort(uint8_t drapeaux) noexcept
{
    for (const TEtatFrise e : {TEtatFrise::Redemarrage, TEtatFrise::Echec, TEtatFrise::Maintenance, TEtatFrise::Reussite})
        if ((drapeaux & Bit(e)) != 0)
            return e;
    return TEtatFrise::Inconnu;
}

void Incremente(uint8_t &compte) noexcept
{
    if (compte < 255)
        ++compte;
}

// Floor division: slots before the clock's origin keep their order.
int64_t DivisionBasse(int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

size_t Position(int64_t index) noexcept
{
    const int64_t m = index % static_cast<int64_t>(CasesFrise);
    return static_cast<size_t>(m < 0 ? m + CasesFrise : m);
}
} // namespace

TEchelleFrise::TEchelleFrise(uint32_t heures) noexcept
    : NbHeures(heures == 0 ? 1 : heures), Duree(static_cast<int64_t>(NbHeures) * 3600000 / CasesFrise)
{
}

int64_t TEchelleFrise::Case(int64_t tMs) const noexcept
{
    return DivisionBasse(tMs, Duree);
}

uint32_t TEchelleFrise::NombreSeaux(int largeurPixels) noexcept
{
    if (largeurPixels < LargeurMinSeauFrise)
        return 0;
    return std::min<uint32_t>(static_cast<uint32_t>(largeurPixels / LargeurMinSeauFrise), CasesFrise);
}

std::pair<int64_t, int64_t> TEchelleFrise::CasesDuSeau(int64_t derniere, uint32_t seau, uint32_t nbSeaux) noexcept
{
    const int64_t premiere = derniere - CasesFrise + 1;
    const int64_t n = nbSeaux == 0 ? 1 : nbSeaux;
    return {premiere + static_cast<int64_t>(seau) * CasesFrise / n,
            premiere + (static_cast<int64_t>(seau) + 1) * CasesFrise / n};
}

const TFrise::TCase *TFrise::Lit(int64_t index) const noexcept
{
    if (!Cases || index > Derniere || index <= Derniere - static_cast<int64_t>(CasesFrise))
        return nullptr;
    return &Cases[Position(index)];
}

TFrise::TCase *TFrise::Ecrit(int64_t index)
{
    if (!Cases) {
        Cases = std::make_unique<TCase[]>(CasesFrise);
        Derniere = index;
        return &Cases[Position(index)];
    }
    if (index > Derniere) {
        // The slots the ring moves over start empty: nothing was seen in them yet.
        const int64_t aVider = std::min<int64_t>(index - Derniere, CasesFrise);
        for (int64_t i = index - aVider + 1; i <= index; ++i)
            Cases[Position(i)] = TCase{};
        Derniere = index;
        const int64_t plusAncienne = Derniere - CasesFrise;
        Codes.erase(Codes.begin(), std::find_if(Codes.begin(), Codes.end(),
                                                [plusAncienne](const auto &c) { return c.first > plusAncienne; }));
    }
    if (index <= Derniere - static_cast<int64_t>(CasesFrise))
        return nullptr;
    return &Cases[Position(index)];
}

void TFrise::GardeCode(int64_t index, int32_t code)
{
    const auto ou = std::lower_bound(Codes.begin(), Codes.end(), index,
                                     [](const auto &c, int64_t i) { return c.first < i; });
    if (ou != Codes.end() && ou->first == index)
        return;
    Codes.insert(ou, {index, code});
}

bool TFrise::Note(const TEchelleFrise &echelle, int64_t tMs, TEtatFrise etat, int32_t code, bool compte)
{
    const int64_t ici = echelle.Case(tMs);
    const bool avance = !Cases || ici > Derniere;
    int64_t depuis = ici;
    if (DerniereObservation && *DerniereObservation <= tMs && tMs - *DerniereObservation <= CouvertureMaxFriseMs)
        depuis = echelle.Case(*DerniereObservation);
    DerniereObservation = tMs;
    TCase *const c = Ecrit(ici);
    if (!c)
        return false;
    bool change = avance;
    const uint8_t bit = Bit(etat);
    for (int64_t i = std::max(depuis, ici - static_cast<int64_t>(CasesFrise) + 1); i <= ici; ++i) {
        TCase &k = Cases[Position(i)];
        if ((k.Drapeaux & bit) != bit) {
            change = change || PlusFort(static_cast<uint8_t>(k.Drapeaux | bit)) != PlusFort(k.Drapeaux);
            k.Drapeaux |= bit;
            if (etat == TEtatFrise::Echec && i != ici)
                GardeCode(i, code);
        }
    }
    if (!compte)
        return change;
    switch (etat) {
    case TEtatFrise::Reussite:
        Incremente(c->Reussites);
        break;
    case TEtatFrise::Echec:
        if (c->Echecs == 0)
            GardeCode(ici, code);
        Incremente(c->Echecs);
        break;
    case TEtatFrise::Redemarrage:
        Incremente(c->Redemarrages);
        break;
    default:
        break;
    }
    return change;
}

void TFrise::MarquePanne(const TEchelleFrise &echelle, int64_t debutMs, int64_t finMs, int32_t code)
{
    if (finMs < debutMs)
        return;
    int64_t premiere = echelle.Case(debutMs);
    const int64_t fin = echelle.Case(finMs);
    if (!Cases || fin > Derniere)
        (void)Ecrit(fin);
    premiere = std::max(premiere, Derniere - static_cast<int64_t>(CasesFrise) + 1);
    const uint8_t bit = Bit(TEtatFrise::Echec) | BitHistorique;
    for (int64_t i = premiere; i <= fin; ++i) {
        TCase &k = Cases[Position(i)];
        if ((k.Drapeaux & Bit(TEtatFrise::Echec)) == 0)
            GardeCode(i, code);
        k.Drapeaux |= bit;
    }
}

TEtatFrise TFrise::EtatSeau(int64_t derniere, uint32_t seau, uint32_t nbSeaux) const noexcept
{
    const auto [debut, fin] = TEchelleFrise::CasesDuSeau(derniere, seau, nbSeaux);
    uint8_t drapeaux = 0;
    for (int64_t i = debut; i < fin; ++i)
        if (const TCase *c = Lit(i))
            drapeaux |= c->Drapeaux;
    return PlusFort(drapeaux);
}

TResumeSeau TFrise::ResumeSeau(const TEchelleFrise &echelle, int64_t derniere, uint32_t seau,
                               uint32_t nbSeaux) const
{
    const auto [debut, fin] = TEchelleFrise::CasesDuSeau(derniere, seau, nbSeaux);
    TResumeSeau r;
    r.DebutMs = echelle.DebutCase(debut);
    r.FinMs = echelle.DebutCase(fin);
    uint8_t drapeaux = 0;
    for (int64_t i = debut; i < fin; ++i) {
        const TCase *c = Lit(i);
        if (!c)
            continue;
        drapeaux |= c->Drapeaux;
        r.Reussites += c->Reussites;
        r.Echecs += c->Echecs;
        r.Redemarrages += c->Redemarrages;
    }
    r.Etat = PlusFort(drapeaux);
    r.EnPanne = (drapeaux & Bit(TEtatFrise::Echec)) != 0;
    r.Historique = (drapeaux & BitHistorique) != 0;
    r.Maintenance = (drapeaux & Bit(TEtatFrise::Maintenance)) != 0;
    r.RedemarrageRetenu = (drapeaux & Bit(TEtatFrise::Redemarrage)) != 0;
    const auto premier = std::lower_bound(Codes.begin(), Codes.end(), debut,
                                          [](const auto &c, int64_t i) { return c.first < i; });
    if (r.EnPanne && premier != Codes.end() && premier->first < fin && Lit(premier->first))
        r.PremierCode = premier->second;
    return r;
}

size_t TFrise::Octets() const noexcept
{
    return sizeof(*this) + (Cases ? CasesFrise * sizeof(TCase) : 0) + Codes.capacity() * sizeof(Codes[0]);
}
