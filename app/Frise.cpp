#include "app/Frise.h"

#include <algorithm>
#include <array>

namespace {
constexpr uint8_t Bit(TEtatFrise etat) noexcept
{
    return etat == TEtatFrise::Inconnu ? 0 : static_cast<uint8_t>(1u << (static_cast<unsigned>(etat) - 1));
}

constexpr uint8_t BitReussite = Bit(TEtatFrise::Reussite);
constexpr uint8_t BitEchec = Bit(TEtatFrise::Echec);
constexpr uint8_t BitRedemarrage = Bit(TEtatFrise::Redemarrage);
// Not a state: the failure bit was set by the outage history.
constexpr uint8_t BitHistorique = 0x10;
// What a slot packs: the four states and the history's bit.
constexpr unsigned BitsEtats = 5;
constexpr uint8_t MasqueEtats = (1u << BitsEtats) - 1;
// Never packed: the slot's failure has its code (a failure whose code the packet could not keep has none).
constexpr uint8_t BitCode = 0x20;

// The packet's records, read and written a bit at a time from each byte's lowest bit:
//   1, the states (5 bits), whether the code changes (1), the code's index (4) when it does, then the counts of
//      answers, failures and attempts (8 bits each), each only when its state is seen: at most 35 bits;
//   01, the restart bit (1), then the change of the main count (failures in a failing slot, answers otherwise) and
//      of the attempts, plus 8 (4 bits) and plus 2 (2 bits): the other states, counts and code as the reference's;
//   00, whether the slots repeat the reference (1) or saw nothing (0), then their number less one (5 bits).
// The reference is the last slot that saw something. While a server's state holds, its slots differ only by a few
// checks, so that most of them take the second record: 9 bits, a week's strip under 1 KB.
constexpr unsigned BitsMaxCase = 1 + BitsEtats + 1 + 4 + 3 * 8;
constexpr int EcartMinPrincipal = -8, EcartMaxPrincipal = 7;
constexpr int EcartMinTentatives = -2, EcartMaxTentatives = 1;
constexpr uint32_t SerieMax = 32;
// The index of no code: a failure whose code is not among the packet's (see CodesMaxFrise).
constexpr uint32_t SansCode = CodesMaxFrise;
static_assert(CodesMaxFrise < 16, "a code's index takes 4 bits");
// The packet's codes (a count, then 4 bytes each), then the records of all the older slots at their longest.
constexpr size_t OctetsMaxPaquet = 1 + 4 * CodesMaxFrise + ((CasesFrise - 1) * BitsMaxCase + 7) / 8;
// Room a packet keeps to grow into, so that the ring moving on seldom asks for a new block.
constexpr size_t MargePaquet = 32;

// The strongest state among the bits.
TEtatFrise PlusFort(uint8_t drapeaux) noexcept
{
    for (const TEtatFrise e :
         {TEtatFrise::Redemarrage, TEtatFrise::Echec, TEtatFrise::Maintenance, TEtatFrise::Reussite})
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

class TEcrivainBits
{
  public:
    explicit TEcrivainBits(uint8_t *debut) noexcept : Debut(debut), Fin(debut) {}
    void Ecrit(uint32_t valeur, unsigned bits) noexcept
    {
        Accumule |= static_cast<uint64_t>(valeur) << Nombre;
        Nombre += bits;
        while (Nombre >= 8) {
            *Fin++ = static_cast<uint8_t>(Accumule);
            Accumule >>= 8;
            Nombre -= 8;
        }
    }
    [[nodiscard]] size_t Termine() noexcept
    {
        if (Nombre != 0)
            *Fin++ = static_cast<uint8_t>(Accumule);
        Accumule = 0;
        Nombre = 0;
        return static_cast<size_t>(Fin - Debut);
    }

  private:
    uint8_t *Debut;
    uint8_t *Fin;
    uint64_t Accumule = 0;
    unsigned Nombre = 0;
};

class TLecteurBits
{
  public:
    TLecteurBits(const uint8_t *debut, const uint8_t *fin) noexcept : P(debut), Fin(fin) {}
    // Past the end, zeros: a packet never ends inside a record.
    uint32_t Lit(unsigned bits) noexcept
    {
        while (Nombre < bits) {
            Accumule |= static_cast<uint64_t>(P < Fin ? *P++ : 0) << Nombre;
            Nombre += 8;
        }
        const auto valeur = static_cast<uint32_t>(Accumule & ((uint64_t{1} << bits) - 1));
        Accumule >>= bits;
        Nombre -= bits;
        return valeur;
    }

  private:
    const uint8_t *P;
    const uint8_t *Fin;
    uint64_t Accumule = 0;
    unsigned Nombre = 0;
};

uint8_t &Principal(uint8_t etats, uint8_t &reussites, uint8_t &echecs) noexcept
{
    return (etats & BitEchec) != 0 ? echecs : reussites;
}
} // namespace

// The whole ring plain: [0] is the slot Derniere - CasesFrise + 1, [CasesFrise - 1] the newest.
struct TFrise::TAnneau
{
    std::array<TCase, CasesFrise> Cases{};
};

// Reads the packet's records one after the other.
class TFrise::TLecteur
{
  public:
    explicit TLecteur(const std::vector<uint8_t> &paquet) noexcept : Bits(paquet.data(), paquet.data() + paquet.size())
    {
        if (paquet.empty())
            return;
        NbCodes = std::min<uint32_t>(paquet[0], CodesMaxFrise);
        size_t o = 1;
        for (uint32_t i = 0; i < NbCodes && o + 4 <= paquet.size(); ++i, o += 4)
            Codes[i] = static_cast<int32_t>(
                static_cast<uint32_t>(paquet[o]) | static_cast<uint32_t>(paquet[o + 1]) << 8 |
                static_cast<uint32_t>(paquet[o + 2]) << 16 | static_cast<uint32_t>(paquet[o + 3]) << 24);
        Bits = TLecteurBits(paquet.data() + std::min(o, paquet.size()), paquet.data() + paquet.size());
    }

