#pragma once
// The messages of the pipe between the service and its consoles, each the payload of one frame type. A console that
// connects says its version; the service welcomes it or refuses it, then sends a snapshot of the watch in pieces (its
// rows, the journal pane's last lines) and after it every change as the watch reports it; the console sends the
// user's actions, each with an id the service's acknowledgement repeats with its result code. Texts are bytes in the
// console's ANSI code page, as the watch holds them.
#include "watch/AvisCycle.h"
#include "watch/EtatGlobal.h"
#include "watch/PanneGenerale.h"
#include "watch/TrameTuyau.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

// Service to console: the console is accepted, the snapshot follows.
struct TAccueilTuyau
{
    uint16_t Version = VersionTuyau;
    friend bool operator==(const TAccueilTuyau &, const TAccueilTuyau &) = default;
};

enum class TRaisonRefus : uint8_t
{
    AutreVersion = 1,   // the console speaks another version
    TropDeConsoles = 2, // the service serves as many as it takes
    AccesRefuse = 3,    // the console's user may not act on the watch
    Protocole = 4,      // the console sent what cannot be read
};

// Service to console, the pipe closing after it.
struct TRefusTuyau
{
    uint16_t Version = VersionTuyau; // the service's
    TRaisonRefus Raison = TRaisonRefus::AutreVersion;
    std::string Texte;
    friend bool operator==(const TRefusTuyau &, const TRefusTuyau &) = default;
};

// The snapshot's first piece: what holds for the whole watch.
struct TDebutInstantane
{
    uint32_t NombreLignes = 0;
    bool Redemarrage = false; // the restart switch
    uint32_t HeuresFrise = 0; // the strips' span; 0: no strips
    std::string Parametres;   // the switches in force, as the journal says them
    std::string Compte;       // the account the service runs under
    friend bool operator==(const TDebutInstantane &, const TDebutInstantane &) = default;
};

// A row as the snapshot gives it.
struct TLigneTuyau
{
    std::string Nom;
    bool Coche = false;
    uint8_t Image = 0;                 // TRepereLignes::EImage
    std::array<std::string, 5> Textes; // columns 1 to 5
    std::vector<uint8_t> Frise;        // the strip as TFrise::VersOctets wrote it; empty without strips
    friend bool operator==(const TLigneTuyau &, const TLigneTuyau &) = default;
};

// Rows of the snapshot, in order from row `Premiere`.
struct TLignesInstantane
{
    uint32_t Premiere = 0;
    std::vector<TLigneTuyau> Lignes;
    friend bool operator==(const TLignesInstantane &, const TLignesInstantane &) = default;
};

// The journal pane's last lines, oldest first, a piece of them.
struct TJournalInstantane
{
    std::vector<std::string> Lignes;
    friend bool operator==(const TJournalInstantane &, const TJournalInstantane &) = default;
};

struct TFinInstantane
{
    friend bool operator==(const TFinInstantane &, const TFinInstantane &) = default;
};

// One row changed: the ChangementLigne bits say which fields are given; the others stay as they were (and empty here).
struct TLigneModifieeTuyau
{
    uint32_t Ligne = 0;
    uint32_t Changements = 0;
    bool Coche = false;
    uint8_t Image = 0;
    std::array<std::string, 5> Textes;
    std::vector<uint8_t> Frise; // never empty with ChangementLigne::Frise
    friend bool operator==(const TLigneModifieeTuyau &, const TLigneModifieeTuyau &) = default;
};

// Journal lines, in order, as the pane receives them.
struct TLignesJournalTuyau
{
    std::vector<std::string> Lignes;
    friend bool operator==(const TLignesJournalTuyau &, const TLignesJournalTuyau &) = default;
};

struct TDebutCycleTuyau
{
    friend bool operator==(const TDebutCycleTuyau &, const TDebutCycleTuyau &) = default;
};

// A cycle ended: the overall state, what the cycle saw, its news (the balloon) and the watch's duration so far.
struct TFinCycleTuyau
{
    TEtatGlobal Etat = TEtatGlobal::RienSurveille;
    TBilanCycle Bilan;
    TAvisCycle Avis;
    bool DemarrageReussi = false;
    uint32_t SecondesSurveillance = 0; // only after a successful start-up
    friend bool operator==(const TFinCycleTuyau &, const TFinCycleTuyau &) = default;
};

struct TRedemarrageModifieTuyau
{
    bool Actif = false;
    friend bool operator==(const TRedemarrageModifieTuyau &, const TRedemarrageModifieTuyau &) = default;
};

// An action's outcome: its id, and 0 or the error that kept it from being done.
struct TAccuseTuyau
{
    uint32_t Id = 0;
    uint32_t Code = 0;
    friend bool operator==(const TAccuseTuyau &, const TAccuseTuyau &) = default;
};

