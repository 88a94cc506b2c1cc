#include "watch/Frise.h"

#include "common/CodesResultat.h"
#include "watch/OctetsTuyau.h"

#include <algorithm>
#include <array>
#include <new>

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
constexpr uint32_t SansSerie = UINT32_MAX;
// The index of no code: a failure whose code is not among the packet's (see CodesMaxFrise).
constexpr uint32_t SansCode = CodesMaxFrise;
static_assert(CodesMaxFrise < 16, "a code's index takes 4 bits");
// The packet's codes (a count, then 4 bytes each), then the records of all the older slots at their longest.
constexpr size_t OctetsMaxPaquet = 1 + 4 * CodesMaxFrise + ((CasesFrise - 1) * BitsMaxCase + 7) / 8;
// Room a packet keeps to grow into, so that the ring moving on seldom asks for a new block.
constexpr size_t MargePaquet = 32;
// The slots the ring moves past that the packet may still hold: it is rewritten once in so many moves.
constexpr uint32_t CasesPasseesMax = 32;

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
    // Writing goes on from the `bits` lowest bits of `partiel`, the byte at `debut` being rewritten.
    TEcrivainBits(uint8_t *debut, uint8_t partiel, unsigned bits) noexcept
        : Fin(debut), Accumule(partiel & ((1u << bits) - 1)), Nombre(bits)
    {
    }
    void Ecrit(uint32_t valeur, unsigned bits) noexcept
    {
        Accumule |= static_cast<uint64_t>(valeur) << Nombre;
        Nombre += bits;
        Total += bits;
        while (Nombre >= 8) {
            *Fin++ = static_cast<uint8_t>(Accumule);
            Accumule >>= 8;
            Nombre -= 8;
        }
    }
    [[nodiscard]] uint32_t Ecrits() const noexcept { return Total; }
    // The bits written, the last byte's included.
    uint32_t Termine() noexcept
    {
        if (Nombre != 0)
            *Fin = static_cast<uint8_t>(Accumule);
        return Total;
    }

  private:
    uint8_t *Fin;
    uint64_t Accumule;
    unsigned Nombre;
    uint32_t Total = 0;
};

class TLecteurBits
{
  public:
    TLecteurBits(const uint8_t *debut, const uint8_t *fin) noexcept : P(debut), Fin(fin) {}
    // At least a whole record ready to be taken. Past the end, zeros: a packet never ends inside a record.
    void Remplit() noexcept
    {
        while (Nombre <= 56) {
            Accumule |= static_cast<uint64_t>(P < Fin ? *P++ : 0) << Nombre;
            Nombre += 8;
        }
    }
    // Bits made ready by Remplit.
    uint32_t Prend(unsigned bits) noexcept
    {
        const auto valeur = static_cast<uint32_t>(Accumule & ((uint64_t{1} << bits) - 1));
        Accumule >>= bits;
        Nombre -= bits;
        return valeur;
    }
    uint32_t Lit(unsigned bits) noexcept
    {
        Remplit();
        return Prend(bits);
    }

  private:
    const uint8_t *P;
    const uint8_t *Fin;
    uint64_t Accumule = 0;
    unsigned Nombre = 0;
};

uint32_t NombreCodes(const std::vector<uint8_t> &paquet) noexcept
{
    return paquet.empty() ? 0 : std::min<uint32_t>(paquet[0], CodesMaxFrise);
}

int32_t CodeDuPaquet(const std::vector<uint8_t> &paquet, uint32_t i) noexcept
{
    const size_t o = 1 + 4 * static_cast<size_t>(i);
    return static_cast<int32_t>(static_cast<uint32_t>(paquet[o]) | static_cast<uint32_t>(paquet[o + 1]) << 8 |
                                static_cast<uint32_t>(paquet[o + 2]) << 16 |
                                static_cast<uint32_t>(paquet[o + 3]) << 24);
}

void EcritCode(uint8_t *o, int32_t code) noexcept
{
    for (unsigned octet = 0; octet < 4; ++octet)
        o[octet] = static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * octet));
}

// A packet's block: exactly what it needs and a little room to grow, never more than MargePaquet spare.
void Reserve(std::vector<uint8_t> &v, size_t taille)
{
    v.reserve(taille + MargePaquet / 2);
}
} // namespace