    // The next record: `nombre` slots alike, `c` each one's content (nothing seen: Drapeaux 0).
    void Suivant(TCase &c, uint32_t &nombre) noexcept
    {
        nombre = 1;
        if (Bits.Lit(1) != 0) {
            Etats = static_cast<uint8_t>(Bits.Lit(BitsEtats));
            if (Bits.Lit(1) != 0)
                IndexCode = Bits.Lit(4);
            Reussites = (Etats & BitReussite) != 0 ? static_cast<uint8_t>(Bits.Lit(8)) : 0;
            Echecs = (Etats & BitEchec) != 0 ? static_cast<uint8_t>(Bits.Lit(8)) : 0;
            Redemarrages = (Etats & BitRedemarrage) != 0 ? static_cast<uint8_t>(Bits.Lit(8)) : 0;
        } else if (Bits.Lit(1) != 0) {
            Etats = static_cast<uint8_t>((Etats & ~BitRedemarrage) | (Bits.Lit(1) != 0 ? BitRedemarrage : 0));
            uint8_t &principal = Principal(Etats, Reussites, Echecs);
            principal = static_cast<uint8_t>(principal + static_cast<int>(Bits.Lit(4)) + EcartMinPrincipal);
            Redemarrages = static_cast<uint8_t>(Redemarrages + static_cast<int>(Bits.Lit(2)) + EcartMinTentatives);
        } else {
            const bool repete = Bits.Lit(1) != 0;
            nombre = Bits.Lit(5) + 1;
            if (!repete) {
                c = TCase{};
                return;
            }
        }
        c.Drapeaux = Etats;
        c.Reussites = Reussites;
        c.Echecs = Echecs;
        c.Redemarrages = Redemarrages;
        c.Code = 0;
        if ((Etats & BitEchec) != 0 && IndexCode < NbCodes) {
            c.Drapeaux |= BitCode;
            c.Code = Codes[IndexCode];
        }
    }

