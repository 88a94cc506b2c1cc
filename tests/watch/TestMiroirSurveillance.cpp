// The service's watch as a console rebuilds it from the pipe's messages: a snapshot handed over whole at its end, the
// changes after it, a rupture that keeps the rows with the question mark, a reconnection whose tail does not repeat
// the lines already shown; and every sequence that does not fit refused with nothing of it applied.
#include "watch/MiroirSurveillance.h"

#include "common/CodesResultat.h"
#include "watch/LigneSurveillance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// What the console's window would be told.
struct TVue : TObservateurSurveillance
{
    // One short string per callback, in call order, so a test can compare both which callbacks
    // came and in what sequence. Affiche and ArretPret add nothing, so calls to them go unseen
    // here.
    std::vector<std::string> Appels;
    std::vector<std::string> Journal;
    void LigneVolet(const std::string &) override { Appels.push_back("volet"); }
    void LignesJournal(const std::vector<std::string> &lignes) override
    {
        Appels.push_back("journal");
        // Lines pile up over a whole test, even when Appels is cleared between steps, so a journal
        // line handed over twice would show as a duplicate.
        Journal.insert(Journal.end(), lignes.begin(), lignes.end());
    }
    void LignesCreees() override { Appels.push_back("creees"); }
    void LigneModifiee(int ligne, uint32_t changements) override
    {
        // The change bits are written as a decimal number, so expected strings must be built with
        // std::to_string from the same bits.
        Appels.push_back("ligne " + std::to_string(ligne) + " " + std::to_string(changements));
    }
    void FrisesModifiees() override { Appels.push_back("frises"); }
    void Affiche() override {}
    void RedemarrageModifie(bool actif) override { Appels.push_back(actif ? "redemarrage 1" : "redemarrage 0"); }
    void FinCycle(const TFinCycle &fin) override
    {
        // Failing servers over monitored ones: a suspended cycle with a tally of {2, 2} reads "fin
        // 2/2 suspendu".
        Appels.push_back("fin " + std::to_string(fin.Bilan.EnErreur) + "/" + std::to_string(fin.Bilan.Surveilles) +
                         (fin.Suspendu ? " suspendu" : ""));
    }
    void ArretPret() override {}
};

// A ticked row with a date in its first text or none. Textes counts from 0 while
// ChangementLigne::Texte counts from 1, so Textes[0] goes with Texte(1).
TLigneTuyau Ligne(const std::string &nom, int image = TRepereLignes::ImageOk, std::string date = {})
{
    TLigneTuyau l;
    l.Nom = nom;
    l.Coche = true;
    l.Image = static_cast<uint8_t>(image);
    l.Textes[0] = std::move(date);
    return l;
}

// The bytes of a default strip, in the form the mirror can read back; arbitrary bytes such as {9,
// 9, 9} are refused.
std::vector<uint8_t> OctetsFrise()
{
    TFrise frise;
    std::vector<uint8_t> octets;
    frise.VersOctets(octets);
    return octets;
}

// A whole snapshot of two rows.
std::vector<TMessageTuyau> Instantane(std::vector<std::string> queue = {})
{
    // The opening message announces two rows, the restart switch on and a scale of 0, meaning no
    // strips. Each rows message then gives the index of its first row. Tests pick messages out by
    // position, 0 for the start up to 4 for the end, so their order here matters.
    return {TDebutInstantane{2, true, 0, "/simultanes:4", "NT AUTHORITY\\LocalService"},
            TLignesInstantane{0, {Ligne("a", TRepereLignes::ImageOk, "31/12/2026 10:00:00")}},
            TLignesInstantane{1, {Ligne("b", TRepereLignes::ImageErreur)}}, TJournalInstantane{std::move(queue)},
            TFinInstantane{}};
}

