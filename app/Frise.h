#pragma once
// A server's timeline strip: what the console saw of it over the last hours, kept in a fixed ring of time slots and
// merged into as many buckets as its column has room for. Times are milliseconds of the console's local clock.
#include <cstdint>
#include <memory>
#include <optional>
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
// An observation covers the time back to the row's previous one when that is at most this old: a server asked every
// cycle shows no gaps between its cycles, while a console stopped or a row unchecked for longer leaves its time grey.
inline constexpr int64_t CouvertureMaxFriseMs = 120000;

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
    uint32_t Echecs = 0;      // failed queries counted by this console
    bool EnPanne = false;     // a failure seen, counted or told by the history
    bool Historique = false;  // told by the outage history
    std::optional<int32_t> PremierCode;
    uint32_t Redemarrages = 0; // restart attempts started
    bool RedemarrageRetenu = false; // a restart running, given up or held
    bool Maintenance = false;
};

class TFrise
{
  public:
    // A slot: 4 bytes.
    struct TCase
    {
        uint8_t Reussites = 0;    // counts saturate at 255
        uint8_t Echecs = 0;
        uint8_t Redemarrages = 0;
        uint8_t Drapeaux = 0;     // the states seen, one bit each
    };

    // Seen at tMs: the slots back to the previous observation (when recent) take the state, and the counts go to tMs's
    // slot. A failure keeps its code when it is its slot's first. A restart attempt counts one; Redemarrage with
    // compte false is a restart running, given up or held. True when the colour of a drawn slot may have changed.
    bool Note(const TEchelleFrise &echelle, int64_t tMs, TEtatFrise etat, int32_t code = 0, bool compte = true);
    // The row stopped being watched (unchecked): its next observation covers its own slot only.
    void Interrompt() noexcept { DerniereObservation.reset(); }
    // An episode told by the outage history: its slots show a failure with its first code. Nothing is counted, the
    // row's observations are left alone, and slots already past the ring are not touched.
    void MarquePanne(const TEchelleFrise &echelle, int64_t debutMs, int64_t finMs, int32_t code);

    // Bucket `seau` of `nbSeaux`, the newest slot shown being `derniere`.
    [[nodiscard]] TEtatFrise EtatSeau(int64_t derniere, uint32_t seau, uint32_t nbSeaux) const noexcept;
    [[nodiscard]] TResumeSeau ResumeSeau(const TEchelleFrise &echelle, int64_t derniere, uint32_t seau,
                                         uint32_t nbSeaux) const;
    // The memory the row's strip holds, for the benchmarks' figures.
    [[nodiscard]] size_t Octets() const noexcept;

  private:
    // The slot of that index, or nullptr when the ring does not hold it (never written, or older than the ring).
    [[nodiscard]] const TCase *Lit(int64_t index) const noexcept;
    // The slot of that index made current (the ring moved on when it is newer), or nullptr when it is too old.
    TCase *Ecrit(int64_t index);
    void GardeCode(int64_t index, int32_t code);

    std::unique_ptr<TCase[]> Cases; // CasesFrise slots, made at the first observation
    int64_t Derniere = 0;           // index of the newest slot written
    std::optional<int64_t> DerniereObservation;
    // The first failure code of the slots that have one, oldest first: failures are rare, a code per slot is not.
    std::vector<std::pair<int64_t, int32_t>> Codes;
};
