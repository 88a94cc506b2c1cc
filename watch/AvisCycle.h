#pragma once
// What a cycle has to tell through a notification balloon: the servers that entered an error episode, the restarts
// given up, the restarts held or resumed. One balloon at most per cycle.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TAvisCycle
{
    std::vector<std::string> EntresEnErreur;
    std::vector<std::string> Abandons;
    std::optional<bool> Suspension; // true: restarts held from this cycle on; false: resumed

    [[nodiscard]] bool Vide() const noexcept { return EntresEnErreur.empty() && Abandons.empty() && !Suspension; }
    friend bool operator==(const TAvisCycle &, const TAvisCycle &) = default;
};

// At most this many servers are named in a line; the rest are counted.
inline constexpr size_t ServeursNommesParAvis = 3;

// A server named in the cycle's news; short of memory the balloon goes without it (the journal has it).
void NoteAvis(std::vector<std::string> &serveurs, const std::string &nom) noexcept;

// Our words (UTF-8 in the sources) in the encoding of the servers' names.
using TConversionTexte = std::string (*)(std::string_view utf8);

// The balloon's text, one line per kind of news; empty when there is none. The names go in as they are (the console
// reads them in the ANSI code page), each word around them through `mots`.
[[nodiscard]] std::string TexteAvis(const TAvisCycle &avis, TConversionTexte mots);
