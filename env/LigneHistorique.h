#pragma once
// The outage history: one line per error episode of a server, for a spreadsheet set up for France.
#include "common/DateHeure.h"
#include "env/CoupeLog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One error episode, as the history file records it. Texts are in the ANSI code page; dates come already
// written as the log writes them.
struct TEpisodePanne
{
    std::string Serveur;
    std::string Debut;
    std::string Fin; // empty while the episode is still open
    uint32_t DureeSecondes = 0;
    int32_t CodePremiereErreur = 0;
    std::string TexteErreur;
    int32_t Tentatives = 0;                           // restart attempts made during the episode
    std::optional<int32_t> ResultatDerniereTentative; // none when no attempt was made
};

// The history file is cut once it has reached this size.
inline constexpr uint64_t TailleCoupeHistorique = 5242880;

// The column titles, in UTF-8 (the writer turns them into the ANSI code page), without the line break.
inline constexpr std::string_view EnteteHistoriqueUtf8 =
    "Serveur;Début;Fin;Durée (s);Code;Erreur;Tentatives de redémarrage;Résultat dernière tentative";

// One field: as it is, or between double quotes with its inner quotes doubled when it holds a semicolon, a
// double quote or a line break.
[[nodiscard]] std::string ChampHistorique(std::string_view texte);
// The episode's line, fields separated by semicolons, CR LF included.
[[nodiscard]] std::string ComposeLigneHistorique(const TEpisodePanne &episode);

// The history's cut: the header line stays, the oldest lines after it go as the log's cut would have them go, but
// only ever at the end of a record: a CR LF inside a quoted field (a system message of two lines) is no cut point.
// A file whose quotes never close again is cut by the log's rule all the same, so that it stays bounded. None when
// nothing would go.
[[nodiscard]] std::optional<TPartiesConservees> CoupeHistorique(std::string_view contenu) noexcept;

// The new file beside the history that takes the lines still unwritten when the console closes: the history's
// path with its ".csv" (any case; added when missing) replaced by "-", the local date and time as YYYYMMDD-HHMMSS,
// then "-<numero>" from 2 on (when that name is taken already), and ".csv".
[[nodiscard]] std::string CheminHistoriqueDate(std::string_view historique, TDateHeure quand, unsigned numero);
