// A strip written to bytes and rebuilt from them, as a console receives it from the service: the copy draws and tells
// exactly what the original did, goes on as it would, and any bytes VersOctets would not write are refused.
#include "common/CodesResultat.h"
#include "watch/Frise.h"
#include "tests/watch/HistoiresFrise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {
using O = std::vector<uint8_t>;
constexpr int64_t Heure = 3600000;
// A moment far from the clock's origin, on an hour boundary.
constexpr int64_t T0 = 46000LL * 24 * Heure;

O Octets(const TFrise &f)
{
    O o;
    f.VersOctets(o);
    return o;
}

// Every bucket of every width drawn alike, around the newest slot and later, and every slot telling the same.
void ExpectMemeDessin(const TFrise &a, const TFrise &b, const TEchelleFrise &e, int64_t maintenant)
{
    const int64_t ici = e.Case(maintenant);
    for (const int64_t derniere : {ici - 1, ici, ici + 1, ici + 100, ici + 639, ici + 640}) {
        for (const size_t n : {size_t{1}, size_t{7}, size_t{213}, size_t{CasesFrise}}) {
            std::vector<uint8_t> ea(n), eb(n);
            a.EtatsSeaux(derniere, ea);
            b.EtatsSeaux(derniere, eb);
            ASSERT_EQ(ea, eb) << "derniere " << derniere - ici << ", " << n << " seaux";
        }
    }
    for (uint32_t s = 0; s < CasesFrise; ++s) {
        const TResumeSeau ra = a.ResumeSeau(e, ici, s, CasesFrise), rb = b.ResumeSeau(e, ici, s, CasesFrise);
        ASSERT_EQ(ra.Etat, rb.Etat) << s;
        ASSERT_EQ(ra.Reussites, rb.Reussites) << s;
        ASSERT_EQ(ra.Echecs, rb.Echecs) << s;
        ASSERT_EQ(ra.Redemarrages, rb.Redemarrages) << s;
        ASSERT_EQ(ra.EnPanne, rb.EnPanne) << s;
        ASSERT_EQ(ra.Historique, rb.Historique) << s;
        ASSERT_EQ(ra.PremierCode, rb.PremierCode) << s;
        ASSERT_EQ(ra.RedemarrageRetenu, rb.RedemarrageRetenu) << s;
        ASSERT_EQ(ra.Maintenance, rb.Maintenance) << s;
    }
}

void VerifieCopie(const TFrise &f, const TEchelleFrise &e, int64_t fin)
{
    const O octets = Octets(f);
    TFrise copie;
    ASSERT_EQ(TFrise::DepuisOctets(octets, copie), Code::Succes);
    ExpectMemeDessin(f, copie, e, fin);
    // The same strip, the same bytes.
    EXPECT_EQ(Octets(copie), octets);
    // It goes on as the original would: the same pace, so the same slots covered by the next observations.
    TFrise original = f;
    for (const auto &[t, etat] :
         {std::pair{fin + 25000, TEtatFrise::Echec}, {fin + 3 * Heure / 2, TEtatFrise::Reussite}}) {
        (void)original.Note(e, t, etat, 10061);
        (void)copie.Note(e, t, etat, 10061);
        ExpectMemeDessin(original, copie, e, t);
    }
}

TEST(FriseOctets, LaCopieDessineCommeLOriginalQuelleQueSoitSonHistoire)
{
    for (const uint32_t heures : {1u, 24u, 168u}) {
        const TEchelleFrise e(heures);
        for (const std::span<const histoires_frise::THistoire> liste :
             {std::span<const histoires_frise::THistoire>(histoires_frise::Courantes),
              std::span<const histoires_frise::THistoire>(histoires_frise::Pires)}) {
            for (const auto &h : liste) {
                SCOPED_TRACE(std::string(h.Nom) + ", " + std::to_string(heures) + " h");
                const int64_t fin = T0 + 7 * e.DureeCaseMs() / 3;
                VerifieCopie(histoires_frise::Joue(h, e, fin), e, fin);
            }
        }
    }
}