  private:
    TLecteurBits Bits;
    int32_t Codes[CodesMaxFrise] = {};
    uint32_t NbCodes = 0;
    // The reference: the last slot that saw something.
    uint8_t Etats = 0;
    uint8_t Reussites = 0;
    uint8_t Echecs = 0;
    uint8_t Redemarrages = 0;
    uint32_t IndexCode = SansCode;
};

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

template <class F> void TFrise::Parcourt(F &&f) const
{
    if (!Existe)
        return;
    int64_t i = Derniere - CasesPaquet;
    if (CasesPaquet != 0) {
        TLecteur lecteur(Paquet);
        while (i < Derniere) {
            TCase c;
            uint32_t nombre = 0;
            lecteur.Suivant(c, nombre);
            nombre = static_cast<uint32_t>(std::min<int64_t>(nombre, Derniere - i));
            if (c.Drapeaux != 0)
                f(i, nombre, c);
            i += nombre;
        }
    }
    if (Courante.Drapeaux != 0)
        f(Derniere, 1u, Courante);
}

void TFrise::Deplie(TAnneau &anneau) const noexcept
{
    anneau = TAnneau{};
    const int64_t premiere = Derniere - CasesFrise + 1;
    Parcourt([&](int64_t i, uint32_t nombre, const TCase &c) {
        std::fill_n(anneau.Cases.begin() + static_cast<std::ptrdiff_t>(i - premiere), nombre, c);
    });
}

void TFrise::Replie(const TAnneau &anneau)
{
    const auto &cases = anneau.Cases;
    constexpr size_t anciennes = CasesFrise - 1;
    size_t debut = 0;
    while (debut < anciennes && cases[debut].Drapeaux == 0)
        ++debut;

    // The codes the slots use, the most recent first: when there are too many, the oldest slots lose theirs.
    int32_t codes[CodesMaxFrise] = {};
    uint32_t nbCodes = 0;
    for (size_t i = anciennes; i-- > debut && nbCodes < CodesMaxFrise;) {
        const TCase &c = cases[i];
        if ((c.Drapeaux & BitCode) != 0 && std::find(codes, codes + nbCodes, c.Code) == codes + nbCodes)
            codes[nbCodes++] = c.Code;
    }
    const auto indexCode = [&](const TCase &c, uint32_t reference) -> uint32_t {
        if ((c.Drapeaux & BitEchec) == 0)
            return reference;
        if ((c.Drapeaux & BitCode) == 0)
            return SansCode;
        return static_cast<uint32_t>(std::find(codes, codes + nbCodes, c.Code) - codes);
    };

    std::array<uint8_t, OctetsMaxPaquet> tampon;
    size_t taille = 0;
    if (debut < anciennes) {
        tampon[0] = static_cast<uint8_t>(nbCodes);
        size_t o = 1;
        for (uint32_t i = 0; i < nbCodes; ++i)
            for (unsigned octet = 0; octet < 4; ++octet)
                tampon[o++] = static_cast<uint8_t>(static_cast<uint32_t>(codes[i]) >> (8 * octet));
        TEcrivainBits bits(tampon.data() + o);
        TCase reference;
        uint32_t indexReference = SansCode;
        bool serieRepete = false;
        uint32_t serie = 0;
        const auto termineSerie = [&] {
            while (serie != 0) {
                const uint32_t n = std::min(serie, SerieMax);
                bits.Ecrit(0, 2);
                bits.Ecrit(serieRepete ? 1 : 0, 1);
                bits.Ecrit(n - 1, 5);
                serie -= n;
            }
        };
        const auto ajouteASerie = [&](bool repete) {
            if (serie != 0 && serieRepete != repete)
                termineSerie();
            serieRepete = repete;
            ++serie;
        };
        for (size_t i = debut; i < anciennes; ++i) {
            TCase c = cases[i];
            const uint8_t etats = c.Drapeaux & MasqueEtats;
            if (etats == 0) {
                ajouteASerie(false);
                continue;
            }
            const uint32_t index = indexCode(c, indexReference);
            if (etats == reference.Drapeaux && c.Reussites == reference.Reussites && c.Echecs == reference.Echecs &&
                c.Redemarrages == reference.Redemarrages && index == indexReference) {
                ajouteASerie(true);
                continue;
            }
            termineSerie();
            const int ecartPrincipal =
                Principal(etats, c.Reussites, c.Echecs) - Principal(etats, reference.Reussites, reference.Echecs);
            const int ecartTentatives = c.Redemarrages - reference.Redemarrages;
            const bool secondaireInchange =
                (etats & BitEchec) != 0 ? c.Reussites == reference.Reussites : c.Echecs == reference.Echecs;
            if (((etats ^ reference.Drapeaux) & ~BitRedemarrage) == 0 && index == indexReference &&
                secondaireInchange && ecartPrincipal >= EcartMinPrincipal && ecartPrincipal <= EcartMaxPrincipal &&
                ecartTentatives >= EcartMinTentatives && ecartTentatives <= EcartMaxTentatives) {
                bits.Ecrit(2, 2);
                bits.Ecrit((etats & BitRedemarrage) != 0 ? 1 : 0, 1);
                bits.Ecrit(static_cast<uint32_t>(ecartPrincipal - EcartMinPrincipal), 4);
                bits.Ecrit(static_cast<uint32_t>(ecartTentatives - EcartMinTentatives), 2);
            } else {
                bits.Ecrit(1, 1);
                bits.Ecrit(etats, BitsEtats);
                const bool nouveauCode = index != indexReference;
                bits.Ecrit(nouveauCode ? 1 : 0, 1);
                if (nouveauCode)
                    bits.Ecrit(index, 4);
                if ((etats & BitReussite) != 0)
                    bits.Ecrit(c.Reussites, 8);
                if ((etats & BitEchec) != 0)
                    bits.Ecrit(c.Echecs, 8);
                if ((etats & BitRedemarrage) != 0)
                    bits.Ecrit(c.Redemarrages, 8);
            }
            c.Drapeaux = etats;
            reference = c;
            indexReference = index;
        }
        termineSerie();
        taille = o + bits.Termine();
    }

    if (taille == 0) {
        std::vector<uint8_t>().swap(Paquet);
    } else if (taille > Paquet.capacity() || Paquet.capacity() > taille + MargePaquet) {
        std::vector<uint8_t> nouveau;
        nouveau.reserve(taille + MargePaquet / 2);
        nouveau.assign(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(taille));
        Paquet.swap(nouveau);
    } else {
        Paquet.assign(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(taille));
    }
    CasesPaquet = static_cast<uint16_t>(anciennes - debut);
    Courante = cases[anciennes];
}

void TFrise::Avance(TAnneau &anneau, int64_t ici) noexcept
{
    auto &cases = anneau.Cases;
    // The slots the ring moves over start empty: nothing was seen in them yet.
    const auto pas = static_cast<std::ptrdiff_t>(std::min<int64_t>(ici - Derniere, CasesFrise));
    std::move(cases.begin() + pas, cases.end(), cases.begin());
    std::fill(cases.end() - pas, cases.end(), TCase{});
}

int64_t TFrise::Couverture(int64_t ecartCyclesMs) const noexcept
{
    int64_t rythme = static_cast<int64_t>(Ecarts[0]) + Ecarts[1];
    if (Ecarts[0] == 0)
        rythme = std::max<int64_t>(ecartCyclesMs, 0);
    // Half as much again: cycles vary with the servers that hang in them.
    return std::max(CouvertureMinFriseMs, rythme + rythme / 2);
}

namespace {
// The state seen in a slot: true when its colour changed. A failure newly seen keeps its code.
bool Marque(uint8_t &drapeaux, int32_t &codeCase, uint8_t bit, int32_t code) noexcept
{
    if ((drapeaux & bit) == bit)
        return false;
    const bool change = PlusFort(static_cast<uint8_t>(drapeaux | bit)) != PlusFort(drapeaux);
    drapeaux |= bit;
    if (bit == BitEchec) {
        drapeaux |= BitCode;
        codeCase = code;
    }
    return change;
}
} // namespace

bool TFrise::Note(const TEchelleFrise &echelle, int64_t tMs, TEtatFrise etat, int32_t code, bool compte,
                  int64_t ecartCyclesMs)
{
    const int64_t ici = echelle.Case(tMs);
    int64_t depuis = ici;
    if (Observee && tMs >= DerniereObservation && tMs - DerniereObservation <= Couverture(ecartCyclesMs))
        depuis = echelle.Case(DerniereObservation);
    bool change = false;
    if (!Existe) {
        Paquet.clear();
        CasesPaquet = 0;
        Courante = TCase{};
        Derniere = ici;
        Existe = true;
        change = true;
    } else if (ici < Derniere) {
        // The clock went back: the ring's slots go back with it, the newest being now's.
        Derniere = ici;
        depuis = ici;
        change = true;
    }
    const uint8_t bit = Bit(etat);
    if (ici > Derniere || depuis < Derniere) {
        TAnneau anneau;
        Deplie(anneau);
        if (ici > Derniere) {
            Avance(anneau, ici);
            change = true;
        }
        const int64_t premiere = ici - CasesFrise + 1;
        for (int64_t i = std::max(depuis, premiere); i < ici; ++i) {
            TCase &c = anneau.Cases[static_cast<size_t>(i - premiere)];
            change = Marque(c.Drapeaux, c.Code, bit, code) || change;
        }
        Replie(anneau);
        Derniere = ici;
    }
    change = Marque(Courante.Drapeaux, Courante.Code, bit, code) || change;
    if (compte) {
        switch (etat) {
        case TEtatFrise::Reussite:
            Incremente(Courante.Reussites);
            break;
        case TEtatFrise::Echec:
            Incremente(Courante.Echecs);
            break;
        case TEtatFrise::Redemarrage:
            Incremente(Courante.Redemarrages);
            break;
        default:
            break;
        }
    }
    // The row's pace: the intervals between its observations, afresh when its clock went back.
    if (Observee && tMs > DerniereObservation) {
        Ecarts[1] = Ecarts[0];
        Ecarts[0] = static_cast<uint32_t>(std::min<int64_t>(tMs - DerniereObservation, UINT32_MAX));
    } else if (!Observee || tMs < DerniereObservation) {
        Ecarts[0] = Ecarts[1] = 0;
    }
    DerniereObservation = tMs;
    Observee = true;
    return change;
}

void TFrise::Interrompt() noexcept
{
    Observee = false;
    Ecarts[0] = Ecarts[1] = 0;
}

void TFrise::MarquePanne(const TEchelleFrise &echelle, int64_t debutMs, int64_t finMs, int32_t code)
{
    if (finMs < debutMs)
        return;
    const int64_t fin = echelle.Case(finMs);
    if (Existe && fin <= Derniere - static_cast<int64_t>(CasesFrise))
        return;
    TAnneau anneau;
    if (Existe) {
        Deplie(anneau);
        if (fin > Derniere)
            Avance(anneau, fin);
    }
    const int64_t derniere = Existe ? std::max(Derniere, fin) : fin;
    const int64_t premiere = derniere - CasesFrise + 1;
    for (int64_t i = std::max(echelle.Case(debutMs), premiere); i <= fin; ++i) {
        TCase &c = anneau.Cases[static_cast<size_t>(i - premiere)];
        if ((c.Drapeaux & BitEchec) == 0) {
            c.Drapeaux |= BitEchec | BitCode;
            c.Code = code;
        }
        c.Drapeaux |= BitHistorique;
    }
    Replie(anneau);
    Derniere = derniere;
    Existe = true;
}

void TFrise::EtatsSeaux(int64_t derniere, std::span<uint8_t> etats) const noexcept
{
    std::fill(etats.begin(), etats.end(), uint8_t{0});
    const uint64_t n = etats.size();
    if (n == 0)
        return;
    const int64_t premiere = derniere - CasesFrise + 1;
    Parcourt([&](int64_t i, uint32_t nombre, const TCase &c) {
        const int64_t debut = std::max(i, premiere), fin = std::min<int64_t>(i + nombre, derniere + 1);
        for (int64_t j = debut; j < fin; ++j) {
            // The bucket whose slots [s × 640 / n, (s + 1) × 640 / n) hold this one.
            const auto k = static_cast<uint64_t>(j - premiere);
            etats[static_cast<size_t>(((k + 1) * n - 1) / CasesFrise)] |= c.Drapeaux;
        }
    });
    for (uint8_t &e : etats)
        e = static_cast<uint8_t>(PlusFort(e));
}

TResumeSeau TFrise::Resume(int64_t debut, int64_t fin) const noexcept
{
    TResumeSeau r;
    uint8_t drapeaux = 0;
    bool premierEchec = false;
    Parcourt([&](int64_t i, uint32_t nombre, const TCase &c) {
        const int64_t n = std::min<int64_t>(i + nombre, fin) - std::max(i, debut);
        if (n <= 0)
            return;
        const auto fois = static_cast<uint32_t>(n);
        drapeaux |= c.Drapeaux;
        r.Reussites += c.Reussites * fois;
        r.Echecs += c.Echecs * fois;
        r.Redemarrages += c.Redemarrages * fois;
        if (!premierEchec && (c.Drapeaux & BitEchec) != 0) {
            premierEchec = true;
            if ((c.Drapeaux & BitCode) != 0)
                r.PremierCode = c.Code;
        }
    });
    r.Etat = PlusFort(drapeaux);
    r.EnPanne = (drapeaux & BitEchec) != 0;
    r.Historique = (drapeaux & BitHistorique) != 0;
    r.Maintenance = (drapeaux & Bit(TEtatFrise::Maintenance)) != 0;
    r.RedemarrageRetenu = (drapeaux & BitRedemarrage) != 0;
    return r;
}

TEtatFrise TFrise::EtatSeau(int64_t derniere, uint32_t seau, uint32_t nbSeaux) const noexcept
{
    const auto [debut, fin] = TEchelleFrise::CasesDuSeau(derniere, seau, nbSeaux);
    return Resume(debut, fin).Etat;
}

TResumeSeau TFrise::ResumeSeau(const TEchelleFrise &echelle, int64_t derniere, uint32_t seau, uint32_t nbSeaux) const
{
    const auto [debut, fin] = TEchelleFrise::CasesDuSeau(derniere, seau, nbSeaux);
    TResumeSeau r = Resume(debut, fin);
    r.DebutMs = echelle.DebutCase(debut);
    r.FinMs = echelle.DebutCase(fin);
    return r;
}

size_t TFrise::Octets() const noexcept
{
    return sizeof(*this) + Paquet.capacity();
}

// Whatever a row saw, its strip stays within 3 KB.
static_assert(sizeof(TFrise) + OctetsMaxPaquet + MargePaquet <= 3072);
