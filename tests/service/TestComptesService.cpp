// The service's account through the seam (Wine finds no managed account and keeps no logon right), the password read
// from a pipe as scripts give it, and the real lookups Wine does answer.
#include "service/ComptesService.h"
#include "service/MotDePasse.h"
#include "common/Possede.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
using TGenreRefus = TRefusCompte::TGenre;

// What the fake system knows, and what it was asked.
struct TFauxComptes
{
    std::string Sid = "S-1-5-21-1-2-3-1105";
    SID_NAME_USE Usage = SidTypeUser;
    DWORD ErreurRecherche = 0;
    uint32_t ErreurGere = 0;
    bool Gere = true;
    bool ADroit = false;
    uint32_t ErreurDroit = 0;
    uint32_t ErreurAccorde = 0;
    std::vector<std::string> Cherches, Verifies, Accordes;
};
TFauxComptes Faux;

BOOL WINAPI Cherche(LPCSTR, LPCSTR nom, PSID sid, LPDWORD tailleSid, LPSTR domaine, LPDWORD tailleDomaine,
                    PSID_NAME_USE usage)
{
    Faux.Cherches.push_back(nom);
    if (Faux.ErreurRecherche != 0) {
        SetLastError(Faux.ErreurRecherche);
        return FALSE;
    }
    PSID brut = nullptr;
    ConvertStringSidToSidA(Faux.Sid.c_str(), &brut);
    const TMemoireLocale libere(brut);
    CopySid(*tailleSid, sid, brut);
    *tailleSid = GetLengthSid(brut);
    strcpy(domaine, "DOMAINE");
    *tailleDomaine = 7;
    *usage = Faux.Usage;
    return TRUE;
}

const TFonctionsComptes Fonctions{
    &Cherche,
    [](const std::string &compte, bool &gere) noexcept -> uint32_t {
        Faux.Verifies.push_back(compte);
        gere = Faux.Gere;
        return Faux.ErreurGere;
    },
    [](const std::string &, bool &droit) noexcept -> uint32_t {
        droit = Faux.ADroit;
        return Faux.ErreurDroit;
    },
    [](const std::string &sid) noexcept -> uint32_t {
        Faux.Accordes.push_back(sid);
        return Faux.ErreurAccorde;
    },
};

std::string Ordinateur()
{
    char nom[MAX_COMPUTERNAME_LENGTH + 1]{};
    DWORD taille = sizeof nom;
    GetComputerNameA(nom, &taille);
    return nom;
}

