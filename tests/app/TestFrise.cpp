// The timeline strip's ring of slots and its buckets, on a test clock (milliseconds), and the texts of the console's
// state at a glance.
#include "app/AvisCycle.h"
#include "app/EtatGlobal.h"
#include "app/Frise.h"
#include "app/InfoBulleFrise.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int64_t Minute = 60000;
constexpr int64_t Heure = 60 * Minute;
// A moment far from the clock's origin, on an hour boundary.
constexpr int64_t T0 = 46000LL * 24 * Heure;

using E = TEtatFrise;

// The colours of every bucket, oldest first, as drawn when the newest slot is now's.
std::vector<E> Seaux(const TFrise &f, const TEchelleFrise &echelle, int64_t maintenant, uint32_t nbSeaux)
{
    std::vector<E> etats;
    for (uint32_t s = 0; s < nbSeaux; ++s)
        etats.push_back(f.EtatSeau(echelle.Case(maintenant), s, nbSeaux));
    return etats;
}

TEST(Frise, LeplusFortGagneDansUnSeau)
{
    const struct
    {
        std::vector<E> Notes;
        E Attendu;
    } cas[] = {
        {{}, E::Inconnu},
        {{E::Reussite}, E::Reussite},
        {{E::Reussite, E::Maintenance}, E::Maintenance},
        {{E::Maintenance, E::Reussite}, E::Maintenance},
        {{E::Reussite, E::Echec, E::Reussite}, E::Echec},
        {{E::Maintenance, E::Echec}, E::Echec},
        {{E::Echec, E::Redemarrage, E::Reussite}, E::Redemarrage},
        {{E::Redemarrage, E::Echec}, E::Redemarrage},
    };
    const TEchelleFrise echelle(24);
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::PrintToString(c.Notes.size()));
        TFrise f;
        int64_t t = T0;
        for (const E e : c.Notes)
            (void)f.Note(echelle, t += 1000, e, 10061);
        // 80 buckets of 18 minutes: every note falls in the newest one.
        const std::vector<E> seaux = Seaux(f, echelle, T0 + 10000, 80);
        EXPECT_EQ(seaux.back(), c.Attendu);
        EXPECT_EQ(seaux[78], E::Inconnu);
    }
}

TEST(Frise, SeauxALeurPlaceEtRienDePerduQuandLaColonneSElargit)
{
    EXPECT_EQ(TEchelleFrise::NombreSeaux(2), 0u);
    EXPECT_EQ(TEchelleFrise::NombreSeaux(240), 80u);
    EXPECT_EQ(TEchelleFrise::NombreSeaux(241), 80u);
    EXPECT_EQ(TEchelleFrise::NombreSeaux(1920), CasesFrise);
    EXPECT_EQ(TEchelleFrise::NombreSeaux(5000), CasesFrise);

    const TEchelleFrise echelle(24); // slots of 135 s
    ASSERT_EQ(echelle.DureeCaseMs(), 135000);
    // Now is in the ring's newest slot; slot k of the strip begins at Case(k).
    const int64_t premiere = echelle.Case(T0) + 1;
    const auto debutCase = [&](int64_t k) { return echelle.DebutCase(premiere + k); };
    const int64_t maintenant = debutCase(CasesFrise - 1) + 1000;
    TFrise f;
    // A failure 100 s into slot 400, then answers every 10 s for a minute (into slot 401); now a success.
    (void)f.Note(echelle, debutCase(400) + 100000, E::Echec, 10061);
    for (int64_t t = debutCase(400) + 110000; t <= debutCase(400) + 160000; t += 10000)
        (void)f.Note(echelle, t, E::Reussite);
    (void)f.Note(echelle, maintenant, E::Reussite);
    // 80 buckets of 8 slots (18 minutes): the failure's bucket is red, now's green, the rest grey.
    std::vector<E> attendu(80, E::Inconnu);
    attendu[50] = E::Echec;
    attendu[79] = E::Reussite;
    EXPECT_EQ(Seaux(f, echelle, maintenant, 80), attendu);
    // One slot per bucket: the failure's slot red, the next one green, none lost.
    std::vector<E> cases(CasesFrise, E::Inconnu);
    cases[400] = E::Echec;
    cases[401] = E::Reussite;
    cases[CasesFrise - 1] = E::Reussite;
    EXPECT_EQ(Seaux(f, echelle, maintenant, CasesFrise), cases);
    // 5 buckets of 128 slots.
    EXPECT_EQ(Seaux(f, echelle, maintenant, 5), (std::vector<E>{E::Inconnu, E::Inconnu, E::Inconnu, E::Echec, E::Reussite}));
}

