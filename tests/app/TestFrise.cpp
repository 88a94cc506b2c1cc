// The timeline strip's ring of slots and its buckets, on a test clock (milliseconds), and the texts of the console's
// state at a glance.
#include "watch/AvisCycle.h"
#include "watch/EtatGlobal.h"
#include "watch/Frise.h"
#include "app/InfoBulleFrise.h"
#include "tests/watch/HistoiresFrise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <random>
#include <set>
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
    EXPECT_EQ(Seaux(f, echelle, maintenant, 5),
              (std::vector<E>{E::Inconnu, E::Inconnu, E::Inconnu, E::Echec, E::Reussite}));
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
    EXPECT_EQ(TexteInfoBulleFrise(nuit, "D", "F"),
              "D - F\nEn erreur (premier code 10061), d'après l'historique des pannes");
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
    EXPECT_FALSE(f.Note(echelle, T0 + 30000, E::Reussite));                // green under red: nothing to redraw
    EXPECT_TRUE(f.Note(echelle, T0 + echelle.DureeCaseMs(), E::Reussite)); // a new slot
    // The older slots are packed on the heap, and counted.
    EXPECT_GT(f.Octets(), sizeof(TFrise));
}

// The buckets of a cell read at once, as the console draws them.
std::vector<E> Cellule(const TFrise &f, int64_t derniere, uint32_t nbSeaux)
{
    std::vector<uint8_t> etats(nbSeaux);
    f.EtatsSeaux(derniere, etats);
    return std::vector<E>(reinterpret_cast<const E *>(etats.data()),
                          reinterpret_cast<const E *>(etats.data()) + nbSeaux);
}

TEST(Frise, UneLigneTientEnPeuDOctetsQuoiQuElleAitVu)
{
    // The most a row's strip holds at any moment of each history.
    for (const uint32_t heures : {1u, 24u, 168u}) {
        const TEchelleFrise echelle(heures);
        const auto octetsMax = [&](const histoires_frise::THistoire &h) {
            size_t octets = 0;
            (void)histoires_frise::Joue(h, echelle, T0, &octets);
            SCOPED_TRACE(std::string(h.Nom) + ", " + std::to_string(heures) + " h: " + std::to_string(octets));
            return octets;
        };
        for (const auto &h : histoires_frise::Courantes)
            EXPECT_LE(octetsMax(h), 1024u) << h.Nom << ", " << heures << " h";
        for (const auto &h : histoires_frise::Pires)
            EXPECT_LE(octetsMax(h), 3072u) << h.Nom << ", " << heures << " h";
    }
}

// What a slot saw, by definition: the states, counts that stop at 255, the first failure's code.
struct TModeleCase
{
    uint8_t Etats = 0; // 1 << (state - 1)
    bool Historique = false;
    uint32_t Reussites = 0, Echecs = 0, Redemarrages = 0;
    std::optional<int32_t> Code;
};

class TModeleFrise
{
  public:
    void Note(int64_t cas, E etat, int32_t code, bool compte)
    {
        Derniere = std::max(Derniere, cas);
        TModeleCase &c = Cases[cas];
        if (etat == E::Echec && !Vu(c, E::Echec))
            c.Code = code;
        c.Etats |= BitDe(etat);
        if (!compte)
            return;
        uint32_t *const compteur = etat == E::Reussite      ? &c.Reussites
                                   : etat == E::Echec       ? &c.Echecs
                                   : etat == E::Redemarrage ? &c.Redemarrages
                                                            : nullptr;
        if (compteur)
            *compteur = std::min(*compteur + 1, 255u);
    }
    // The slots from the previous observation's to this one's, that one excluded, take the state.
    void Couvre(int64_t depuis, int64_t cas, E etat, int32_t code)
    {
        Derniere = std::max(Derniere, cas);
        for (int64_t i = std::max(depuis, Derniere - CasesFrise + 1); i < cas; ++i) {
            TModeleCase &c = Cases[i];
            if (etat == E::Echec && !Vu(c, E::Echec))
                c.Code = code;
            c.Etats |= BitDe(etat);
        }
    }
    void Panne(int64_t premiere, int64_t fin, int32_t code)
    {
        Derniere = std::max(Derniere, fin);
        for (int64_t i = std::max(premiere, Derniere - CasesFrise + 1); i <= fin; ++i) {
            TModeleCase &c = Cases[i];
            if (!Vu(c, E::Echec))
                c.Code = code;
            c.Etats |= BitDe(E::Echec);
            c.Historique = true;
        }
    }
    [[nodiscard]] TResumeSeau Resume(int64_t debut, int64_t fin) const
    {
        TResumeSeau r;
        uint8_t etats = 0;
        bool premier = false;
        for (auto i = Cases.lower_bound(std::max(debut, Derniere - CasesFrise + 1)); i != Cases.end() && i->first < fin;
             ++i) {
            const TModeleCase &c = i->second;
            etats |= c.Etats;
            r.Historique = r.Historique || c.Historique;
            r.Reussites += c.Reussites;
            r.Echecs += c.Echecs;
            r.Redemarrages += c.Redemarrages;
            if (!premier && Vu(c, E::Echec)) {
                premier = true;
                r.PremierCode = c.Code;
            }
        }
        for (const E e : {E::Redemarrage, E::Echec, E::Maintenance, E::Reussite})
            if (etats & BitDe(e)) {
                r.Etat = e;
                break;
            }
        r.EnPanne = etats & BitDe(E::Echec);
        r.Maintenance = etats & BitDe(E::Maintenance);
        r.RedemarrageRetenu = etats & BitDe(E::Redemarrage);
        return r;
    }