TEST(ComptesService, ResolutionParLaCouture)
{
    const struct
    {
        const char *Nom;
        std::string Texte;
        TFauxComptes Systeme;
        uint32_t Code;
        TGenreRefus Refus;
        TGenreCompte Genre;
        std::vector<std::string> Cherches, Verifies;
    } cas[] = {
        {"LocalSystem par défaut", "", {}, 0, TGenreRefus::Aucun, TGenreCompte::SystemeLocal, {}, {}},
        {"LocalSystem nommé", "NT AUTHORITY\\SYSTEM", {}, 0, TGenreRefus::Aucun, TGenreCompte::SystemeLocal, {}, {}},
        {"compte géré installé",
         "DOMAINE\\veille$",
         {},
         0,
         TGenreRefus::Aucun,
         TGenreCompte::ServiceGere,
         {"DOMAINE\\veille$"},
         {"DOMAINE\\veille$"}},
        {"compte géré vu comme ordinateur",
         "DOMAINE\\veille$",
         {.Usage = SidTypeComputer},
         0,
         TGenreRefus::Aucun,
         TGenreCompte::ServiceGere,
         {"DOMAINE\\veille$"},
         {"DOMAINE\\veille$"}},
        {"compte géré non installé ici",
         "DOMAINE\\veille$",
         {.Gere = false},
         ERROR_NO_SUCH_USER,
         TGenreRefus::NonServiceGere,
         TGenreCompte::SystemeLocal,
         {"DOMAINE\\veille$"},
         {"DOMAINE\\veille$"}},
        {"système sans NetIsServiceAccount",
         "DOMAINE\\veille$",
         {.ErreurGere = ERROR_PROC_NOT_FOUND},
         ERROR_PROC_NOT_FOUND,
         TGenreRefus::VerificationGeree,
         TGenreCompte::SystemeLocal,
         {"DOMAINE\\veille$"},
         {"DOMAINE\\veille$"}},
        {"compte géré introuvable (Wine : 1332)",
         "DOMAINE\\veille$",
         {.ErreurRecherche = ERROR_NONE_MAPPED},
         ERROR_NONE_MAPPED,
         TGenreRefus::Introuvable,
         TGenreCompte::SystemeLocal,
         {"DOMAINE\\veille$"},
         {}},
        {"compte ordinaire du domaine",
         "DOMAINE\\veille",
         {},
         0,
         TGenreRefus::Aucun,
         TGenreCompte::Ordinaire,
         {"DOMAINE\\veille"},
         {}},
        {"compte local : cherché sous le nom de l'ordinateur",
         ".\\veille",
         {},
         0,
         TGenreRefus::Aucun,
         TGenreCompte::Ordinaire,
         {Ordinateur() + "\\veille"},
         {}},
        {"un groupe n'est pas un compte",
         "DOMAINE\\Admins du domaine",
         {.Usage = SidTypeGroup},
         ERROR_INVALID_ACCOUNT_NAME,
         TGenreRefus::PasUnCompte,
         TGenreCompte::SystemeLocal,
         {"DOMAINE\\Admins du domaine"},
         {}},
        {"nom sans domaine",
         "veille",
         {},
         ERROR_INVALID_ACCOUNT_NAME,
         TGenreRefus::NomInvalide,
         TGenreCompte::SystemeLocal,
         {},
         {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        Faux = c.Systeme;
        TCompteService compte;
        TRefusCompte refus;
        EXPECT_EQ(ResoutCompte(c.Texte, Fonctions, compte, refus), c.Code);
        EXPECT_EQ(refus.Genre, c.Refus);
        EXPECT_EQ(compte.Genre, c.Genre);
        EXPECT_EQ(Faux.Cherches, c.Cherches);
        EXPECT_EQ(Faux.Verifies, c.Verifies);
        if (c.Code == 0 && c.Genre != TGenreCompte::SystemeLocal) {
            EXPECT_EQ(compte.Nom, c.Texte);
            EXPECT_EQ(compte.Sid, Faux.Sid);
        }
        if (c.Genre == TGenreCompte::SystemeLocal) {
            EXPECT_EQ(compte.Nom, "LocalSystem");
            EXPECT_EQ(compte.Sid, "S-1-5-18");
        }
        EXPECT_EQ(compte.DemandeMotDePasse(), c.Genre == TGenreCompte::Ordinaire);
    }
}

TEST(ComptesService, DroitDOuvrirUneSessionEnTantQueService)
{
    const struct
    {
        const char *Nom;
        TGenreCompte Genre;
        TFauxComptes Systeme;
        uint32_t Code;
        bool Accorde;
        size_t Accordes;
    } cas[] = {
        {"ordinaire sans le droit", TGenreCompte::Ordinaire, {}, 0, true, 1},
        {"géré sans le droit", TGenreCompte::ServiceGere, {}, 0, true, 1},
        {"le droit déjà tenu", TGenreCompte::Ordinaire, {.ADroit = true}, 0, false, 0},
        {"LocalSystem n'en a pas besoin", TGenreCompte::SystemeLocal, {}, 0, false, 0},
        {"les comptes intégrés l'ont", TGenreCompte::Integre, {}, 0, false, 0},
        {"politique illisible",
         TGenreCompte::Ordinaire,
         {.ErreurDroit = ERROR_ACCESS_DENIED},
         ERROR_ACCESS_DENIED,
         false,
         0},
        {"accord refusé",
         TGenreCompte::Ordinaire,
         {.ErreurAccorde = ERROR_ACCESS_DENIED},
         ERROR_ACCESS_DENIED,
         false,
         1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        Faux = c.Systeme;
        TCompteService compte;
        compte.Genre = c.Genre;
        compte.Sid = Faux.Sid;
        bool accorde = true;
        EXPECT_EQ(AssureDroitOuvertureService(compte, Fonctions, accorde), c.Code);
        EXPECT_EQ(accorde, c.Accorde);
        EXPECT_EQ(Faux.Accordes.size(), c.Accordes);
    }
}

// What Wine's own lookups answer: the built-in account and the user it runs everything as.
TEST(ComptesService, VraiesRecherches)
{
    TCompteService compte;
    TRefusCompte refus;
    ASSERT_EQ(ResoutCompte("NT AUTHORITY\\NetworkService", FonctionsComptesSysteme(), compte, refus), 0u);
    EXPECT_EQ(compte.Genre, TGenreCompte::Integre);
    EXPECT_EQ(compte.Sid, "S-1-5-20");
    EXPECT_FALSE(compte.DemandeMotDePasse());
    char utilisateur[256]{};
    DWORD taille = sizeof utilisateur;
    ASSERT_TRUE(GetUserNameA(utilisateur, &taille));
    ASSERT_EQ(ResoutCompte(std::string(".\\") + utilisateur, FonctionsComptesSysteme(), compte, refus), 0u);
    EXPECT_EQ(compte.Genre, TGenreCompte::Ordinaire);
    EXPECT_EQ(compte.Sid.rfind("S-1-5-21-", 0), 0u) << compte.Sid;
    EXPECT_EQ(ResoutCompte("DOMAINE\\inconnu-de-tous", FonctionsComptesSysteme(), compte, refus),
              static_cast<uint32_t>(ERROR_NONE_MAPPED));
    EXPECT_EQ(refus.Genre, TGenreRefus::Introuvable);
}

// The password as a script gives it: one line on standard input, the rest left for whoever reads next.
TEST(MotDePasse, UneLigneDepuisUnTube)
{
    const struct
    {
        std::string Entree;
        uint32_t Code;
        const char *Lu;
        const char *Reste;
    } cas[] = {
        {"s3cret\r\nsuite", 0, "s3cret", "suite"},
        {"s3cret\nsuite", 0, "s3cret", "suite"},
        {"sans fin de ligne", 0, "sans fin de ligne", ""},
        {"\r\n", 0, "", ""},
        {"", ERROR_HANDLE_EOF, "", ""},
        {std::string(1000, 'x') + "\n", 0, "", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Entree.substr(0, 20));
        HANDLE lecture = nullptr, ecriture = nullptr;
        ASSERT_TRUE(CreatePipe(&lecture, &ecriture, nullptr, 4096));
        const THandle l(lecture);
        THandle e(ecriture);
        DWORD ecrits = 0;
        if (!c.Entree.empty())
            ASSERT_TRUE(WriteFile(ecriture, c.Entree.data(), static_cast<DWORD>(c.Entree.size()), &ecrits, nullptr));
        e.reset();
        TMotDePasse motDePasse;
        EXPECT_EQ(LitMotDePasse(lecture, "invite", motDePasse), c.Code);
        const std::string attendu = c.Entree.size() > 999 ? std::string(1000, 'x') : c.Lu;
        EXPECT_EQ(std::string(motDePasse.Texte()), attendu);
        EXPECT_EQ(motDePasse.Vide(), attendu.empty());
        char reste[64]{};
        DWORD lus = 0;
        ReadFile(lecture, reste, sizeof reste, &lus, nullptr);
        EXPECT_EQ(std::string(reste, lus), c.Reste);
        motDePasse.Efface();
        EXPECT_TRUE(motDePasse.Vide());
        EXPECT_STREQ(motDePasse.Texte(), "");
    }
}
} // namespace
