#pragma once
// The frames of the pipe between the service and its consoles: a 12-byte header, little-endian (magic, version, type,
// payload length), then the payload. The magic and the version keep their places in every version, so that either
// side tells a peer of another version from garbage as soon as its first 6 bytes are in, whatever follows them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint8_t MagiqueTuyau[4] = {'V', 'E', 'T', 'U'};
// The version this build speaks; a peer announcing another one is refused, never read further.
inline constexpr uint16_t VersionTuyau = 1;
inline constexpr size_t TailleEnteteTuyau = 12;
// The largest payload either side accepts. A frame is held whole before it is decoded, so that a header announcing
// more is refused at once: nothing of its payload is kept. The snapshot goes in pieces, each under this, so that no
// watch, however many rows or journal lines, ever needs a longer one.
inline constexpr uint32_t ContenuMaxTuyau = 1024 * 1024;

// Frame types. Their numbers never change meaning; the refusal keeps its number and layout in every version.
enum class TTypeTuyau : uint16_t
{
    // Service to console.
    Accueil = 1,             // the console is accepted: the snapshot follows
    Refus = 2,               // the console is not: the pipe closes after it
    DebutInstantane = 3,     // the switches, the account, the restart switch, how many rows
    LignesInstantane = 4,    // a piece of the rows, in order
    JournalInstantane = 5,   // a piece of the journal pane's last lines, oldest first
    FinInstantane = 6,       // the snapshot is whole: live changes follow
    LigneModifiee = 7,       // one row's check mark, image, columns or strip
    LignesJournal = 8,       // journal lines, in order
    DebutCycle = 9,          // a watch cycle starts
    FinCycle = 10,           // a cycle ended: its news and the overall state
    RedemarrageModifie = 11, // the restart switch was turned on or off
    Accuse = 12,             // an action's outcome, by its id
    // Console to service.
    BonjourConsole = 100, // the console's version, its first frame
    Action = 101,         // a user's action, with an id of the console's
};

// Who reads: a frame type the other side never sends is as unknown as a number no version uses.
enum class TSensTuyau : uint8_t
{
    VersConsole,
    VersService,
};
[[nodiscard]] bool TypeAttendu(uint16_t type, TSensTuyau sens) noexcept;

// What makes a peer's bytes unreadable. Version alone is a peer speaking another version, told apart so that the
// service answers it a refusal that says so and the console tells its user which versions differ.
enum class TErreurTuyau : uint8_t
{
    Aucune,
    Magique,         // not our pipe's bytes
    Version,         // another version (VersionAnnoncee)
    TypeInconnu,     // a type unknown, or of the other direction
    TropGrand,       // a payload announced past ContenuMaxTuyau
    ContenuInvalide, // a payload its type cannot be read from
    Memoire,         // no room for a payload we would have taken
};

struct TTrameTuyau
{
    TTypeTuyau Type = TTypeTuyau::Accueil;
    std::vector<uint8_t> Contenu;
};

// Appends the frame, header and payload, to `sortie`: 0, Code::ParametreInvalide when the payload is past
// ContenuMaxTuyau, or Code::MemoireInsuffisante (`sortie` then as it was).
[[nodiscard]] uint32_t EcritTrame(TTypeTuyau type, std::span<const uint8_t> contenu,
                                  std::vector<uint8_t> &sortie) noexcept;

// Rebuilds frames from bytes as they arrive, however they are split. A header is judged as soon as its fields are
// in; a payload is kept only once its header was accepted. After an error it stays in error: nothing after it is read.
class TLecteurTrames
{
  public:
    explicit TLecteurTrames(TSensTuyau sens) noexcept : Sens(sens) {}

    enum class TLecture : uint8_t
    {
        Incomplet, // every byte taken, no frame complete yet
        Trame,     // a frame complete, the bytes after it not taken
        Erreur,    // see Erreur()
    };
    // Takes bytes from the front of `octets` up to the end of one frame at most, `octets` moving past them. With
    // Trame, the frame is in `trame`.
    [[nodiscard]] TLecture Prend(std::span<const uint8_t> &octets, TTrameTuyau &trame) noexcept;
    [[nodiscard]] TErreurTuyau Erreur() const noexcept { return Err; }
    // The version the peer's last header announced, once its bytes were in (0 before the first).
    [[nodiscard]] uint16_t VersionAnnoncee() const noexcept { return Version; }
    // A frame it gave could not be used (its payload is wrong): the reader stays in that error.
    void Rompt(TErreurTuyau erreur) noexcept;

  private:
    // Judges the header's fields received so far; false, and Err set, on the first one that is wrong.
    [[nodiscard]] bool JugeEntete() noexcept;

    TSensTuyau Sens;
    TErreurTuyau Err = TErreurTuyau::Aucune;
    uint8_t Entete[TailleEnteteTuyau] = {};
    size_t RecuEntete = 0;
    uint16_t Version = 0;
    uint16_t Type = 0;
    uint32_t Longueur = 0;
    std::vector<uint8_t> Contenu;
};