void Applique(TMiroirSurveillance &miroir, TVue &vue, const std::vector<TMessageTuyau> &messages)
{
    // A fatal assertion leaves only this helper: the calling test goes on after a refusal, and the
    // message's type is printed to tell which one it was.
    for (const TMessageTuyau &m : messages)
        ASSERT_EQ(miroir.Applique(m, vue), 0u) << static_cast<int>(TypeMessage(m));
}

TEST(MiroirSurveillance, InstantaneRemisEnEntierPuisLesChangements)
{
    TMiroirSurveillance miroir;
    TVue vue;
    Applique(miroir, vue, {Instantane()[0], Instantane()[1]});
    // Nothing shown before the snapshot's end: a window never shows half of it.
    EXPECT_TRUE(vue.Appels.empty());
    EXPECT_EQ(miroir.Etape(), TMiroirSurveillance::TEtape::Instantane);
    // Each call builds a fresh list; only the journal tail in message 3 differs from the calls
    // above, so together the pieces still form one coherent snapshot.
    Applique(miroir, vue, {Instantane({"l1", "l2"})[2], Instantane({"l1", "l2"})[3], TFinInstantane{}});
    EXPECT_EQ(miroir.Etape(), TMiroirSurveillance::TEtape::Attache);
    ASSERT_EQ(miroir.NombreLignes(), 2);
    EXPECT_EQ(miroir.Ligne(1).Nom, "b");
    EXPECT_EQ(miroir.Ligne(1).Image, TRepereLignes::ImageErreur);
    EXPECT_EQ(miroir.Compte(), "NT AUTHORITY\\LocalService");
    EXPECT_FALSE(miroir.EchelleFrise().has_value());
    EXPECT_FALSE(miroir.AvecMaintenance());
    // The rows are announced before any of their contents, then the switch, then the journal. Only
    // row 0 has a text, so only it gets a call: row 1's error image is read from the row and is
    // not told apart.
    const std::vector<std::string> attendus = {"creees", "ligne 0 " + std::to_string(ChangementLigne::Texte(1)),
                                               "redemarrage 1", "journal"};
    EXPECT_EQ(vue.Appels, attendus);
    EXPECT_EQ(vue.Journal, (std::vector<std::string>{"l1", "l2"}));

    // Changes: only the fields their bits name.
    vue.Appels.clear();
    TLigneModifieeTuyau m;
    m.Ligne = 1;
    // Two bits in one message must reach the observer as one call carrying the whole mask.
    m.Changements = ChangementLigne::Image | ChangementLigne::Texte(3);
    m.Image = TRepereLignes::ImageOk;
    m.Textes[2] = "31/12/2026 10:00:10";
    m.Coche = false; // not named by the bits: left alone
    // Five messages but four calls expected below: the start of a cycle is accepted and tells the
    // observer nothing.
    Applique(miroir, vue,
             {m, TLignesJournalTuyau{{"l3"}}, TRedemarrageModifieTuyau{false},
              TFinCycleTuyau{TEtatGlobal::Suspendu, {2, 2}, {}, true, 20}, TDebutCycleTuyau{}});
    EXPECT_EQ(miroir.Ligne(1).Image, TRepereLignes::ImageOk);
    EXPECT_EQ(miroir.Ligne(1).Textes[2], "31/12/2026 10:00:10");
    EXPECT_TRUE(miroir.Ligne(1).Coche);
    EXPECT_FALSE(miroir.Redemarrage());
    const std::vector<std::string> suite = {"ligne 1 " + std::to_string(m.Changements), "journal", "redemarrage 0",
                                            "fin 2/2 suspendu"};
    EXPECT_EQ(vue.Appels, suite);
}