// Console to service, its first message.
struct TBonjourConsoleTuyau
{
    uint16_t Version = VersionTuyau;
    friend bool operator==(const TBonjourConsoleTuyau &, const TBonjourConsoleTuyau &) = default;
};

enum class TGenreAction : uint8_t
{
    Coche = 1, // the row
    Decoche = 2,
    ToutCocher = 3,
    RienCocher = 4,
    RedemarrageActif = 5,
    RedemarrageInactif = 6,
    Maintenance = 7,    // the row's server, for Minutes
    FinMaintenance = 8, // the row's server
};

// Console to service: a user's action. Ligne only for the actions on a row, Minutes only for Maintenance (at least 1);
// both 0 otherwise.
struct TActionTuyau
{
    uint32_t Id = 0;
    TGenreAction Genre = TGenreAction::ToutCocher;
    uint32_t Ligne = 0;
    uint32_t Minutes = 0;
    friend bool operator==(const TActionTuyau &, const TActionTuyau &) = default;
};

// Any message, in TTypeTuyau's order.
using TMessageTuyau =
    std::variant<TAccueilTuyau, TRefusTuyau, TDebutInstantane, TLignesInstantane, TJournalInstantane, TFinInstantane,
                 TLigneModifieeTuyau, TLignesJournalTuyau, TDebutCycleTuyau, TFinCycleTuyau, TRedemarrageModifieTuyau,
                 TAccuseTuyau, TBonjourConsoleTuyau, TActionTuyau>;

// The frame type of each of TMessageTuyau's alternatives, in the variant's order.
inline constexpr TTypeTuyau TypesMessagesTuyau[] = {
    TTypeTuyau::Accueil,
    TTypeTuyau::Refus,
    TTypeTuyau::DebutInstantane,
    TTypeTuyau::LignesInstantane,
    TTypeTuyau::JournalInstantane,
    TTypeTuyau::FinInstantane,
    TTypeTuyau::LigneModifiee,
    TTypeTuyau::LignesJournal,
    TTypeTuyau::DebutCycle,
    TTypeTuyau::FinCycle,
    TTypeTuyau::RedemarrageModifie,
    TTypeTuyau::Accuse,
    TTypeTuyau::BonjourConsole,
    TTypeTuyau::Action,
};

[[nodiscard]] TTypeTuyau TypeMessage(const TMessageTuyau &message) noexcept;

// Appends the message's frame to `sortie`: 0; Code::ParametreInvalide when its payload would be past ContenuMaxTuyau
// or the message is one DecodeMessage refuses (a message the other side could not read is never sent); or
// Code::MemoireInsuffisante. `sortie` is left as it was on failure.
[[nodiscard]] uint32_t EncodeMessage(const TMessageTuyau &message, std::vector<uint8_t> &sortie) noexcept;

// The message a frame carries: Aucune; ContenuInvalide for a payload cut short, longer than its message, with a
// count or a length past its end, a value out of range or a strip that does not rebuild; or Memoire.
[[nodiscard]] TErreurTuyau DecodeMessage(const TTrameTuyau &trame, TMessageTuyau &message) noexcept;

// The snapshot's rows from row `premiere` on, in as many LignesInstantane frames as their size needs, each as full as
// ContenuMaxTuyau lets it (none for no row), appended to `sortie`; Code::ParametreInvalide when one row alone is too
// large, nothing appended then.
[[nodiscard]] uint32_t EncodeLignesInstantane(uint32_t premiere, std::span<const TLigneTuyau> lignes,
                                              std::vector<uint8_t> &sortie) noexcept;
// The same for the journal pane's lines, in JournalInstantane frames.
[[nodiscard]] uint32_t EncodeJournalInstantane(std::span<const std::string> lignes,
                                               std::vector<uint8_t> &sortie) noexcept;

// Frames read into messages: TLecteurTrames, a payload that cannot be read putting it in error too.
class TLecteurMessages
{
  public:
    explicit TLecteurMessages(TSensTuyau sens) noexcept : Trames(sens) {}
    // As TLecteurTrames::Prend, with the frame's message.
    [[nodiscard]] TLecteurTrames::TLecture Prend(std::span<const uint8_t> &octets, TMessageTuyau &message) noexcept;
    [[nodiscard]] TErreurTuyau Erreur() const noexcept { return Trames.Erreur(); }
    [[nodiscard]] uint16_t VersionAnnoncee() const noexcept { return Trames.VersionAnnoncee(); }

  private:
    TLecteurTrames Trames;
    TTrameTuyau Trame;
};