// The whole ring plain: [0] is the oldest slot, [CasesFrise - 1] the newest.
struct TFrise::TAnneau
{
    std::array<TCase, CasesFrise> Cases;
};

// Reads the packet's records one after the other.
class TFrise::TLecteur
{
  public:
    explicit TLecteur(const std::vector<uint8_t> &paquet) noexcept
        : Bits(paquet.data() + std::min(paquet.size(), 1 + 4 * static_cast<size_t>(NombreCodes(paquet))),
               paquet.data() + paquet.size()),
          NbCodes(NombreCodes(paquet))
    {
        for (uint32_t i = 0; i < NbCodes; ++i)
            Codes[i] = CodeDuPaquet(paquet, i);
    }

    // The next record: `nombre` slots alike, `c` each one's content (nothing seen: Drapeaux 0).
    void Suivant(TCase &c, uint32_t &nombre) noexcept
    {
        nombre = 1;
        Bits.Remplit();
        if (Bits.Prend(1) != 0) {
            Etats = Bits.Prend(BitsEtats);
            if (Bits.Prend(1) != 0)
                IndexCode = Bits.Prend(4);
            Reussites = (Etats & BitReussite) != 0 ? Bits.Prend(8) : 0;
            Echecs = (Etats & BitEchec) != 0 ? Bits.Prend(8) : 0;
            Redemarrages = (Etats & BitRedemarrage) != 0 ? Bits.Prend(8) : 0;
        } else if (Bits.Prend(1) != 0) {
            Etats = (Etats & ~uint32_t{BitRedemarrage}) | (Bits.Prend(1) != 0 ? BitRedemarrage : 0u);
            const uint32_t ecart = Bits.Prend(4) + static_cast<uint32_t>(EcartMinPrincipal);
            if ((Etats & BitEchec) != 0)
                Echecs = (Echecs + ecart) & 0xFF;
            else
                Reussites = (Reussites + ecart) & 0xFF;
            Redemarrages = (Redemarrages + Bits.Prend(2) + static_cast<uint32_t>(EcartMinTentatives)) & 0xFF;
        } else {
            const bool repete = Bits.Prend(1) != 0;
            nombre = Bits.Prend(5) + 1;
            if (!repete) {
                c = TCase{};
                return;
            }
        }
        const bool code = (Etats & BitEchec) != 0 && IndexCode < NbCodes;
        c = TCase{static_cast<uint8_t>(Etats | (code ? BitCode : 0)), static_cast<uint8_t>(Reussites),
                  static_cast<uint8_t>(Echecs), static_cast<uint8_t>(Redemarrages), code ? Codes[IndexCode] : 0};
    }

  private:
    TLecteurBits Bits;
    uint32_t NbCodes;
    int32_t Codes[CodesMaxFrise] = {};
    // The reference: the last slot that saw something.
    uint32_t Etats = 0, Reussites = 0, Echecs = 0, Redemarrages = 0, IndexCode = SansCode;
};

// Writes records from a reference on: the packet's whole rewrite, or slots added at its end.
class TFrise::TEncodeur
{
  public:
    TEncodeur(uint8_t *sortie, uint8_t partiel, unsigned bitsPartiel, const TReference &reference) noexcept
        : Reference(reference), Bits(sortie, partiel, bitsPartiel)
    {
    }

