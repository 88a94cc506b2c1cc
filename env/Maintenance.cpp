#include "env/Maintenance.h"

#include "common/ComparaisonAscii.h"

#include <unordered_map>
#include <unordered_set>

namespace {
constexpr int64_t SecondesParJour = 86400;
// AAAA-MM-JJTHH:MM:SSZ
constexpr size_t LongueurInstant = 20;

bool Bissextile(int64_t annee) noexcept
{
    return annee % 4 == 0 && (annee % 100 != 0 || annee % 400 == 0);
}

unsigned JoursDuMois(int64_t annee, unsigned mois) noexcept
{
    constexpr unsigned Jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return mois == 2 && Bissextile(annee) ? 29u : Jours[mois - 1];
}

// Days from 1970-01-01 to that date of the proleptic Gregorian calendar. Years are counted from March, so that
// the leap day ends a year and each 400-year era holds 146097 days.
int64_t JoursDepuis1970(int64_t annee, unsigned mois, unsigned jour) noexcept
{
    if (mois <= 2)
        --annee;
    const int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
    const auto anneeDeLEre = static_cast<unsigned>(annee - ere * 400);
    const unsigned jourDeLAnnee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
    const unsigned jourDeLEre = anneeDeLEre * 365 + anneeDeLEre / 4 - anneeDeLEre / 100 + jourDeLAnnee;
    return ere * 146097 + static_cast<int64_t>(jourDeLEre) - 719468;
}

struct TDateCivile
{
    int64_t Annee = 1970;
    unsigned Mois = 1, Jour = 1;
};

// The reverse of JoursDepuis1970.
TDateCivile DateDuJour(int64_t jours) noexcept
{
    jours += 719468;
    const int64_t ere = (jours >= 0 ? jours : jours - 146096) / 146097;
    const auto jourDeLEre = static_cast<unsigned>(jours - ere * 146097);
    const unsigned anneeDeLEre = (jourDeLEre - jourDeLEre / 1460 + jourDeLEre / 36524 - jourDeLEre / 146096) / 365;
    const unsigned jourDeLAnnee = jourDeLEre - (365 * anneeDeLEre + anneeDeLEre / 4 - anneeDeLEre / 100);
    const unsigned moisDepuisMars = (5 * jourDeLAnnee + 2) / 153;
    TDateCivile d;
    d.Jour = jourDeLAnnee - (153 * moisDepuisMars + 2) / 5 + 1;
    d.Mois = moisDepuisMars < 10 ? moisDepuisMars + 3 : moisDepuisMars - 9;
    d.Annee = static_cast<int64_t>(anneeDeLEre) + ere * 400 + (d.Mois <= 2 ? 1 : 0);
    return d;
}

// The decimal number written by texte[debut, debut + n), digits only.
std::optional<unsigned> Nombre(std::string_view texte, size_t debut, size_t n) noexcept
{
    unsigned valeur = 0;
    for (size_t i = debut; i < debut + n; ++i) {
        const char c = texte[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        valeur = valeur * 10 + static_cast<unsigned>(c - '0');
    }
    return valeur;
}

void AjouteChiffres(std::string &texte, int64_t valeur, int chiffres)
{
    std::string nombre = std::to_string(valeur);
    if (nombre.size() < static_cast<size_t>(chiffres))
        nombre.insert(0, static_cast<size_t>(chiffres) - nombre.size(), '0');
    texte += nombre;
}

std::string LigneMaintenance(const TEntreeMaintenance &entree)
{
    return entree.Serveur + '\t' + TexteInstantUtc(entree.FinUtc) + "\r\n";
}
} // namespace

std::optional<int64_t> LitInstantUtc(std::string_view t)
{
    if (t.size() != LongueurInstant || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
        t[19] != 'Z')
        return std::nullopt;
    const auto annee = Nombre(t, 0, 4), mois = Nombre(t, 5, 2), jour = Nombre(t, 8, 2);
    const auto heure = Nombre(t, 11, 2), minute = Nombre(t, 14, 2), seconde = Nombre(t, 17, 2);
    if (!annee || !mois || !jour || !heure || !minute || !seconde)
        return std::nullopt;
    if (*mois < 1 || *mois > 12 || *jour < 1 || *jour > JoursDuMois(*annee, *mois) || *heure > 23 || *minute > 59 ||
        *seconde > 59)
        return std::nullopt;
    return JoursDepuis1970(*annee, *mois, *jour) * SecondesParJour + *heure * 3600 + *minute * 60 + *seconde;
}

std::string TexteInstantUtc(int64_t secondes)
{
    if (secondes < InstantUtcMin)
        secondes = InstantUtcMin;
    else if (secondes > InstantUtcMax)
        secondes = InstantUtcMax;
    // Floor division: the second before 1970 belongs to 1969-12-31.
    int64_t jours = secondes / SecondesParJour;
    int64_t duJour = secondes % SecondesParJour;
    if (duJour < 0) {
        duJour += SecondesParJour;
        --jours;
    }
    const TDateCivile d = DateDuJour(jours);
    std::string texte;
    texte.reserve(LongueurInstant);
    AjouteChiffres(texte, d.Annee, 4);
    texte += '-';
    AjouteChiffres(texte, d.Mois, 2);
    texte += '-';
    AjouteChiffres(texte, d.Jour, 2);
    texte += 'T';
    AjouteChiffres(texte, duJour / 3600, 2);
    texte += ':';
    AjouteChiffres(texte, duJour / 60 % 60, 2);
    texte += ':';
    AjouteChiffres(texte, duJour % 60, 2);
    texte += 'Z';
    return texte;
}

TLectureMaintenance AnalyseMaintenance(std::string_view contenu)
{
    TLectureMaintenance lecture;
    // Lower-case name -> its entry; and the names already reported as listed twice.
    std::unordered_map<std::string, size_t> places;
    std::unordered_set<std::string> doublons;
    size_t numero = 0;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = contenu.find('\n', debut);
        if (fin == std::string_view::npos)
            fin = contenu.size();
        std::string_view ligne = contenu.substr(debut, fin - debut);
        debut = fin + 1;
        ++numero;
        if (!ligne.empty() && ligne.back() == '\r')
            ligne.remove_suffix(1);
        if (ligne.empty())
            continue;
        const size_t tabulation = ligne.find('\t');
        std::optional<TDefautLigneMaintenance> defaut;
        std::optional<int64_t> finUtc;
        if (tabulation == std::string_view::npos)
            defaut = TDefautLigneMaintenance::SansTabulation;
        else if (tabulation == 0)
            defaut = TDefautLigneMaintenance::NomVide;
        else if (ligne.substr(0, tabulation).find('\r') != std::string_view::npos)
            defaut = TDefautLigneMaintenance::RetourChariotDansLeNom;
        else if (finUtc = LitInstantUtc(ligne.substr(tabulation + 1)); !finUtc)
            defaut = TDefautLigneMaintenance::DateIllisible;
        if (defaut) {
            lecture.Illisibles.push_back({numero, *defaut});
            continue;
        }
        TEntreeMaintenance entree{std::string(ligne.substr(0, tabulation)), *finUtc};
        std::string cle = MinusculesAscii(entree.Serveur);
        if (const auto trouvee = places.find(cle); trouvee != places.end()) {
            TEntreeMaintenance &premiere = lecture.Entrees[trouvee->second];
            if (doublons.insert(cle).second)
                lecture.Doublons.push_back(premiere.Serveur);
            premiere = std::move(entree);
            continue;
        }
        places.emplace(std::move(cle), lecture.Entrees.size());
        lecture.Entrees.push_back(std::move(entree));
    }
    return lecture;
}

