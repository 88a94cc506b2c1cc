#include "common/FormatDateLocale.h"

#include <algorithm>
#include <cstdint>

namespace {
struct TNombre
{
    uint32_t Valeur = 0;
    size_t Chiffres = 0;
    size_t Position = 0;
};

std::vector<TNombre> Nombres(std::string_view texte)
{
    std::vector<TNombre> nombres;
    for (size_t i = 0; i < texte.size();) {
        if (texte[i] < '0' || texte[i] > '9') {
            ++i;
            continue;
        }
        TNombre n;
        n.Position = i;
        while (i < texte.size() && texte[i] >= '0' && texte[i] <= '9') {
            if (n.Chiffres < 9)
                n.Valeur = n.Valeur * 10 + static_cast<uint32_t>(texte[i] - '0');
            ++n.Chiffres;
            ++i;
        }
        nombres.push_back(n);
    }
    return nombres;
}

// The letters around the numbers: where a 12-hour clock writes its designator.
std::string Lettres(std::string_view texte)
{
    std::string lettres;
    for (const char c : texte)
        if ((c < '0' || c > '9') && c != ' ' && c != ':' && c != '.' && c != '/' && c != '-' && c != ',')
            lettres += c;
    return lettres;
}

bool JourValide(int annee, int mois, int jour) noexcept
{
    static constexpr int Jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12 || jour < 1)
        return false;
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    return jour <= Jours[mois - 1] + (mois == 2 && bissextile ? 1 : 0);
}
} // namespace

std::optional<TFormatDateLocale> TFormatDateLocale::Deduit(std::string_view apresMidi, std::string_view matin)
{
    const std::vector<TNombre> a = Nombres(apresMidi);
    const std::vector<TNombre> m = Nombres(matin);
    if (a.size() != m.size())
        return std::nullopt;
    TFormatDateLocale format;
    bool annee = false, mois = false, jour = false, heure = false, minute = false, seconde = false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TNombre &n = a[i];
        if (n.Valeur == 2033 && n.Chiffres == 4 && !annee) {
            format.Champs.push_back(TChamp::Annee4);
            annee = true;
        } else if (n.Valeur == 33 && !annee) {
            format.Champs.push_back(TChamp::Annee2);
            annee = true;
        } else if (n.Valeur == 11 && !mois) {
            format.Champs.push_back(TChamp::Mois);
            mois = true;
        } else if (n.Valeur == 22 && !jour) {
            format.Champs.push_back(TChamp::Jour);
            jour = true;
        } else if (n.Valeur == 13 && m[i].Valeur == 1 && !heure) {
            format.Champs.push_back(TChamp::Heure24);
            heure = true;
        } else if (n.Valeur == 1 && m[i].Valeur == 1 && !heure) {
            format.Champs.push_back(TChamp::Heure12);
            heure = true;
        } else if (n.Valeur == 44 && !minute) {
            format.Champs.push_back(TChamp::Minute);
            minute = true;
        } else if (n.Valeur == 55 && !seconde) {
            format.Champs.push_back(TChamp::Seconde);
            seconde = true;
        } else {
            return std::nullopt;
        }
        if (annee && mois && jour && format.ChampsDate == 0)
            format.ChampsDate = format.Champs.size();
    }
    // The date must come first and whole; the time needs its hour and minute.
    if (format.ChampsDate != 3 || !heure || !minute)
        return std::nullopt;
    if (std::find(format.Champs.begin(), format.Champs.end(), TChamp::Heure12) != format.Champs.end()) {
        // Everything after the date: the designator may stand before the time or after it.
        const TNombre &finA = a[format.ChampsDate - 1];
        const TNombre &finM = m[format.ChampsDate - 1];
        format.ApresMidi = Lettres(apresMidi.substr(finA.Position + finA.Chiffres));
        format.Matin = Lettres(matin.substr(finM.Position + finM.Chiffres));
        if (format.ApresMidi == format.Matin)
            return std::nullopt;
    }
    return format;
}

std::optional<TDateHeure> TFormatDateLocale::Lit(std::string_view texte) const
{
    const std::vector<TNombre> n = Nombres(texte);
    // The system leaves the time out at midnight.
    if (n.size() != Champs.size() && n.size() != ChampsDate)
        return std::nullopt;
    TComposantsDateHeure c;
    c.Heure = 0;
    bool apresMidi = false;
    for (size_t i = 0; i < n.size(); ++i) {
        if (n[i].Chiffres > 4)
            return std::nullopt;
        const int v = static_cast<int>(n[i].Valeur);
        switch (Champs[i]) {
        case TChamp::Annee2:
            c.Annee = 2000 + v;
            break;
        case TChamp::Annee4:
            c.Annee = v;
            break;
        case TChamp::Mois:
            c.Mois = v;
            break;
        case TChamp::Jour:
            c.Jour = v;
            break;
        case TChamp::Heure24:
            c.Heure = v;
            break;
        case TChamp::Heure12:
            if (v < 1 || v > 12)
                return std::nullopt;
            c.Heure = v % 12;
            break;
        case TChamp::Minute:
            c.Minute = v;
            break;
        case TChamp::Seconde:
            c.Seconde = v;
            break;
        }
    }
    if (n.size() == Champs.size() && !ApresMidi.empty()) {
        const std::string lettres = Lettres(texte.substr(n[ChampsDate - 1].Position + n[ChampsDate - 1].Chiffres));
        if (lettres == ApresMidi)
            apresMidi = true;
        else if (lettres != Matin)
            return std::nullopt;
        if (apresMidi)
            c.Heure += 12;
    }
    if (c.Annee < 1900 || c.Annee > 9999 || !JourValide(c.Annee, c.Mois, c.Jour) || c.Heure > 23 || c.Minute > 59 ||
        c.Seconde > 59)
        return std::nullopt;
    return ComposeDateHeure(c);
}