    // One slot, a failing slot's code having index `index` (SansCode: none).
    void Ajoute(const TCase &c, uint32_t index) noexcept
    {
        TReference &r = Reference;
        const auto etats = static_cast<uint8_t>(c.Drapeaux & MasqueEtats);
        if (etats == 0) {
            Serie(false);
            return;
        }
        if ((etats & BitEchec) == 0)
            index = r.IndexCode;
        if (etats == r.Etats && c.Reussites == r.Reussites && c.Echecs == r.Echecs &&
            c.Redemarrages == r.Redemarrages && index == r.IndexCode) {
            Serie(true);
            return;
        }
        TermineSerie();
        DerniereSerie = SansSerie;
        const bool enPanne = (etats & BitEchec) != 0;
        const int ecartPrincipal = enPanne ? c.Echecs - r.Echecs : c.Reussites - r.Reussites;
        const int ecartTentatives = c.Redemarrages - r.Redemarrages;
        if (((etats ^ r.Etats) & ~BitRedemarrage) == 0 && index == r.IndexCode &&
            (enPanne ? c.Reussites == r.Reussites : c.Echecs == r.Echecs) && ecartPrincipal >= EcartMinPrincipal &&
            ecartPrincipal <= EcartMaxPrincipal && ecartTentatives >= EcartMinTentatives &&
            ecartTentatives <= EcartMaxTentatives) {
            Bits.Ecrit(2, 2);
            Bits.Ecrit((etats & BitRedemarrage) != 0 ? 1 : 0, 1);
            Bits.Ecrit(static_cast<uint32_t>(ecartPrincipal - EcartMinPrincipal), 4);
            Bits.Ecrit(static_cast<uint32_t>(ecartTentatives - EcartMinTentatives), 2);
        } else {
            Bits.Ecrit(1, 1);
            Bits.Ecrit(etats, BitsEtats);
            const bool nouveauCode = index != r.IndexCode;
            Bits.Ecrit(nouveauCode ? 1 : 0, 1);
            if (nouveauCode)
                Bits.Ecrit(index, 4);
            if ((etats & BitReussite) != 0)
                Bits.Ecrit(c.Reussites, 8);
            if (enPanne)
                Bits.Ecrit(c.Echecs, 8);
            if ((etats & BitRedemarrage) != 0)
                Bits.Ecrit(c.Redemarrages, 8);
        }
        r = TReference{etats, c.Reussites, c.Echecs, c.Redemarrages, static_cast<uint8_t>(index)};
    }

    // The packet's last record was a run: it is written again, longer.
    void Reprend(bool repete, uint32_t nombre) noexcept
    {
        SerieRepete = repete;
        NombreSerie = nombre;
    }

    // The bits written since the start, the pending run's included.
    uint32_t Termine() noexcept
    {
        TermineSerie();
        return Bits.Termine();
    }

    TReference Reference;
    // Where the last record written begins when it is a run, in bits from the start (SansSerie: it is not).
    uint32_t DerniereSerie = SansSerie;

  private:
    void Serie(bool repete) noexcept
    {
        if (NombreSerie != 0 && SerieRepete != repete)
            TermineSerie();
        SerieRepete = repete;
        ++NombreSerie;
    }
    void TermineSerie() noexcept
    {
        while (NombreSerie != 0) {
            const uint32_t n = std::min(NombreSerie, SerieMax);
            DerniereSerie = Bits.Ecrits();
            Bits.Ecrit(0, 2);
            Bits.Ecrit(SerieRepete ? 1 : 0, 1);
            Bits.Ecrit(n - 1, 5);
            NombreSerie -= n;
        }
    }

    TEcrivainBits Bits;
    bool SerieRepete = false;
    uint32_t NombreSerie = 0;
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
    const int64_t premiere = Derniere - CasesFrise + 1;
    int64_t i = Derniere - CasesPaquet;
    if (CasesPaquet != 0) {
        TLecteur lecteur(Paquet);
        while (i < Derniere) {
            TCase c;
            uint32_t nombre = 0;
            lecteur.Suivant(c, nombre);
            const int64_t fin = std::min<int64_t>(i + nombre, Derniere);
            // Slots the ring has moved past, still in the packet until its next rewrite, are not the ring's.
            const int64_t debut = std::max(i, premiere);
            if (c.Drapeaux != 0 && debut < fin)
                f(debut, static_cast<uint32_t>(fin - debut), c);
            i = fin;
        }
    }
    if (Courante.Drapeaux != 0)
        f(Derniere, 1u, Courante);
}

void TFrise::Deplie(TAnneau &anneau, int64_t derniere) const noexcept
{
    anneau.Cases.fill(TCase{});
    const int64_t premiere = derniere - CasesFrise + 1;
    Parcourt([&](int64_t i, uint32_t nombre, const TCase &c) {
        const int64_t debut = std::max(i, premiere), fin = i + nombre;
        if (debut < fin)
            std::fill(anneau.Cases.begin() + static_cast<std::ptrdiff_t>(debut - premiere),
                      anneau.Cases.begin() + static_cast<std::ptrdiff_t>(fin - premiere), c);
    });
}

