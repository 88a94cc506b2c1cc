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

// Calls f(numero, brute, ligne) for each line of the content, numbered from 1: `brute` is the line as it stands,
// its LF included (none for a last line without one), `ligne` the same without its LF or CR LF.
template <class F> void PourChaqueLigne(std::string_view contenu, F &&f)
{
    size_t numero = 0;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = contenu.find('\n', debut);
        fin = fin == std::string_view::npos ? contenu.size() : fin + 1;
        const std::string_view brute = contenu.substr(debut, fin - debut);
        debut = fin;
        std::string_view ligne = brute;
        if (!ligne.empty() && ligne.back() == '\n')
            ligne.remove_suffix(1);
        if (!ligne.empty() && ligne.back() == '\r')
            ligne.remove_suffix(1);
        f(++numero, brute, ligne);
    }
}

// Reads a line that is not empty, without its end: the entry it writes, or why there is none.
std::optional<TDefautLigneMaintenance> LitLigne(std::string_view ligne, TEntreeMaintenance &entree)
{
    const size_t tabulation = ligne.find('\t');
    if (tabulation == std::string_view::npos)
        return TDefautLigneMaintenance::SansTabulation;
    if (tabulation == 0)
        return TDefautLigneMaintenance::NomVide;
    if (ligne.substr(0, tabulation).find('\r') != std::string_view::npos)
        return TDefautLigneMaintenance::RetourChariotDansLeNom;
    const std::optional<int64_t> finUtc = LitInstantUtc(ligne.substr(tabulation + 1));
    if (!finUtc)
        return TDefautLigneMaintenance::DateIllisible;
    entree.Serveur = std::string(ligne.substr(0, tabulation));
    entree.FinUtc = *finUtc;
    return std::nullopt;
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
    PourChaqueLigne(contenu, [&](size_t numero, std::string_view, std::string_view ligne) {
        if (ligne.empty())
            return;
        TEntreeMaintenance entree;
        if (const std::optional<TDefautLigneMaintenance> defaut = LitLigne(ligne, entree)) {
            lecture.Illisibles.push_back({numero, *defaut});
            return;
        }
        std::string cle = MinusculesAscii(entree.Serveur);
        if (const auto trouvee = places.find(cle); trouvee != places.end()) {
            TEntreeMaintenance &premiere = lecture.Entrees[trouvee->second];
            if (doublons.insert(cle).second)
                lecture.Doublons.push_back(premiere.Serveur);
            premiere = std::move(entree);
            return;
        }
        places.emplace(std::move(cle), lecture.Entrees.size());
        lecture.Entrees.push_back(std::move(entree));
    });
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
                                          std::optional<int64_t> finUtc, int64_t maintenant,
                                          std::vector<TLigneMaintenanceIllisible> *gardees)
{
    if (gardees != nullptr)
        gardees->clear();
    if (!NomServeurMaintenanceValide(serveur) || (finUtc && (*finUtc < InstantUtcMin || *finUtc > InstantUtcMax)))
        return std::nullopt;
    // Lower-case name -> the entry its last line writes, in the place of its first line.
    std::unordered_map<std::string, TEntreeMaintenance> dernieres;
    PourChaqueLigne(contenu, [&](size_t, std::string_view, std::string_view ligne) {
        TEntreeMaintenance entree;
        if (!ligne.empty() && !LitLigne(ligne, entree))
            dernieres[MinusculesAscii(entree.Serveur)] = std::move(entree);
    });
    const std::string cleServeur = MinusculesAscii(serveur);
    std::string nouveau;
    size_t lignes = 0;
    bool place = false;
    const auto ajoute = [&](const TEntreeMaintenance &entree) {
        if (entree.FinUtc > maintenant) {
            nouveau += LigneMaintenance(entree);
            ++lignes;
        }
    };
    PourChaqueLigne(contenu, [&](size_t, std::string_view brute, std::string_view ligne) {
        if (ligne.empty())
            return;
        TEntreeMaintenance entree;
        if (const std::optional<TDefautLigneMaintenance> defaut = LitLigne(ligne, entree)) {
            nouveau += brute;
            if (brute.back() != '\n')
                nouveau += brute.back() == '\r' ? "\n" : "\r\n";
            ++lignes;
            if (gardees != nullptr)
                gardees->push_back({lignes, *defaut});
            return;
        }
        const auto derniere = dernieres.find(MinusculesAscii(entree.Serveur));
        if (derniere == dernieres.end())
            return; // a later line of a server already written
        if (derniere->first == cleServeur) {
            place = true;
            if (finUtc)
                ajoute({serveur, *finUtc});
        } else {
            ajoute(derniere->second);
        }
        dernieres.erase(derniere);
    });
    if (!place && finUtc)
        ajoute({serveur, *finUtc});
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