TEST(FriseOctets, FrisesParticulieres)
{
    const TEchelleFrise e(24);
    // Nothing seen yet.
    VerifieCopie(TFrise{}, e, T0);
    // Only the history's episodes: never observed.
    TFrise historique;
    historique.MarquePanne(e, T0 - 5 * Heure, T0 - 4 * Heure, 10060);
    historique.MarquePanne(e, T0 - 600000, T0, 53);
    VerifieCopie(historique, e, T0);
    // Unchecked after being watched: no pace any more.
    TFrise interrompue;
    (void)interrompue.Note(e, T0 - 20000, TEtatFrise::Reussite);
    (void)interrompue.Note(e, T0 - 10000, TEtatFrise::Maintenance);
    interrompue.Interrompt();
    VerifieCopie(interrompue, e, T0);
    // A single observation: a last observation but no interval yet.
    TFrise une;
    (void)une.Note(e, T0, TEtatFrise::Redemarrage, 0, false);
    VerifieCopie(une, e, T0);
    // Observed before the clock's origin.
    TFrise negative;
    (void)negative.Note(e, -3 * Heure, TEtatFrise::Echec, -5);
    (void)negative.Note(e, -3 * Heure + 10000, TEtatFrise::Echec, -5);
    VerifieCopie(negative, e, -3 * Heure + 10000);
}