void TFrise::Replie(const TAnneau &anneau)
{
    const auto &cases = anneau.Cases;
    constexpr size_t anciennes = CasesFrise - 1;
    size_t debut = 0;
    while (debut < anciennes && (cases[debut].Drapeaux & MasqueEtats) == 0)
        ++debut;

    // The codes the slots use, the most recent first: when there are too many, the oldest slots lose theirs.
    int32_t codes[CodesMaxFrise] = {};
    uint32_t nbCodes = 0;
    for (size_t i = anciennes; i-- > debut && nbCodes < CodesMaxFrise;) {
        const TCase &c = cases[i];
        if ((c.Drapeaux & BitCode) != 0 && std::find(codes, codes + nbCodes, c.Code) == codes + nbCodes)
            codes[nbCodes++] = c.Code;
    }

    std::array<uint8_t, OctetsMaxPaquet> tampon;
    size_t taille = 0;
    TEncodeur encodeur(tampon.data() + 1 + 4 * nbCodes, 0, 0, TReference{});
    uint32_t bits = 0;
    if (debut < anciennes) {
        tampon[0] = static_cast<uint8_t>(nbCodes);
        for (uint32_t i = 0; i < nbCodes; ++i)
            EcritCode(tampon.data() + 1 + 4 * i, codes[i]);
        uint32_t dernierIndex = SansCode;
        for (size_t i = debut; i < anciennes; ++i) {
            const TCase &c = cases[i];
            uint32_t index = SansCode;
            if ((c.Drapeaux & BitCode) != 0) {
                // Codes come in runs: the last one found is tried first.
                if (dernierIndex >= nbCodes || codes[dernierIndex] != c.Code)
                    dernierIndex = static_cast<uint32_t>(std::find(codes, codes + nbCodes, c.Code) - codes);
                index = dernierIndex < nbCodes ? dernierIndex : SansCode;
            }
            encodeur.Ajoute(c, index);
        }
        bits = encodeur.Termine();
        taille = 1 + 4 * nbCodes + (bits + 7) / 8;
    }

    if (taille == 0) {
        std::vector<uint8_t>().swap(Paquet);
    } else if (taille > Paquet.capacity() || Paquet.capacity() > taille + MargePaquet) {
        std::vector<uint8_t> nouveau;
        Reserve(nouveau, taille);
        nouveau.assign(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(taille));
        Paquet.swap(nouveau);
    } else {
        Paquet.assign(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(taille));
    }
    CasesPaquet = static_cast<uint16_t>(anciennes - debut);
    BitsPaquet = static_cast<uint16_t>(bits);
    SeriePaquet = static_cast<uint16_t>(taille == 0 ? SansSerie : encodeur.DerniereSerie);
    FinPaquet = encodeur.Reference;
    Courante = cases[anciennes];
}

