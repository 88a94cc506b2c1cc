#pragma once
// The kinds of line that go to the Windows event log, each with its own event id and type, so that an alerting
// rule can match an id instead of a text. The message table (MessagesEvenements.mc) has a message for each id.
#include <cstdint>

enum class TGenreEvenement
{
    DebutSurveillance,
    FinSurveillance,
    PremiereErreur,
    TentativeRedemarrage,
    ServiceRedemarre,
    ErreurRedemarrage,
    ServiceOk,
    SuspensionRedemarrages,
    RepriseRedemarrages,
    AbandonRedemarrage,
    DebutMaintenance,
    FinMaintenance,
    // The watch could not start (no server list): the service says why before it stops.
    DemarrageImpossible,
};
// The last kind, for tables that go through every kind.
inline constexpr TGenreEvenement DernierGenreEvenement = TGenreEvenement::DemarrageImpossible;

// The event log's types, with the values of EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE and
// EVENTLOG_INFORMATION_TYPE, so that this table needs no Windows header.
enum class TTypeEvenement : uint16_t
{
    Erreur = 0x0001,
    Avertissement = 0x0002,
    Information = 0x0004,
};

struct TDescriptionEvenement
{
    uint32_t Id;
    TTypeEvenement Type;
};

// Small ids without severity bits, so that event viewers show them as they are: 1xx for the monitoring itself,
// 2xx for the lines of the watch cycle.
[[nodiscard]] constexpr TDescriptionEvenement DescriptionEvenement(TGenreEvenement genre) noexcept
{
    switch (genre) {
    case TGenreEvenement::DebutSurveillance:
        return {100, TTypeEvenement::Information};
    case TGenreEvenement::FinSurveillance:
        return {101, TTypeEvenement::Information};
    case TGenreEvenement::PremiereErreur:
        return {200, TTypeEvenement::Erreur};
    case TGenreEvenement::TentativeRedemarrage:
        return {201, TTypeEvenement::Avertissement};
    case TGenreEvenement::ServiceRedemarre:
        return {202, TTypeEvenement::Information};
    case TGenreEvenement::ErreurRedemarrage:
        return {203, TTypeEvenement::Erreur};
    case TGenreEvenement::ServiceOk:
        return {204, TTypeEvenement::Information};
    case TGenreEvenement::SuspensionRedemarrages:
        return {205, TTypeEvenement::Avertissement};
    case TGenreEvenement::RepriseRedemarrages:
        return {206, TTypeEvenement::Information};
    case TGenreEvenement::AbandonRedemarrage:
        return {207, TTypeEvenement::Avertissement};
    case TGenreEvenement::DebutMaintenance:
        return {208, TTypeEvenement::Information};
    case TGenreEvenement::FinMaintenance:
        return {209, TTypeEvenement::Information};
    case TGenreEvenement::DemarrageImpossible:
        return {110, TTypeEvenement::Erreur};
    }
    return {0, TTypeEvenement::Information};
}
