#pragma once
// Reading back a date and time the system wrote in the user's format (short date, a blank, the time; the time left
// out at midnight). The format is learnt from samples the system wrote of a known moment, so any order of the fields,
// any separators, two- or four-digit years and 12-hour clocks read back; a format that writes the month as a word does
// not, and its dates are taken as unreadable.
#include "common/DateHeure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The known moment the samples must be written of: 22 November 2033, at 13:44:55 and at 01:44:55.
inline constexpr TComposantsDateHeure MomentApresMidiFormat{2033, 11, 22, 13, 44, 55, 0};
inline constexpr TComposantsDateHeure MomentMatinFormat{2033, 11, 22, 1, 44, 55, 0};

class TFormatDateLocale
{
  public:
    // The format of the two samples; none when their numbers cannot all be told apart.
    [[nodiscard]] static std::optional<TFormatDateLocale> Deduit(std::string_view apresMidi, std::string_view matin);
    // The moment written, or none when the text is not of this format or not a real date.
    [[nodiscard]] std::optional<TDateHeure> Lit(std::string_view texte) const;

  private:
    enum class TChamp : unsigned char
    {
        Annee2,
        Annee4,
        Mois,
        Jour,
        Heure24,
        Heure12,
        Minute,
        Seconde,
    };
    std::vector<TChamp> Champs;  // in the order they are written
    size_t ChampsDate = 0;       // how many of them the date alone has
    std::string Matin, ApresMidi; // the 12-hour clock's designators
};