TEST(MiroirSurveillance, RuptureGardeLesLignesEtLaReconnexionNeRepetePasLeJournal)
{
    TMiroirSurveillance miroir;
    TVue vue;
    Applique(miroir, vue, Instantane({"l1", "l2"}));
    // This makes l3 the last line shown, the one the next snapshot's tail is matched against.
    Applique(miroir, vue, {TLignesJournalTuyau{{"l3"}}});
    vue.Appels.clear();
    miroir.Detache(vue);
    EXPECT_EQ(miroir.Etape(), TMiroirSurveillance::TEtape::Detache);
    ASSERT_EQ(miroir.NombreLignes(), 2);
    // Both rows take the waiting image whatever they had before: row 0 was fine and row 1 in
    // error.
    EXPECT_EQ(miroir.Ligne(0).Image, TRepereLignes::ImageEnCours);
    EXPECT_EQ(miroir.Ligne(1).Image, TRepereLignes::ImageEnCours);
    EXPECT_EQ(vue.Appels.size(), 2u);
    // Detached, a live change is not taken.
    EXPECT_EQ(miroir.Applique(TLignesJournalTuyau{{"l4"}}, vue), Code::DonneesInvalides);

    // The same service again: its tail repeats l1 to l3; only what follows is new.
    Applique(miroir, vue, Instantane({"l1", "l2", "l3", "l4"}));
    EXPECT_EQ(vue.Journal, (std::vector<std::string>{"l1", "l2", "l3", "l4"}));
    EXPECT_EQ(miroir.Ligne(0).Image, TRepereLignes::ImageOk);
    // Another service process: a tail without the last line shown is new from its start.
    miroir.Detache(vue);
    // The last line shown is l4, which this tail lacks, so n1 is added whole: four lines and one
    // make five.
    Applique(miroir, vue, Instantane({"n1"}));
    EXPECT_EQ(vue.Journal.back(), "n1");
    EXPECT_EQ(vue.Journal.size(), 5u);
}

TEST(MiroirSurveillance, LesFrisesEtLaMaintenance)
{
    TMiroirSurveillance miroir;
    TVue vue;
    TLigneTuyau a = Ligne("a");
    a.Frise = OctetsFrise();
    // No journal message here: a snapshot may go from its rows straight to its end. With a scale
    // of 24 hours, the row has to bring a strip.
    Applique(miroir, vue,
             {TDebutInstantane{1, false, 24, "/maintenance:C:\\m.txt /frise:24", "x"}, TLignesInstantane{0, {a}},
              TFinInstantane{}});
    ASSERT_TRUE(miroir.EchelleFrise().has_value());
    EXPECT_EQ(miroir.EchelleFrise()->Heures(), 24u);
    EXPECT_TRUE(miroir.AvecMaintenance());
    TLigneModifieeTuyau m;
    m.Ligne = 0;
    m.Changements = ChangementLigne::Frise;
    m.Frise = OctetsFrise();
    // Accepted because this mirror has a scale and the bytes can be read.
    EXPECT_EQ(miroir.Applique(m, vue), 0u);
}