  private:
    static uint8_t BitDe(E e) { return static_cast<uint8_t>(1u << (static_cast<unsigned>(e) - 1)); }
    static bool Vu(const TModeleCase &c, E e) { return (c.Etats & BitDe(e)) != 0; }
    std::map<int64_t, TModeleCase> Cases;
    int64_t Derniere = INT64_MIN / 2;
};

std::string Texte(const TResumeSeau &r)
{
    return std::to_string(static_cast<int>(r.Etat)) + " R" + std::to_string(r.Reussites) + " E" +
           std::to_string(r.Echecs) + " T" + std::to_string(r.Redemarrages) + (r.EnPanne ? " panne" : "") +
           (r.Historique ? " historique" : "") + (r.RedemarrageRetenu ? " retenu" : "") +
           (r.Maintenance ? " maintenance" : "") + (r.PremierCode ? " code " + std::to_string(*r.PremierCode) : "");
}

TEST(Frise, ChaqueSeauRendExactementCeQueSesCasesOntVu)
{
    // Slots as a server's can be: the same as the previous one or a few checks away, a restart in some, a code that
    // changes (among 13, fewer than a strip keeps), counts past 255, nothing for a while, longer than the strip. Over
    // 24 hours each observation is the row's first after an unchecked time, so that it falls in its own slot only;
    // over one hour (slots of 5.625 s) most follow the previous one within 120 s and cover the slots back to it.
    for (const uint32_t heures : {24u, 1u}) {
        SCOPED_TRACE(heures);
        const bool couverture = heures == 1;
        const TEchelleFrise echelle(heures);
        const int64_t duree = echelle.DureeCaseMs();
        std::mt19937 alea(2024);
        TFrise f;
        TModeleFrise modele;
        int64_t precedente = 0;
        bool observee = false;
        struct TPlan
        {
            int Reussites = 0, Echecs = 0, Tentatives = 0;
            bool Retenu = false, Maintenance = false, NonCompte = false;
            int32_t Code = 10061;
        } plan;
        int64_t cas = echelle.Case(T0);
        for (int n = 0; n < 4000; ++n) {
            const unsigned tirage = alea() % 100;
            // Nothing seen for a while now and then, sometimes longer than the strip.
            if (tirage < 3)
                cas += 1 + alea() % (tirage == 0 ? 900 : 60);
            else
                ++cas;
            if (tirage < 40) {
                // Another slot of the same kind, a few checks away.
                const auto ecart = [&](int v, int amplitude) {
                    return std::max(0, v + static_cast<int>(alea() % (2 * amplitude + 1)) - amplitude);
                };
                plan.Reussites = plan.Reussites ? ecart(plan.Reussites, 9) : 0;
                plan.Echecs = plan.Echecs ? ecart(plan.Echecs, 9) : 0;
                plan.Tentatives = ecart(plan.Tentatives, 2);
                plan.Retenu = alea() % 3 == 0;
            } else if (tirage < 85) {
                // The very same.
            } else {
                const int grand = alea() % 4 == 0 ? 300 : 20;
                plan.Reussites = alea() % 2 ? static_cast<int>(alea() % grand) : 0;
                plan.Echecs = alea() % 2 ? static_cast<int>(alea() % grand) : 0;
                plan.Tentatives = alea() % 3 == 0 ? static_cast<int>(alea() % grand) : 0;
                plan.Retenu = alea() % 3 == 0;
                plan.Maintenance = alea() % 5 == 0;
                plan.NonCompte = alea() % 5 == 0;
                plan.Code = static_cast<int32_t>(10050 + alea() % 12);
            }
            if (alea() % 10 == 0)
                plan.Code = static_cast<int32_t>(10050 + alea() % 12);
            std::vector<std::pair<E, bool>> notes;
            for (int i = 0; i < plan.Reussites; ++i)
                notes.emplace_back(E::Reussite, true);
            for (int i = 0; i < plan.Echecs; ++i)
                notes.emplace_back(E::Echec, true);
            for (int i = 0; i < plan.Tentatives; ++i)
                notes.emplace_back(E::Redemarrage, true);
            if (plan.Retenu)
                notes.emplace_back(E::Redemarrage, false);
            if (plan.Maintenance)
                notes.emplace_back(E::Maintenance, true);
            if (plan.NonCompte)
                notes.emplace_back(E::Echec, false);
            std::shuffle(notes.begin(), notes.end(), alea);
            for (size_t i = 0; i < notes.size(); ++i) {
                // Each failure may come with its own code: the slot keeps its first.
                const int32_t code = plan.Code + (alea() % 8 == 0 ? 1 : 0);
                const int64_t t =
                    echelle.DebutCase(cas) + static_cast<int64_t>(i) * duree / static_cast<int64_t>(notes.size() + 1);
                if (couverture && observee && t - precedente <= CouvertureMinFriseMs && alea() % 8 != 0) {
                    modele.Couvre(echelle.Case(precedente), cas, notes[i].first, code);
                } else {
                    f.Interrompt();
                }
                (void)f.Note(echelle, t, notes[i].first, code, notes[i].second);
                modele.Note(cas, notes[i].first, code, notes[i].second);
                precedente = t;
                observee = true;
            }
            if (alea() % 50 == 0) {
                // The history's episode, over slots seen or not, in the ring or partly before it.
                const int64_t debut = cas - static_cast<int64_t>(alea() % 700);
                const int64_t fin = std::min(cas, debut + static_cast<int64_t>(alea() % 30));
                const auto code = static_cast<int32_t>(10050 + alea() % 12);
                f.MarquePanne(echelle, echelle.DebutCase(debut) + 1, echelle.DebutCase(fin) + 1, code);
                modele.Panne(debut, fin, code);
            }
            if (n % 97 != 96)
                continue;
            // The newest slot shown is the last one written, or a few later (nothing seen since).
            for (const int64_t derniere : {cas, cas + 3}) {
                for (const uint32_t nbSeaux : {CasesFrise, 80u, 7u}) {
                    const std::vector<E> cellule = Cellule(f, derniere, nbSeaux);
                    for (uint32_t s = 0; s < nbSeaux; ++s) {
                        const auto [debut, fin] = TEchelleFrise::CasesDuSeau(derniere, s, nbSeaux);
                        const TResumeSeau attendu = modele.Resume(debut, fin);
                        const TResumeSeau vu = f.ResumeSeau(echelle, derniere, s, nbSeaux);
                        ASSERT_EQ(Texte(vu), Texte(attendu)) << "slot " << n << ", bucket " << s << " of " << nbSeaux;
                        ASSERT_EQ(cellule[s], attendu.Etat) << "slot " << n << ", bucket " << s << " of " << nbSeaux;
                        ASSERT_EQ(f.EtatSeau(derniere, s, nbSeaux), attendu.Etat);
                    }
                }
            }
        }
    }
}