bool TFrise::Empile(const TCase &sortante, const TCase &suite, uint32_t nombreSuite)
{
    // Past the ring by more than a few slots: a rewrite sheds them.
    if (CasesPaquet + 1 + nombreSuite > CasesFrise - 1 + CasesPasseesMax)
        return false;
    const uint32_t nbCodes = NombreCodes(Paquet);
    int32_t nouveaux[2] = {};
    uint32_t nbNouveaux = 0;
    // The index of a failing slot's code, a new one taken into the packet's codes while there is room.
    const auto index = [&](const TCase &c, uint32_t &i) {
        i = SansCode;
        if ((c.Drapeaux & BitCode) == 0)
            return true;
        for (uint32_t k = 0; k < nbCodes; ++k)
            if (CodeDuPaquet(Paquet, k) == c.Code) {
                i = k;
                return true;
            }
        for (uint32_t k = 0; k < nbNouveaux; ++k)
            if (nouveaux[k] == c.Code) {
                i = nbCodes + k;
                return true;
            }
        if (nbCodes + nbNouveaux == CodesMaxFrise)
            return false;
        nouveaux[nbNouveaux] = c.Code;
        i = nbCodes + nbNouveaux++;
        return true;
    };
    uint32_t indexSortante = SansCode, indexSuite = SansCode;
    if (!index(sortante, indexSortante) || (nombreSuite != 0 && !index(suite, indexSuite)))
        return false;

    // The records go on from the packet's last bits, or from its last record when that is a run, to lengthen it; a
    // packet that holds no slot starts at one that saw something.
    const size_t entete = 1 + 4 * static_cast<size_t>(nbCodes);
    const uint32_t depart = SeriePaquet != static_cast<uint16_t>(SansSerie) ? SeriePaquet : BitsPaquet;
    const unsigned partiel = depart % 8u;
    const size_t gardes = Paquet.empty() ? 0 : entete + depart / 8;
    std::array<uint8_t, 64> tampon;
    TEncodeur encodeur(tampon.data(), partiel != 0 ? Paquet[gardes] : uint8_t{0}, partiel, FinPaquet);
    if (depart != BitsPaquet) {
        TLecteurBits serie(Paquet.data() + gardes, Paquet.data() + Paquet.size());
        (void)serie.Lit(partiel + 2);
        const bool repete = serie.Lit(1) != 0;
        encodeur.Reprend(repete, serie.Lit(5) + 1);
    }
    uint32_t cases = CasesPaquet;
    if (cases != 0 || (sortante.Drapeaux & MasqueEtats) != 0) {
        encodeur.Ajoute(sortante, indexSortante);
        ++cases;
    }
    if (nombreSuite != 0 && (cases != 0 || (suite.Drapeaux & MasqueEtats) != 0)) {
        for (uint32_t k = 0; k < nombreSuite; ++k)
            encodeur.Ajoute(suite, indexSuite);
        cases += nombreSuite;
    }
    if (cases == CasesPaquet)
        return true;
    const uint32_t bits = encodeur.Termine();
    const uint32_t serie = encodeur.DerniereSerie;
    const size_t octets = (partiel + bits + 7) / 8;
    const size_t taille = (Paquet.empty() ? 1 : gardes) + 4 * nbNouveaux + octets;
    if (taille > OctetsMaxPaquet)
        return false;

    const auto ajouteCodes = [&](std::vector<uint8_t> &v) {
        uint8_t octetsCodes[8];
        for (uint32_t k = 0; k < nbNouveaux; ++k)
            EcritCode(octetsCodes + 4 * k, nouveaux[k]);
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(entete), octetsCodes, octetsCodes + 4 * nbNouveaux);
        v[0] = static_cast<uint8_t>(nbCodes + nbNouveaux);
    };
    if (taille > Paquet.capacity()) {
        std::vector<uint8_t> nouveau;
        Reserve(nouveau, taille);
        if (Paquet.empty())
            nouveau.push_back(0);
        else
            nouveau.assign(Paquet.begin(), Paquet.begin() + static_cast<std::ptrdiff_t>(gardes));
        ajouteCodes(nouveau);
        nouveau.insert(nouveau.end(), tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(octets));
        Paquet.swap(nouveau);
    } else {
        Paquet.resize(gardes);
        if (Paquet.empty())
            Paquet.push_back(0);
        ajouteCodes(Paquet);
        Paquet.insert(Paquet.end(), tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(octets));
    }
    CasesPaquet = static_cast<uint16_t>(cases);
    BitsPaquet = static_cast<uint16_t>(depart + bits);
    SeriePaquet = static_cast<uint16_t>(serie == SansSerie ? SansSerie : depart + serie);
    FinPaquet = encodeur.Reference;
    return true;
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
template <class TC> bool Marque(TC &c, uint8_t bit, int32_t code) noexcept
{
    if ((c.Drapeaux & bit) == bit)
        return false;
    const bool change = PlusFort(static_cast<uint8_t>(c.Drapeaux | bit)) != PlusFort(c.Drapeaux);
    c.Drapeaux |= bit;
    if (bit == BitEchec) {
        c.Drapeaux |= BitCode;
        c.Code = code;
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
        BitsPaquet = 0;
        SeriePaquet = static_cast<uint16_t>(SansSerie);
        FinPaquet = TReference{};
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
    if (ici > Derniere) {
        change = true;
        // Usually the newest slot and those up to now's, covered or not, join the packet's end.
        bool empile = false;
        if (ici - Derniere < static_cast<int64_t>(CasesFrise) && (depuis == Derniere || depuis == ici)) {
            TCase sortante = Courante, suite{};
            if (depuis == Derniere) {
                (void)Marque(sortante, bit, code);
                (void)Marque(suite, bit, code);
            }
            empile = Empile(sortante, suite, static_cast<uint32_t>(ici - Derniere - 1));
            if (empile)
                Courante = TCase{};
        }
        if (!empile) {
            TAnneau anneau;
            Deplie(anneau, ici);
            const int64_t premiere = ici - CasesFrise + 1;
            for (int64_t i = std::max(depuis, premiere); i < ici; ++i)
                (void)Marque(anneau.Cases[static_cast<size_t>(i - premiere)], bit, code);
            Replie(anneau);
        }
        Derniere = ici;
    } else if (depuis < Derniere) {
        TAnneau anneau;
        Deplie(anneau, Derniere);
        const int64_t premiere = Derniere - CasesFrise + 1;
        for (int64_t i = std::max(depuis, premiere); i < ici; ++i)
            change = Marque(anneau.Cases[static_cast<size_t>(i - premiere)], bit, code) || change;
        Replie(anneau);
    }
    change = Marque(Courante, bit, code) || change;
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
    const int64_t derniere = Existe ? std::max(Derniere, fin) : fin;
    TAnneau anneau;
    if (Existe)
        Deplie(anneau, derniere);
    else
        anneau.Cases.fill(TCase{});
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
    // Bucket s holds the shown slots [s × 640 / n, (s + 1) × 640 / n): slots come oldest first, so does s.
    uint64_t s = 0, finSeau = CasesFrise / n;
    Parcourt([&](int64_t i, uint32_t nombre, const TCase &c) {
        const int64_t debut = std::max(i, premiere), fin = std::min<int64_t>(i + nombre, derniere + 1);
        for (int64_t j = debut; j < fin; ++j) {
            const auto k = static_cast<uint64_t>(j - premiere);
            while (k >= finSeau)
                finSeau = (++s + 1) * CasesFrise / n;
            etats[static_cast<size_t>(s)] |= c.Drapeaux;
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

namespace {
// The strip's bytes have a format number of their own, within the pipe's version: a console that finds another one
// refuses the strip.
constexpr uint8_t FormatOctetsFrise = 1;
constexpr uint8_t OctetsExiste = 1, OctetsObservee = 2;
// Times and slots a strip's bytes may hold: far past any clock the console reads, and far enough from int64's ends that
// the differences the strip takes of them never overflow.
constexpr int64_t TempsMaxOctets = int64_t{1} << 53;
// A run's start, count and states: its shortest record.
constexpr size_t OctetsMinSerie = 5;
// The bits a slot's states may carry in the bytes.
constexpr uint8_t DrapeauxOctets = MasqueEtats | BitCode;
} // namespace

void TFrise::VersOctets(std::vector<uint8_t> &sortie) const
{
    TEcritOctets e(sortie);
    e.U8(FormatOctetsFrise);
    e.U8(static_cast<uint8_t>((Existe ? OctetsExiste : 0) | (Observee ? OctetsObservee : 0)));
    if (!Existe)
        return;
    e.I64(Derniere);
    if (Observee) {
        e.I64(DerniereObservation);
        e.U32(Ecarts[0]);
        e.U32(Ecarts[1]);
    }
    // The ring plain, then its longest runs of like slots: however the packet cut them, the same bytes.
    TAnneau anneau;
    Deplie(anneau, Derniere);
    const auto &cases = anneau.Cases;
    const auto pareilles = [](const TCase &a, const TCase &b) {
        return a.Drapeaux == b.Drapeaux && a.Reussites == b.Reussites && a.Echecs == b.Echecs &&
               a.Redemarrages == b.Redemarrages && a.Code == b.Code;
    };
    const auto parcourt = [&](auto &&f) {
        for (size_t i = 0; i < CasesFrise;) {
            size_t fin = i + 1;
            while (fin < CasesFrise && pareilles(cases[fin], cases[i]))
                ++fin;
            if ((cases[i].Drapeaux & MasqueEtats) != 0)
                f(i, fin - i, cases[i]);
            i = fin;
        }
    };
    uint16_t series = 0;
    parcourt([&](size_t, size_t, const TCase &) { ++series; });
    e.U16(series);
    parcourt([&](size_t debut, size_t nombre, const TCase &c) {
        e.U16(static_cast<uint16_t>(debut));
        e.U16(static_cast<uint16_t>(nombre));
        const auto drapeaux = static_cast<uint8_t>(c.Drapeaux & DrapeauxOctets);
        e.U8(drapeaux);
        if ((drapeaux & BitReussite) != 0)
            e.U8(c.Reussites);
        if ((drapeaux & BitEchec) != 0)
            e.U8(c.Echecs);
        if ((drapeaux & BitRedemarrage) != 0)
            e.U8(c.Redemarrages);
        if ((drapeaux & BitCode) != 0)
            e.I32(c.Code);
    });
}

uint32_t TFrise::DepuisOctets(std::span<const uint8_t> octets, TFrise &frise) noexcept
{
    TLitOctets l(octets);
    uint8_t format = 0, etat = 0;
    if (!l.U8(format) || format != FormatOctetsFrise || !l.U8(etat) || (etat & ~(OctetsExiste | OctetsObservee)) != 0 ||
        etat == OctetsObservee)
        return Code::DonneesInvalides;
    TFrise f;
    if ((etat & OctetsExiste) == 0) {
        if (!l.Termine())
            return Code::DonneesInvalides;
        frise = std::move(f);
        return Code::Succes;
    }
    f.Existe = true;
    f.Observee = (etat & OctetsObservee) != 0;
    const auto dansLesTemps = [](int64_t t) { return t >= -TempsMaxOctets && t <= TempsMaxOctets; };
    if (!l.I64(f.Derniere) || !dansLesTemps(f.Derniere))
        return Code::DonneesInvalides;
    // A pace is measured from its newest interval on; a row not observed has none, nor a last observation.
    if (f.Observee && (!l.I64(f.DerniereObservation) || !dansLesTemps(f.DerniereObservation) || !l.U32(f.Ecarts[0]) ||
                       !l.U32(f.Ecarts[1]) || (f.Ecarts[0] == 0 && f.Ecarts[1] != 0)))
        return Code::DonneesInvalides;

    TAnneau anneau;
    anneau.Cases.fill(TCase{});
    uint16_t series = 0;
    if (!l.U16(series) || series > l.Restant() / OctetsMinSerie)
        return Code::DonneesInvalides;
    size_t finPrecedente = 0;
    int32_t codes[CodesMaxFrise] = {};
    uint32_t nbCodes = 0;
    for (uint16_t s = 0; s < series; ++s) {
        uint16_t debut = 0, nombre = 0;
        TCase c{};
        if (!l.U16(debut) || !l.U16(nombre) || !l.U8(c.Drapeaux))
            return Code::DonneesInvalides;
        // In order, within the ring, each run as long as it goes: a run right after a like one is not VersOctets'.
        if (nombre == 0 || debut < finPrecedente || debut + nombre > CasesFrise)
            return Code::DonneesInvalides;
        const uint8_t d = c.Drapeaux;
        // A code or the history's mark only with a failure.
        if ((d & ~DrapeauxOctets) != 0 || (d & MasqueEtats) == 0 ||
            ((d & (BitCode | BitHistorique)) != 0 && (d & BitEchec) == 0))
            return Code::DonneesInvalides;
        if (((d & BitReussite) != 0 && !l.U8(c.Reussites)) || ((d & BitEchec) != 0 && !l.U8(c.Echecs)) ||
            ((d & BitRedemarrage) != 0 && !l.U8(c.Redemarrages)) || ((d & BitCode) != 0 && !l.I32(c.Code)))
            return Code::DonneesInvalides;
        if (debut == finPrecedente && debut != 0) {
            const TCase &p = anneau.Cases[debut - 1];
            if (p.Drapeaux == c.Drapeaux && p.Reussites == c.Reussites && p.Echecs == c.Echecs &&
                p.Redemarrages == c.Redemarrages && p.Code == c.Code)
                return Code::DonneesInvalides;
        }
        // The older slots keep at most CodesMaxFrise codes: with more, some would be lost on the way in.
        if ((d & BitCode) != 0 && debut < CasesFrise - 1 &&
            std::find(codes, codes + nbCodes, c.Code) == codes + nbCodes) {
            if (nbCodes == CodesMaxFrise)
                return Code::DonneesInvalides;
            codes[nbCodes++] = c.Code;
        }
        std::fill_n(anneau.Cases.begin() + debut, nombre, c);
        finPrecedente = debut + size_t{nombre};
    }
    if (!l.Termine())
        return Code::DonneesInvalides;
    try {
        f.Replie(anneau);
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    }
    frise = std::move(f);
    return Code::Succes;
}

// Whatever a row saw, its strip stays within 3 KB.
static_assert(sizeof(TFrise) + OctetsMaxPaquet + MargePaquet <= 3072);