std::string TexteDefautLigneMaintenance(TDefautLigneMaintenance defaut)
{
    switch (defaut) {
    case TDefautLigneMaintenance::SansTabulation:
        return "pas de tabulation entre le nom et la date";
    case TDefautLigneMaintenance::NomVide:
        return "nom vide";
    case TDefautLigneMaintenance::RetourChariotDansLeNom:
        return "retour chariot dans le nom";
    case TDefautLigneMaintenance::DateIllisible:
        break;
    }
    return "date illisible (attendu AAAA-MM-JJTHH:MM:SSZ)";
}

bool NomServeurMaintenanceValide(std::string_view serveur) noexcept
{
    return !serveur.empty() && serveur.find_first_of("\t\r\n") == std::string_view::npos;
}

std::optional<std::string> ContenuModifie(std::string_view contenu, const std::string &serveur,
                                          std::optional<int64_t> finUtc, int64_t maintenant)
{
    if (!NomServeurMaintenanceValide(serveur) || (finUtc && (*finUtc < InstantUtcMin || *finUtc > InstantUtcMax)))
        return std::nullopt;
    std::string nouveau;
    bool place = false;
    for (const TEntreeMaintenance &entree : AnalyseMaintenance(contenu).Entrees) {
        if (EgalSansCasseAscii(entree.Serveur, serveur)) {
            place = true;
            if (finUtc && *finUtc > maintenant)
                nouveau += LigneMaintenance({serveur, *finUtc});
        } else if (entree.FinUtc > maintenant) {
            nouveau += LigneMaintenance(entree);
        }
    }
    if (!place && finUtc && *finUtc > maintenant)
        nouveau += LigneMaintenance({serveur, *finUtc});
    return nouveau;
}

std::optional<int64_t> FinMaintenance(const std::vector<TEntreeMaintenance> &entrees, std::string_view serveur,
                                      int64_t maintenant)
{
    for (const TEntreeMaintenance &entree : entrees)
        if (EgalSansCasseAscii(entree.Serveur, serveur))
            return entree.FinUtc > maintenant ? std::optional<int64_t>(entree.FinUtc) : std::nullopt;
    return std::nullopt;
}
