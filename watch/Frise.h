#pragma once
// A server's timeline strip: what the console saw of it over the last hours, kept in a fixed ring of time slots and
// merged into as many buckets as its column has room for.
//
// Times are milliseconds of a clock that does not go back (the console's monotonic clock), the history's episodes
// brought onto it. The unit reads no clock and holds to that clock as follows: a time later than the ring's newest
// slot means that much time passed (more than the strip's span: the ring starts afresh); should a time ever be earlier
// than the newest slot, as when a clock that ran fast is set right, the ring's slots are taken back with it, its
// newest slot being the observation's: nothing is lost, the strip neither empties nor stops. A history episode is the
// past by nature: it marks the slots the ring still holds and moves nothing back.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// What was seen during a stretch of time, weakest first: a bucket shows the strongest state seen in it.
enum class TEtatFrise : uint8_t
{
    Inconnu,     // nothing seen: unchecked, console not running, time the history does not tell
    Reussite,    // the server answered
    Maintenance, // under maintenance, not asked
    Echec,       // a query failed, or the history tells of an episode
    Redemarrage, // a restart attempted, running, given up or held
};

// The slots of each row's ring: the finest grain kept. A column up to this many times the smallest bucket width
// draws one slot per bucket; a wider one draws wider buckets, with nothing thrown away that it would need.
inline constexpr uint32_t CasesFrise = 640;
// The smallest width of a bucket, in pixels.
inline constexpr int LargeurMinSeauFrise = 3;
// An observation covers the time back to the row's previous one when that is at most this old, or within the row's
// own pace (see TFrise::Note): a server asked every cycle shows no gaps between its cycles, while a console stopped or
// a row unchecked for longer leaves its time grey.
inline constexpr int64_t CouvertureMinFriseMs = 120000;
// The failure codes a ring's older slots keep, the most recent ones: a real server shows a handful. An older slot
// whose code is not among them keeps its failure and loses its code (the tooltip gives none for it).
inline constexpr uint32_t CodesMaxFrise = 15;

// The slots' grain for a strip of so many hours.
class TEchelleFrise
{
  public:
    explicit TEchelleFrise(uint32_t heures) noexcept;
    [[nodiscard]] uint32_t Heures() const noexcept { return NbHeures; }
    [[nodiscard]] int64_t DureeCaseMs() const noexcept { return Duree; }
    // The slot a moment falls in, counted from the clock's origin.
    [[nodiscard]] int64_t Case(int64_t tMs) const noexcept;
    [[nodiscard]] int64_t DebutCase(int64_t cases) const noexcept { return cases * Duree; }
    // How many buckets a column of that width draws: as many as fit at the smallest width, at most one per slot.
    [[nodiscard]] static uint32_t NombreSeaux(int largeurPixels) noexcept;
    // The slots of bucket `seau` of `nbSeaux` when the newest slot shown is `derniere`: [premier, fin).
    [[nodiscard]] static std::pair<int64_t, int64_t> CasesDuSeau(int64_t derniere, uint32_t seau,
                                                                 uint32_t nbSeaux) noexcept;

  private:
    uint32_t NbHeures;
    int64_t Duree;
};

// What a bucket saw, for its colour and its tooltip.
struct TResumeSeau
{
    TEtatFrise Etat = TEtatFrise::Inconnu;
    int64_t DebutMs = 0;
    int64_t FinMs = 0;
    uint32_t Reussites = 0;
    uint32_t Echecs = 0;     // failed queries counted by this console
    bool EnPanne = false;    // a failure seen, counted or told by the history
    bool Historique = false; // told by the outage history
    std::optional<int32_t> PremierCode;
    uint32_t Redemarrages = 0;      // restart attempts started
    bool RedemarrageRetenu = false; // a restart running, given up or held
    bool Maintenance = false;
};

// A row's strip. Each slot keeps its counts of answers, failures and restart attempts (up to 255 each), the states seen
// and its first failure code. The newest slot is kept plain, so that the observations of a cycle cost a few
// operations; the older ones are packed, about a byte a slot while a server's state holds and never more than 35 bits:
// under 1 KB a row while its state and code hold, under 3 KB whatever it saw. When the newest slot moves on, it joins
// the packet's end; the packet is rewritten once in 32 moves, and when older slots change.
class TFrise
{
  public:
    // Seen at tMs: the slots back to the previous observation (when covered) take the state, and the counts go to
    // tMs's slot. A failure keeps its code when it is its slot's first. A restart attempt counts one; Redemarrage with
    // compte false is a restart running, given up or held. True when the colour of a drawn slot may have changed.
    // An observation covers back to the row's previous one when that is at most CouvertureMinFriseMs old, or at most
    // one and a half times the row's last two intervals between observations: the row's pace, however slow its cycles.
    // ecartCyclesMs stands for that pace while the row has measured none (the gap after its first observation, after
    // Interrompt or after its clock went back): the console passes the pace of its cycles (their period, or the last
    // one's length when longer; 0 before its first cycle ended).
    bool Note(const TEchelleFrise &echelle, int64_t tMs, TEtatFrise etat, int32_t code = 0, bool compte = true,
              int64_t ecartCyclesMs = 0);
    // The row stopped being watched (unchecked): its next observation covers its own slot only, and its pace is
    // measured afresh.
    void Interrompt() noexcept;
    // An episode told by the outage history: its slots show a failure with its first code. Nothing is counted, the
    // row's observations are left alone, and slots already past the ring are not touched.
    void MarquePanne(const TEchelleFrise &echelle, int64_t debutMs, int64_t finMs, int32_t code);

