#pragma once
// One row of the watch: the server it names, whether it is checked, the image and the five column texts it shows,
// and the monitor behind it. The watch owns the rows; a host shows them.
#include "watch/SurveilleUnServeur.h"

#include <cstdint>
#include <memory>
#include <string>

// What a row shows, as both the watch and its hosts number it.
struct TRepereLignes
{
    // Row state images.
    enum EImage : int
    {
        ImageNonCoche = 0,
        ImageEnCours = 1,
        ImageOk = 2,
        ImageAvertissement = 3,
        ImageErreur = 4,
        ImageMaintenance = 5,
    };
    // Columns of the server list; the watch keeps the texts of 1 to 5, the caption is the server's name.
    enum EColonne : int
    {
        ColonneNom = 0,
        ColonneDateService = 1,
        ColonneNbErreurs = 2,
        ColonneDateErreur = 3,
        ColonneTypeErreur = 4,
        ColonneDureeErreur = 5,
        ColonneFrise = 6, // with /frise, drawn by the host from the row's strip
    };
    static constexpr int NombreColonnesTexte = 5;
};

struct TLigneSurveillance
{
    std::string Nom;
    bool Coche = false;
    int Image = TRepereLignes::ImageNonCoche;
    // Columns 1 to 5, in TRepereLignes::EColonne's order; empty until something is written to them.
    std::string Textes[TRepereLignes::NombreColonnesTexte];
    // Absent when it could not be made: the cycle passes the row by.
    std::unique_ptr<TSurveilleUnServeur> Surveillant;
};

// What changed in a row, as the watch reports it: bits of these, the texts one bit per column.
namespace ChangementLigne {
inline constexpr uint32_t Coche = 1u << 0;
inline constexpr uint32_t Image = 1u << 1;
inline constexpr uint32_t Frise = 1u << 2;
// Column 1 to 5.
[[nodiscard]] constexpr uint32_t Texte(int colonne) noexcept
{
    return 1u << (2 + colonne);
}
} // namespace ChangementLigne