TEST(Frise, LeTempsNonObserveResteGris)
{
    const TEchelleFrise echelle(1); // slots of 5.625 s, finer than a cycle
    const auto grisEntre = [&](int64_t debut, int64_t fin, const TFrise &f) {
        const std::vector<E> cases = Seaux(f, echelle, fin, CasesFrise);
        const int64_t premiere = echelle.Case(fin) - CasesFrise + 1;
        long gris = 0;
        for (int64_t i = echelle.Case(debut) - premiere; i <= echelle.Case(fin) - premiere; ++i)
            gris += cases[i] == E::Inconnu;
        return gris;
    };
    {
        // Every 10 s: the slots between two cycles are covered, never grey.
        TFrise f;
        for (int64_t t = T0; t <= T0 + 5 * Minute; t += 10000)
            (void)f.Note(echelle, t, E::Reussite);
        EXPECT_EQ(grisEntre(T0, T0 + 5 * Minute, f), 0);
    }
    {
        // The console stopped ten minutes: that time stays grey, never green.
        TFrise f;
        (void)f.Note(echelle, T0, E::Reussite);
        (void)f.Note(echelle, T0 + 10 * Minute, E::Reussite);
        EXPECT_EQ(grisEntre(T0, T0 + 10 * Minute, f), echelle.Case(T0 + 10 * Minute) - echelle.Case(T0) - 1);
    }
    {
        // Unchecked between two cycles 20 s apart: only the new cycle's own slot.
        TFrise f;
        (void)f.Note(echelle, T0, E::Reussite);
        f.Interrompt();
        (void)f.Note(echelle, T0 + 20000, E::Reussite);
        EXPECT_EQ(grisEntre(T0, T0 + 20000, f), echelle.Case(T0 + 20000) - echelle.Case(T0) - 1);
    }
    {
        // The ring moves on: what is older than the strip's hours is gone.
        TFrise f;
        (void)f.Note(echelle, T0, E::Echec, 5);
        (void)f.Note(echelle, T0 + Heure + Minute, E::Reussite);
        const std::vector<E> cases = Seaux(f, echelle, T0 + Heure + Minute, CasesFrise);
        EXPECT_EQ(std::count(cases.begin(), cases.end(), E::Echec), 0);
        EXPECT_EQ(f.ResumeSeau(echelle, echelle.Case(T0 + Heure + Minute), 0, 1).PremierCode, std::nullopt);
    }
}

TEST(Frise, ResumeDUnSeauEtSonInfoBulle)
{
    const TEchelleFrise echelle(24);
    TFrise f;
    (void)f.Note(echelle, T0 + 1000, E::Reussite);
    (void)f.Note(echelle, T0 + 11000, E::Echec, 10061);
    (void)f.Note(echelle, T0 + 21000, E::Echec, 11001);
    (void)f.Note(echelle, T0 + 21000, E::Redemarrage);
    (void)f.Note(echelle, T0 + 31000, E::Redemarrage, 0, false); // running, not a new attempt
    (void)f.Note(echelle, T0 + 41000, E::Reussite);
    const int64_t derniere = echelle.Case(T0 + 41000);
    const TResumeSeau r = f.ResumeSeau(echelle, derniere, 79, 80);
    EXPECT_EQ(r.Etat, E::Redemarrage);
    EXPECT_EQ(r.Reussites, 2u);
    EXPECT_EQ(r.Echecs, 2u);
    EXPECT_EQ(r.PremierCode, 10061);
    EXPECT_EQ(r.Redemarrages, 1u);
    EXPECT_EQ(r.FinMs - r.DebutMs, 18 * Minute);
    EXPECT_EQ(TexteInfoBulleFrise(r, "D", "F"),
              "D - F\nRéussites : 2\nÉchecs : 2 (premier code 10061)\nTentatives de redémarrage : 1");

    TResumeSeau vide;
    EXPECT_EQ(TexteInfoBulleFrise(vide, "D", "F"), "D - F\nRien d'observé");
    TResumeSeau retenu;
    retenu.Etat = E::Redemarrage;
    retenu.RedemarrageRetenu = true;
    retenu.EnPanne = true;
    retenu.Echecs = 1;
    retenu.Maintenance = true;
    EXPECT_EQ(TexteInfoBulleFrise(retenu, "D", "F"),
              "D - F\nÉchecs : 1\nRedémarrage en cours, abandonné ou suspendu\nMaintenance");
}