// Bytes a peer may forge, each from a strip's right bytes: the strip refused and the target left as it was.
TEST(FriseOctets, OctetsRefuses)
{
    const TEchelleFrise e(24);
    // Observed twice (a pace), a failure with its code in the newest slot, an answer the slot before.
    TFrise base;
    (void)base.Note(e, T0 - e.DureeCaseMs(), TEtatFrise::Reussite);
    (void)base.Note(e, T0, TEtatFrise::Echec, 10061);
    const O bon = Octets(base);
    // Format 1, Existe|Observee, Derniere (8), DerniereObservation (8), the two intervals (8), 1 run of 2 slots.
    const int64_t derniere = e.Case(T0);
    O entete{1, 3};
    for (int i = 0; i < 8; ++i)
        entete.push_back(static_cast<uint8_t>(static_cast<uint64_t>(derniere) >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        entete.push_back(static_cast<uint8_t>(static_cast<uint64_t>(T0) >> (8 * i)));
    const uint32_t ecart = static_cast<uint32_t>(e.DureeCaseMs());
    for (const uint32_t v : {ecart, 0u})
        for (int i = 0; i < 4; ++i)
            entete.push_back(static_cast<uint8_t>(v >> (8 * i)));
    const auto avec = [&](std::initializer_list<O> series) {
        O o = entete;
        o.push_back(static_cast<uint8_t>(series.size()));
        o.push_back(0);
        for (const O &s : series)
            o.insert(o.end(), s.begin(), s.end());
        return o;
    };
    // Runs: start, count (u16 each), states, then the counts of the states seen and the code when it has one.
    const O reussite638{126, 2, 1, 0, 0x01, 1};
    const O echec639{127, 2, 1, 0, 0x24, 1, 0x4D, 0x27, 0, 0};
    ASSERT_EQ(avec({reussite638, echec639}), bon) << "the bytes as the strip writes them";
    const auto serieCode = [](uint16_t debut, int32_t code) {
        return O{static_cast<uint8_t>(debut), static_cast<uint8_t>(debut >> 8), 1, 0, 0x24, 1,
                 static_cast<uint8_t>(code),  static_cast<uint8_t>(code >> 8),  0, 0};
    };
    const auto change = [&](size_t position, uint8_t valeur) {
        O o = bon;
        o[position] = valeur;
        return o;
    };
    std::vector<O> seizeCodes, seizeCodesDontLaCourante;
    {
        std::vector<O> a, b;
        for (uint16_t i = 0; i < 16; ++i) {
            a.push_back(serieCode(static_cast<uint16_t>(2 * i), 100 + i));
            b.push_back(serieCode(static_cast<uint16_t>(i == 15 ? 639 : 2 * i), 100 + i));
        }
        const auto colle = [&](const std::vector<O> &series) {
            O o = entete;
            o.push_back(static_cast<uint8_t>(series.size()));
            o.push_back(0);
            for (const O &s : series)
                o.insert(o.end(), s.begin(), s.end());
            return o;
        };
        seizeCodes.push_back(colle(a));
        seizeCodesDontLaCourante.push_back(colle(b));
    }
    // Fifteen codes in the older slots and one more in the newest: what a strip holds.
    TFrise tenue;
    ASSERT_EQ(TFrise::DepuisOctets(seizeCodesDontLaCourante[0], tenue), Code::Succes);
    EXPECT_EQ(Octets(tenue), seizeCodesDontLaCourante[0]);

    O traine = bon;
    traine.push_back(0);
    const struct
    {
        const char *Nom;
        O Octets;
    } cas[] = {
        {"vide", O{}},
        {"format 0", change(0, 0)},
        {"format 2", change(0, 2)},
        {"observée sans exister", O{1, 2}},
        {"bit d'état inconnu", change(1, 7)},
        {"rien, puis un octet", O{1, 0, 0}},
        {"octet de trop", traine},
        {"dernière case lointaine", change(9, 0x01)},
        {"dernière observation lointaine", change(17, 0x80)},
        {"second écart sans premier",
         [&] {
             O o = bon;
             for (size_t i = 18; i < 22; ++i)
                 o[i] = 0;
             o[22] = 1;
             return o;
         }()},
        {"nombre de séries forgé",
         [&] {
             O o = bon;
             o[26] = 0xFF;
             o[27] = 0xFF;
             return o;
         }()},
        {"plus de séries qu'écrites", change(26, 3)},
        {"série vide", avec({O{126, 2, 0, 0, 0x01, 1}})},
        {"série hors de l'anneau", avec({O{127, 2, 2, 0, 0x01, 1}})},
        {"série au-delà de 65535", avec({O{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 1}})},
        {"séries à rebours", avec({echec639, reussite638})},
        {"séries qui se chevauchent", avec({O{126, 2, 2, 0, 0x01, 1}, echec639})},
        {"deux séries pareilles bout à bout", avec({O{125, 2, 1, 0, 0x01, 1}, O{126, 2, 1, 0, 0x01, 1}})},
        {"série qui n'a rien vu", avec({O{126, 2, 1, 0, 0x00}})},
        {"code sans échec", avec({O{126, 2, 1, 0, 0x21, 1, 1, 0, 0, 0}})},
        {"code seul", avec({O{126, 2, 1, 0, 0x20, 1, 0, 0, 0}})},
        {"historique sans échec", avec({O{126, 2, 1, 0, 0x11, 1}})},
        {"bit 0x40", avec({O{126, 2, 1, 0, 0x41, 1}})},
        {"bit 0x80", avec({O{126, 2, 1, 0, 0x81, 1}})},
        {"compte manquant", avec({O{127, 2, 1, 0, 0x24, 1}})},
        {"seize codes dans les cases anciennes", seizeCodes[0]},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        TFrise cible = base;
        EXPECT_EQ(TFrise::DepuisOctets(c.Octets, cible), Code::DonneesInvalides);
        EXPECT_EQ(Octets(cible), bon);
    }
    // Cut anywhere: refused.
    for (size_t n = 0; n < bon.size(); ++n) {
        TFrise cible;
        EXPECT_EQ(TFrise::DepuisOctets(std::span(bon).first(n), cible), Code::DonneesInvalides) << n;
    }
}
} // namespace