TEST(Frise, LesCodesLesPlusRecentsGardesQuandIlsSontInnombrables)
{
    // Forty failures in forty slots, each with its own code: the newest slot and the CodesMaxFrise before it keep
    // theirs, the older ones their failure without a code; the strip stays small.
    const TEchelleFrise echelle(24);
    TFrise f;
    const int64_t premiere = echelle.Case(T0);
    for (int k = 0; k < 40; ++k) {
        f.Interrompt();
        (void)f.Note(echelle, echelle.DebutCase(premiere + k), E::Echec, 20000 + k);
    }
    const int64_t derniere = premiere + 39;
    for (int k = 0; k < 40; ++k) {
        const TResumeSeau r = f.ResumeSeau(echelle, derniere, static_cast<uint32_t>(CasesFrise - 40 + k), CasesFrise);
        SCOPED_TRACE(k);
        EXPECT_TRUE(r.EnPanne);
        EXPECT_EQ(r.Echecs, 1u);
        if (k >= 40 - 1 - static_cast<int>(CodesMaxFrise))
            EXPECT_EQ(r.PremierCode, 20000 + k);
        else
            EXPECT_EQ(r.PremierCode, std::nullopt);
    }
    EXPECT_LE(f.Octets(), 1024u);
}

TEST(Frise, UneLigneSurveilleeNeLaissePasDeGrisQuelQueSoitSonRythme)
{
    // On a strip of one hour (slots of 5.625 s), the gaps between a row's checks: those that must stay grey, those
    // that may. A gap is grey when all the slots between its two checks' slots are, covered when none is.
    const TEchelleFrise echelle(1);
    const auto repete = [](int n, int64_t secondes) { return std::vector<int64_t>(static_cast<size_t>(n), secondes); };
    const auto suite = [](std::vector<std::vector<int64_t>> parties) {
        std::vector<int64_t> tout;
        for (const auto &p : parties)
            tout.insert(tout.end(), p.begin(), p.end());
        return tout;
    };
    const struct
    {
        const char *Nom;
        std::vector<int64_t> Ecarts; // seconds between a check and the next
        bool Annonce;                // the console gives the time between its last two cycles' starts
        std::set<size_t> Gris;       // the gaps that must be grey
        std::set<size_t> GrisPermis; // and those that may be
        std::set<size_t> Decoche;    // the row unchecked during these gaps
        bool RedemarrageEnFinDeCycle = false;
    } cas[] = {
        {"cycles de 150 s, annoncés", repete(20, 150), true, {}, {}, {}},
        {"cycles de 150 s, non annoncés", repete(20, 150), false, {0}, {0}, {}},
        {"cycles de 150 s, un redémarrage noté en fin de cycle", repete(20, 150), true, {}, {}, {}, true},
        {"cycles de 10 s", repete(300, 10), true, {}, {}, {}},
        {"fenêtre retenue 10 minutes entre des cycles de 10 s",
         suite({repete(30, 10), {600}, repete(30, 10)}),
         true,
         {30},
         {30},
         {}},
        {"fenêtre retenue 10 minutes entre des cycles de 150 s",
         suite({repete(8, 150), {600}, repete(8, 150)}),
         true,
         {8},
         {8},
         {}},
        {"décochée 5 minutes entre des cycles de 150 s",
         suite({repete(8, 150), {300}, repete(8, 150)}),
         true,
         {8},
         {8},
         {8}},
        {"cycles qui passent de 10 s à 150 s", suite({repete(30, 10), repete(15, 150)}), true, {}, {30}, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        TFrise f;
        std::vector<int64_t> temps{T0 + 1000};
        for (const int64_t s : c.Ecarts)
            temps.push_back(temps.back() + s * 1000);
        for (size_t k = 0; k < temps.size(); ++k) {
            if (k > 0 && c.Decoche.count(k - 1))
                f.Interrompt();
            // One row: its cycles start with its checks, and the window held holds the next cycle's start too.
            const int64_t ecartCycles = k > 0 && c.Annonce ? temps[k] - temps[k - 1] : 0;
            const bool echec = c.RedemarrageEnFinDeCycle && k % 2;
            (void)f.Note(echelle, temps[k], echec ? E::Echec : E::Reussite, 10061, true, ecartCycles);
            if (echec && k + 1 < temps.size())
                (void)f.Note(echelle, temps[k] + 100000, E::Redemarrage, 0, true, ecartCycles);
        }
        const int64_t derniere = echelle.Case(temps.back());
        const std::vector<E> cases = Cellule(f, derniere, CasesFrise);
        for (size_t k = 0; k + 1 < temps.size(); ++k) {
            long gris = 0, entre = 0;
            for (int64_t i = echelle.Case(temps[k]) + 1; i < echelle.Case(temps[k + 1]); ++i, ++entre)
                gris += cases[static_cast<size_t>(i - (derniere - CasesFrise + 1))] == E::Inconnu;
            if (c.Gris.count(k)) {
                EXPECT_GT(entre, 0) << "gap " << k;
                EXPECT_EQ(gris, entre) << "gap " << k;
            } else if (!c.GrisPermis.count(k)) {
                EXPECT_EQ(gris, 0) << "gap " << k;
            }
        }
    }
}

TEST(Frise, UnTempsQuiReculeNeVideNiNeFigeLaFrise)
{
    // An hour of answers every 10 s with one failure in it, then the clock goes back by so much, then ten more minutes
    // of answers: the strip goes on from the new time, its newest slot now's, without grey, nothing lost.
    const TEchelleFrise echelle(24);
    for (const int64_t recul : {int64_t{30000}, Heure, 2 * 24 * Heure}) {
        SCOPED_TRACE(recul);
        TFrise f;
        int64_t t = T0;
        for (; t < T0 + Heure; t += 10000)
            (void)f.Note(echelle, t, t == T0 + 30 * Minute ? E::Echec : E::Reussite, 10061);
        const int64_t reprise = t - recul;
        for (t = reprise; t <= reprise + 10 * Minute; t += 10000)
            (void)f.Note(echelle, t, E::Reussite);
        const int64_t derniere = echelle.Case(t - 10000);
        const std::vector<E> cases = Cellule(f, derniere, CasesFrise);
        EXPECT_EQ(cases.back(), E::Reussite);
        const auto gris = std::count(cases.end() - (derniere - echelle.Case(reprise) + 1), cases.end(), E::Inconnu);
        EXPECT_EQ(gris, 0);
        const TResumeSeau tout = f.ResumeSeau(echelle, derniere, 0, 1);
        EXPECT_EQ(tout.Reussites + tout.Echecs, 360u + 61u);
        EXPECT_EQ(tout.Echecs, 1u);
        EXPECT_EQ(tout.PremierCode, 10061);
    }
}

TEST(Frise, LHistoriqueMarqueLePasseEtUnTempsLointainRepartDeZero)
{
    const TEchelleFrise echelle(24);
    TFrise f;
    int64_t t = T0;
    for (; t < T0 + Heure; t += 10000)
        (void)f.Note(echelle, t, E::Reussite);
    const int64_t derniere = echelle.Case(t - 10000);
    const std::vector<E> avant = Cellule(f, derniere, CasesFrise);
    // An episode older than the newest slot: its slots turn red, nothing else changes, and the strip goes on.
    f.MarquePanne(echelle, T0 + 20 * Minute, T0 + 25 * Minute, 10060);
    std::vector<E> attendu = avant;
    for (int64_t i = echelle.Case(T0 + 20 * Minute); i <= echelle.Case(T0 + 25 * Minute); ++i)
        attendu[static_cast<size_t>(i - (derniere - CasesFrise + 1))] = E::Echec;
    EXPECT_EQ(Cellule(f, derniere, CasesFrise), attendu);
    (void)f.Note(echelle, t, E::Reussite);
    EXPECT_EQ(f.ResumeSeau(echelle, echelle.Case(t), 0, 1).Reussites, 361u);
    // Two days later (the monotonic clock never jumps so: that much time passed): only what was seen since.
    const int64_t loin = t + 2 * 24 * Heure;
    (void)f.Note(echelle, loin, E::Reussite);
    const TResumeSeau r = f.ResumeSeau(echelle, echelle.Case(loin), 0, 1);
    EXPECT_EQ(r.Reussites, 1u);
    EXPECT_FALSE(r.EnPanne);
    EXPECT_EQ(Cellule(f, echelle.Case(loin), 80).back(), E::Reussite);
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
        {{0, 0},
         false,
         TEtatGlobal::RienSurveille,
         "0 serveur(s) en erreur",
         "Surveille les services VESK : 0 en erreur sur 0"},
        {{0, 5}, false, TEtatGlobal::Ok, "0 serveur(s) en erreur", "Surveille les services VESK : 0 en erreur sur 5"},
        {{2, 5},
         false,
         TEtatGlobal::Erreur,
         "2 serveur(s) en erreur",
         "Surveille les services VESK : 2 en erreur sur 5"},
        {{4, 5},
         true,
         TEtatGlobal::Suspendu,
         "4 serveur(s) en erreur",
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