    // Every bucket of a cell, oldest first, as state numbers (TEtatFrise), the newest slot shown being `derniere`:
    // etats.size() buckets, the ring read once.
    void EtatsSeaux(int64_t derniere, std::span<uint8_t> etats) const noexcept;
    // Bucket `seau` of `nbSeaux` alone: the ring read for one bucket (a cell's drawing uses EtatsSeaux).
    [[nodiscard]] TEtatFrise EtatSeau(int64_t derniere, uint32_t seau, uint32_t nbSeaux) const noexcept;
    [[nodiscard]] TResumeSeau ResumeSeau(const TEchelleFrise &echelle, int64_t derniere, uint32_t seau,
                                         uint32_t nbSeaux) const;
    // Everything the row's strip holds, itself and its heap block, in bytes.
    [[nodiscard]] size_t Octets() const noexcept;

    // The strip as bytes, appended to `sortie`, for a console that draws it from the service's pipe: its format's
    // number, the ring's newest slot and the row's pace, then the runs of slots that saw something. The same strip
    // always gives the same bytes. May throw std::bad_alloc.
    void VersOctets(std::vector<uint8_t> &sortie) const;
    // A strip rebuilt from such bytes, as a peer sent them: every field checked, and the bytes must be those
    // VersOctets writes for the strip they describe. 0, Code::DonneesInvalides or Code::MemoireInsuffisante;
    // `frise` is replaced only on success. The rebuilt strip draws and tells what the original did.
    [[nodiscard]] static uint32_t DepuisOctets(std::span<const uint8_t> octets, TFrise &frise) noexcept;

  private:
    // A slot as read and written: the states seen (and whether the failure's code is known), counts, first code.
    struct TCase
    {
        uint8_t Drapeaux;
        uint8_t Reussites;
        uint8_t Echecs;
        uint8_t Redemarrages;
        int32_t Code;
    };
    // The slot the packet's next record is written against: the last one that saw something, its code's index.
    struct TReference
    {
        uint8_t Etats = 0;
        uint8_t Reussites = 0;
        uint8_t Echecs = 0;
        uint8_t Redemarrages = 0;
        uint8_t IndexCode = CodesMaxFrise;
    };
    struct TAnneau;
    class TLecteur;
    class TEncodeur;

    // The whole ring plain, oldest slot first, its newest slot being `derniere` (at least the ring's own), and back.
    void Deplie(TAnneau &anneau, int64_t derniere) const noexcept;
    void Replie(const TAnneau &anneau);
    // The slot leaving the newest place and `nombreSuite` slots alike `suite` after it, added at the packet's end
    // without rewriting it. False when only a rewrite can: too many slots past the ring, or a code with no room.
    bool Empile(const TCase &sortante, const TCase &suite, uint32_t nombreSuite);
    // The span an observation covers back, from the row's pace.
    [[nodiscard]] int64_t Couverture(int64_t ecartCyclesMs) const noexcept;
    // Calls f(index, nombre, case) for each run of the ring's slots that saw something, oldest first, the newest last.
    template <class F> void Parcourt(F &&f) const;
    // The states of the slots in [debut, fin) together, and the first failing slot's code.
    [[nodiscard]] TResumeSeau Resume(int64_t debut, int64_t fin) const noexcept;

    // The older slots packed: the codes they use, then one record per slot or run of slots, oldest first. It may
    // still hold a few slots the ring has moved past, until the next rewrite.
    std::vector<uint8_t> Paquet;
    int64_t Derniere = 0;              // index of the newest slot, valid once Existe
    int64_t DerniereObservation = 0;   // valid while Observee
    uint32_t Ecarts[2] = {0, 0};       // the row's last two intervals between observations, in ms (0: not measured)
    TCase Courante{};                  // the newest slot, plain
    TReference FinPaquet;              // what the packet's next record is written against
    uint16_t CasesPaquet = 0;          // the slots the packet holds, up to the newest but one: older ones saw nothing
    uint16_t BitsPaquet = 0;           // the bits of its records
    uint16_t SeriePaquet = UINT16_MAX; // where its last record begins when that is a run
    bool Existe = false;
    bool Observee = false;
};