TEST(Frise, EpisodesDeLHistorique)
{
    const TEchelleFrise echelle(24);
    const int64_t premiere = echelle.Case(T0) + 1;
    const auto debutCase = [&](int64_t k) { return echelle.DebutCase(premiere + k); };
    const int64_t maintenant = debutCase(CasesFrise - 1) + 1000;
    TFrise f;
    // The night's episode (slots 24 to 27), one before the strip's hours, one that began before them (to slot 3).
    f.MarquePanne(echelle, debutCase(24) + 1000, debutCase(27) + 1000, 10061);
    f.MarquePanne(echelle, debutCase(-100), debutCase(-20), 1);
    f.MarquePanne(echelle, debutCase(-30), debutCase(3) + 5000, 11001);
    f.MarquePanne(echelle, debutCase(60), debutCase(50), 2); // ends before it begins: nothing
    (void)f.Note(echelle, maintenant, E::Reussite);
    std::vector<E> attendu(80, E::Inconnu);
    attendu[0] = E::Echec;
    attendu[3] = E::Echec;
    attendu[79] = E::Reussite;
    EXPECT_EQ(Seaux(f, echelle, maintenant, 80), attendu);
    const TResumeSeau nuit = f.ResumeSeau(echelle, echelle.Case(maintenant), 3, 80);
    EXPECT_TRUE(nuit.EnPanne);
    EXPECT_TRUE(nuit.Historique);
    EXPECT_EQ(nuit.Echecs, 0u);
    EXPECT_EQ(nuit.PremierCode, 10061);
    EXPECT_EQ(TexteInfoBulleFrise(nuit, "D", "F"), "D - F\nEn erreur (premier code 10061), d'après l'historique des pannes");
    EXPECT_EQ(f.ResumeSeau(echelle, echelle.Case(maintenant), 0, 80).PremierCode, 11001);
    // The history leaves the row's observations alone: the next answer covers its own slot only.
    (void)f.Note(echelle, maintenant + echelle.DureeCaseMs(), E::Reussite);
    EXPECT_EQ(Seaux(f, echelle, maintenant + echelle.DureeCaseMs(), CasesFrise)[CasesFrise - 2], E::Reussite);
    EXPECT_EQ(Seaux(f, echelle, maintenant + echelle.DureeCaseMs(), CasesFrise)[CasesFrise - 3], E::Inconnu);
}

TEST(Frise, UnSeauNeChangeDeCouleurQuAvecUnNouvelEtat)
{
    const TEchelleFrise echelle(24);
    TFrise f;
    EXPECT_TRUE(f.Note(echelle, T0, E::Reussite));
    EXPECT_FALSE(f.Note(echelle, T0 + 10000, E::Reussite)); // same slot, still green
    EXPECT_TRUE(f.Note(echelle, T0 + 20000, E::Echec, 1));
    EXPECT_FALSE(f.Note(echelle, T0 + 30000, E::Reussite)); // green under red: nothing to redraw
    EXPECT_TRUE(f.Note(echelle, T0 + echelle.DureeCaseMs(), E::Reussite)); // a new slot
    EXPECT_GE(f.Octets(), CasesFrise * sizeof(TFrise::TCase));
}

TEST(EtatGlobal, EtatEtTextes)
{
    const struct
    {
        TBilanCycle Bilan;
        bool Suspendu;
        TEtatGlobal Etat;
        const char *Accessible, *Zone;
    } cas[] = {
        {{0, 0}, false, TEtatGlobal::RienSurveille, "0 serveur(s) en erreur",
         "Surveille les services VESK : 0 en erreur sur 0"},
        {{0, 5}, false, TEtatGlobal::Ok, "0 serveur(s) en erreur", "Surveille les services VESK : 0 en erreur sur 5"},
        {{2, 5}, false, TEtatGlobal::Erreur, "2 serveur(s) en erreur",
         "Surveille les services VESK : 2 en erreur sur 5"},
        {{4, 5}, true, TEtatGlobal::Suspendu, "4 serveur(s) en erreur",
         "Surveille les services VESK : 4 en erreur sur 5"},
        {{0, 5}, true, TEtatGlobal::Ok, "0 serveur(s) en erreur", "Surveille les services VESK : 0 en erreur sur 5"},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(EtatGlobal(c.Bilan, c.Suspendu), c.Etat);
        EXPECT_EQ(TexteServeursEnErreur(c.Bilan), c.Accessible);
        EXPECT_EQ(TexteInfoBulleZone(c.Bilan), c.Zone);
    }
}

// Our words from UTF-8 into Latin-1, as the console's ANSI code page 1252 has them: a byte that is not of a Latin-1
// character in UTF-8 becomes "?", as Windows does.
std::string Latin1(std::string_view utf8)
{
    std::string r;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            r += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            r += '?';
        }
    }
    return r;
}

TEST(AvisCycle, TroisServeursNommesLeResteCompte)
{
    // The names as the console reads them, in the ANSI code page: "ÉTÉ-01" and "Sévigné" are in Latin-1 here.
    const struct
    {
        TAvisCycle Avis;
        const char *Texte;
    } cas[] = {
        {{}, ""},
        {{{"A"}, {}, {}}, "En erreur : A"},
        {{{"A", "B", "C"}, {}, {}}, "En erreur : A, B, C"},
        {{{"\xC9T\xC9-01", "B"}, {}, {}}, "En erreur : \xC9T\xC9-01, B"},
        {{{"A", "B", "C", "D", "E"}, {"F"}, true},
         "En erreur : A, B, C et 2 autre(s)\nRed\xE9marrage abandonn\xE9 : F\nRed\xE9marrages suspendus : panne "
         "g\xE9n\xE9rale probable"},
        {{{}, {"F", "S\xE9vign\xE9", "H", "I"}, false},
         "Red\xE9marrage abandonn\xE9 : F, S\xE9vign\xE9, H et 1 autre(s)\nRed\xE9marrages repris"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Texte);
        EXPECT_EQ(c.Avis.Vide(), std::string(c.Texte).empty());
        EXPECT_EQ(TexteAvis(c.Avis, Latin1), c.Texte);
    }
}
} // namespace