TEST(MiroirSurveillance, CeQuiNeConvientPasEstRefuseSansRienAppliquer)
{
    const auto live = [](uint32_t ligne, uint32_t bits) {
        TLigneModifieeTuyau m;
        m.Ligne = ligne;
        m.Changements = bits;
        return m;
    };
    TLigneTuyau avecFrise = Ligne("a");
    avecFrise.Frise = OctetsFrise();
    TLigneModifieeTuyau friseIllisible = live(0, ChangementLigne::Frise);
    friseIllisible.Frise = {1, 2, 3};
    struct TCas
    {
        const char *Quoi;
        bool Attache; // after a whole snapshot of two rows without strips
        // These go through the helper, so each must be accepted; only the message in Refuse may
        // fail.
        std::vector<TMessageTuyau> Avant;
        TMessageTuyau Refuse;
    };
    // Row numbers start at 0, so with two rows index 2 is already outside. In the same way, a
    // first batch starting at 1 leaves row 0 missing, and an end after one row of two comes too
    // early.
    const std::vector<TCas> cas = {
        {"un changement avant tout instantané", false, {}, live(0, ChangementLigne::Image)},
        {"des lignes hors d'un instantané", false, {}, TLignesInstantane{0, {Ligne("a")}}},
        {"la fin d'un instantané jamais commencé", false, {}, TFinInstantane{}},
        {"un second début pendant l'instantané", false, {TDebutInstantane{2, false, 0, "", ""}},
         TDebutInstantane{1, false, 0, "", ""}},
        {"un début alors que les lignes sont déjà là", true, {}, TDebutInstantane{1, false, 0, "", ""}},
        {"des lignes qui ne suivent pas", false, {TDebutInstantane{2, false, 0, "", ""}},
         TLignesInstantane{1, {Ligne("b")}}},
        {"plus de lignes qu'annoncé", false, {TDebutInstantane{1, false, 0, "", ""}},
         TLignesInstantane{0, {Ligne("a"), Ligne("b")}}},
        {"une fin avant toutes les lignes", false,
         {TDebutInstantane{2, false, 0, "", ""}, TLignesInstantane{0, {Ligne("a")}}}, TFinInstantane{}},
        {"un changement au milieu de l'instantané", false, {TDebutInstantane{2, false, 0, "", ""}},
         TLignesJournalTuyau{{"x"}}},
        {"une frise sans échelle", false, {TDebutInstantane{1, false, 0, "", ""}}, TLignesInstantane{0, {avecFrise}}},
        {"une échelle sans frise", false, {TDebutInstantane{1, false, 24, "", ""}}, TLignesInstantane{0, {Ligne("a")}}},
        {"une ligne hors du compte", true, {}, live(2, ChangementLigne::Image)},
        {"un changement sans rien", true, {}, live(0, 0)},
        {"un bit inconnu", true, {}, live(0, 1u << 12)},
        {"une frise changée sans frises", true, {}, friseIllisible},
        {"le bonjour d'une console", true, {}, TBonjourConsoleTuyau{}},
        {"une action", true, {}, TActionTuyau{1, TGenreAction::ToutCocher, 0, 0}},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Quoi);
        // A new mirror for each case, so that no stage or row carries over from the one before.
        TMiroirSurveillance miroir;
        TVue vue;
        if (c.Attache)
            Applique(miroir, vue, Instantane());
        Applique(miroir, vue, c.Avant);
        // Attached cases already have the snapshot's calls recorded, so the refused message is
        // judged by comparing with this copy, not with an empty list.
        const std::vector<std::string> appels = vue.Appels;
        EXPECT_EQ(miroir.Applique(c.Refuse, vue), Code::DonneesInvalides);
        EXPECT_EQ(vue.Appels, appels);
        if (c.Attache) {
            EXPECT_EQ(miroir.Ligne(0).Image, TRepereLignes::ImageOk);
            EXPECT_EQ(miroir.NombreLignes(), 2);
        }
    }
}

TEST(MiroirSurveillance, UneFriseIllisibleLaisseLaLigneTelleQuelle)
{
    TMiroirSurveillance miroir;
    TVue vue;
    TLigneTuyau a = Ligne("a");
    a.Frise = OctetsFrise();
    // The row starts with a readable strip and a scale, which leaves the new bytes as the only
    // reason to refuse.
    Applique(miroir, vue, {TDebutInstantane{1, false, 24, "", ""}, TLignesInstantane{0, {a}}, TFinInstantane{}});
    TLigneModifieeTuyau m;
    m.Ligne = 0;
    // A valid image travels with an unreadable strip. The mirror has to check the strip before it
    // writes anything, or the image would change although the message is refused.
    m.Changements = ChangementLigne::Frise | ChangementLigne::Image;
    m.Image = TRepereLignes::ImageErreur;
    m.Frise = {9, 9, 9};
    // Drops the snapshot's own calls, so the list stays empty only if the refused change told
    // nothing.
    vue.Appels.clear();
    EXPECT_EQ(miroir.Applique(m, vue), Code::DonneesInvalides);
    EXPECT_EQ(miroir.Ligne(0).Image, TRepereLignes::ImageOk);
    EXPECT_TRUE(vue.Appels.empty());
}
} // namespace
