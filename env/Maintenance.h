#pragma once
// Servers under maintenance: a text file that deploy scripts fill through MaintenanceServeur.exe and that the
// console reads at each cycle to skip those servers. One line per server: its name, a tab, the end of its
// maintenance in UTC written AAAA-MM-JJTHH:MM:SSZ. Lines are written with CR LF and read with LF or CR LF.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Instants are whole seconds since 1970-01-01T00:00:00Z, without leap seconds. The text form holds four digits of
// year: these are the first and last instants it can write, 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
inline constexpr int64_t InstantUtcMin = -62167219200;
inline constexpr int64_t InstantUtcMax = 253402300799;

struct TEntreeMaintenance
{
    std::string Serveur;
    int64_t FinUtc = 0;
};

enum class TDefautLigneMaintenance
{
    SansTabulation,
    NomVide,
    RetourChariotDansLeNom, // a CR other than the one that ends the line
    DateIllisible,
};

struct TLigneMaintenanceIllisible
{
    size_t Numero = 0; // from 1, every line counted, empty ones included
    TDefautLigneMaintenance Defaut = TDefautLigneMaintenance::SansTabulation;
};

struct TLectureMaintenance
{
    // One per server, in the order of its first line, with the name and end time of its last line.
    std::vector<TEntreeMaintenance> Entrees;
    std::vector<TLigneMaintenanceIllisible> Illisibles;
    // Servers listed more than once, each once, as their first line spells them.
    std::vector<std::string> Doublons;
};

// Reads the file's content. Empty lines are skipped; a line that cannot be read is reported and the others still
// count. Names are compared ignoring the case of ASCII letters only.
[[nodiscard]] TLectureMaintenance AnalyseMaintenance(std::string_view contenu);
// Why a line could not be read, a short French text (UTF-8, as our literals are).
[[nodiscard]] std::string TexteDefautLigneMaintenance(TDefautLigneMaintenance defaut);

// AAAA-MM-JJTHH:MM:SSZ exactly (upper-case T and Z, a real calendar date, hours 00 to 23, no leap second).
[[nodiscard]] std::optional<int64_t> LitInstantUtc(std::string_view texte);
// The reverse; an instant outside InstantUtcMin..InstantUtcMax is written as the nearest of the two.
[[nodiscard]] std::string TexteInstantUtc(int64_t secondes);

// A name that can stand in the file: not empty, no tab, CR or LF.
[[nodiscard]] bool NomServeurMaintenanceValide(std::string_view serveur) noexcept;

// The file's new content once the server's entry is set to end at finUtc (its line keeps its place, or comes last
// when the server was not listed) or removed (finUtc empty). Every entry that ends at or before `maintenant` goes,
// the server's own included, and so do empty lines and the earlier lines of a server listed twice. A line that
// cannot be read stays as it is, byte for byte, in its place: it may be a hand-written line with a typo, which a
// deploy script's change must not erase; it keeps its own line end (CR LF is added to a last line that had none).
// Every other line ends with CR LF. `gardees`, when given, gets those lines numbered as in the new content. None
// (nothing to write) when the name is not valid or finUtc cannot be written.
[[nodiscard]] std::optional<std::string> ContenuModifie(std::string_view contenu, const std::string &serveur,
                                                        std::optional<int64_t> finUtc, int64_t maintenant,
                                                        std::vector<TLigneMaintenanceIllisible> *gardees = nullptr);

// The end of the server's maintenance when it is still running at `maintenant` (it ends after that instant).
[[nodiscard]] std::optional<int64_t> FinMaintenance(const std::vector<TEntreeMaintenance> &entrees,
                                                    std::string_view serveur, int64_t maintenant);
