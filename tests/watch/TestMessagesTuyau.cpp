// The pipe's messages: every kind read back as it was written, a stream of them however it is split, and a table of
// payloads a peer may forge, each refused and the reader left in error.
#include "common/CodesResultat.h"
#include "watch/Frise.h"
#include "watch/LigneSurveillance.h"
#include "watch/MessagesTuyau.h"
#include "watch/OctetsTuyau.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {
using O = std::vector<uint8_t>;
using namespace std::string_literals;

// Notes `etats` observations 200 s apart, the states going round 1 to 4 and the codes round 10060
// to 10062. The bytes depend on the count alone, so two calls with the same count give the same
// strip.
O OctetsFrise(int etats)
{
    const TEchelleFrise e(24);
    TFrise f;
    const int64_t t0 = 46000LL * 24 * 3600000;
    for (int i = 0; i < etats; ++i)
        (void)f.Note(e, t0 + i * 200000, static_cast<TEtatFrise>(1 + i % 4), 10060 + i % 3);
    O o;
    f.VersOctets(o);
    return o;
}

// Every varying field comes from `etats`: 7 gives an unticked row with image 1 and seven
// observations, 300 a ticked row with image 0. The modulo keeps the image within 0 to 5, since 6
// is refused. With 0 the strip stays without a byte, which a full row may have but a modification
// announcing a strip may not.
TLigneTuyau Ligne(const std::string &nom, int etats)
{
    TLigneTuyau g;
    g.Nom = nom;
    g.Coche = etats % 2 == 0;
    g.Image = static_cast<uint8_t>(etats % 6);
    g.Textes = {"12/05/2024 10:00"s, "3"s, ""s, "10061"s, "2 h 5 min"s};
    if (etats != 0)
        g.Frise = OctetsFrise(etats);
    return g;
}

// Fills only the fields whose bit is set and leaves the others at their defaults. The round trip
// compares whole messages, so a field filled without its bit would not come back and the
// comparison would fail.
TLigneModifieeTuyau Modifiee(uint32_t changements)
{
    TLigneModifieeTuyau m;
    m.Ligne = 41;
    m.Changements = changements;
    if ((changements & ChangementLigne::Coche) != 0)
        m.Coche = true;
    if ((changements & ChangementLigne::Image) != 0)
        m.Image = TRepereLignes::ImageMaintenance;
    // Columns count from 1 in the change bits and from 0 in Textes: Texte(3) goes with Textes[2].
    for (int c = 1; c <= 5; ++c)
        if ((changements & ChangementLigne::Texte(c)) != 0)
            m.Textes[static_cast<size_t>(c - 1)] = "colonne " + std::to_string(c);
    if ((changements & ChangementLigne::Frise) != 0)
        m.Frise = OctetsFrise(9);
    return m;
}

// The suspension has three cases, none, true and false, and only true changes the state.
// DemarrageReussi must be true here because a duration without a successful start is refused as
// invalid.
TFinCycleTuyau FinCycle(std::optional<bool> suspension)
{
    TFinCycleTuyau m;
    m.Etat = suspension.value_or(false) ? TEtatGlobal::Suspendu : TEtatGlobal::Erreur;
    m.Bilan = {3, 0xFFFFFFFFu};
    m.Avis.EntresEnErreur = {"SRV-A", "SRV-\xE9t\xE9"};
    m.Avis.Abandons = {"SRV-B"};
    m.Avis.Suspension = suspension;
    m.DemarrageReussi = true;
    m.SecondesSurveillance = 86400;
    return m;
}

// Every kind, with its edge values: empty and largest, texts with any byte of the code page.
std::vector<TMessageTuyau> VersConsole()
{
    // The texts holding a NUL need the s suffix, without which the literal would stop there:
    // "SRV-\0-3"s keeps its 7 bytes. The refusal's text is split after \xE9 because the next
    // letter, e, would be read as one more hexadecimal digit. UnFluxQuelQueSoitLeDecoupage sends
    // this list joined in this order.
    return {
        TAccueilTuyau{},
        TRefusTuyau{VersionTuyau, TRaisonRefus::AutreVersion,
                    "version 2 demand\xE9"
                    "e, 1 servie"},
        TRefusTuyau{VersionTuyau, TRaisonRefus::Protocole, ""},
        TDebutInstantane{},
        TDebutInstantane{12000, true, 168, "/frise:168 /simultanes:8", "NT AUTHORITY\\LocalService"},
        TLignesInstantane{},
        TLignesInstantane{0xFFFFFFF0u, {Ligne("SRV-1", 0), Ligne("", 7), Ligne("SRV-\0-3"s, 300)}},
        TJournalInstantane{},
        TJournalInstantane{{"premi\xE8re ligne", "", "\r\n\0\xFF"s}},
        TFinInstantane{},
        Modifiee(ChangementLigne::Coche),
        Modifiee(ChangementLigne::Image),
        Modifiee(ChangementLigne::Frise),
        Modifiee(ChangementLigne::Texte(1)),
        Modifiee(ChangementLigne::Texte(5)),
        Modifiee(ChangementLigne::Texte(2) | ChangementLigne::Texte(4) | ChangementLigne::Image),
        Modifiee(0xFF),
        TLignesJournalTuyau{{"une"}},
        TLignesJournalTuyau{{"a", "b", std::string(70000, 'x')}},
        TDebutCycleTuyau{},
        FinCycle(std::nullopt),
        FinCycle(true),
        FinCycle(false),
        TFinCycleTuyau{},
        TRedemarrageModifieTuyau{true},
        TRedemarrageModifieTuyau{false},
        TAccuseTuyau{0, 0},
        TAccuseTuyau{0xFFFFFFFFu, Code::ParametreInvalide},
    };
}

// Each action carries only what its kind allows: those for the whole list have row 0 and no
// minutes, and only Maintenance has minutes, from 1 to the largest value. ContenusRefuses holds
// the reverse cases, such as a row on action 3 or minutes on action 8.
std::vector<TMessageTuyau> VersService()
{
    using G = TGenreAction;
    return {
        TBonjourConsoleTuyau{},
        TActionTuyau{1, G::Coche, 0, 0},
        TActionTuyau{2, G::Decoche, 0xFFFFFFFFu, 0},
        TActionTuyau{3, G::ToutCocher, 0, 0},
        TActionTuyau{4, G::RienCocher, 0, 0},
        TActionTuyau{5, G::RedemarrageActif, 0, 0},
        TActionTuyau{6, G::RedemarrageInactif, 0, 0},
        TActionTuyau{7, G::Maintenance, 12, 1},
        TActionTuyau{8, G::Maintenance, 12, 0xFFFFFFFFu},
        TActionTuyau{0xFFFFFFFFu, G::FinMaintenance, 3, 0},
    };
}

// Uses EXPECT because ASSERT returns without a value and so cannot compile in a function that
// returns one. After a failure the caller still gets whatever bytes there are.
O Encode(const TMessageTuyau &m)
{
    O o;
    EXPECT_EQ(EncodeMessage(m, o), Code::Succes) << static_cast<int>(TypeMessage(m));
    return o;
}

// Reads the bytes in pieces of `taille`, every message that completes.
std::vector<TMessageTuyau> Lit(std::span<const uint8_t> octets, TSensTuyau sens, size_t taille,
                               TErreurTuyau *erreur = nullptr)
{
    TLecteurMessages lecteur(sens);
    std::vector<TMessageTuyau> lus;
    // The last piece may be shorter than `taille`, which must not be zero or the loop would never
    // end.
    while (!octets.empty()) {
        std::span<const uint8_t> morceau = octets.first(std::min(taille, octets.size()));
        octets = octets.subspan(morceau.size());
        // One piece can complete several messages, so the reader is asked again until it wants
        // more bytes. Prend moves `morceau` past what it has taken; what is left of an unfinished
        // message waits in the reader for the next piece.
        for (;;) {
            TMessageTuyau m;
            const auto lecture = lecteur.Prend(morceau, m);
            // An error ends the reading: the messages completed before it are returned and the
            // remaining bytes are not offered.
            if (lecture == TLecteurTrames::TLecture::Erreur) {
                if (erreur)
                    *erreur = lecteur.Erreur();
                return lus;
            }
            if (lecture == TLecteurTrames::TLecture::Incomplet)
                break;
            lus.push_back(std::move(m));
        }
    }
    // A stream that stops in the middle of a message shows only as a message missing from the
    // result, which is why callers check the count as well as the error.
    if (erreur)
        *erreur = lecteur.Erreur();
    return lus;
}

TEST(MessagesTuyau, ChaqueMessageRevientCommeIlEstParti)
{
    // A reader accepts one direction, so each list goes with its own.
    for (const auto &[messages, sens] :
         {std::pair{VersConsole(), TSensTuyau::VersConsole}, std::pair{VersService(), TSensTuyau::VersService}}) {
        for (size_t i = 0; i < messages.size(); ++i) {
            SCOPED_TRACE(i);
            const O octets = Encode(messages[i]);
            ASSERT_GE(octets.size(), TailleEnteteTuyau);
            // The kind is in bytes 6 and 7 of the header, low byte first.
            EXPECT_EQ(octets[6] | octets[7] << 8, static_cast<int>(TypeMessage(messages[i])));
            for (const size_t taille : {octets.size(), size_t{1}}) {
                // Starts at another value than the one expected, so that Aucune can only have been
                // written by Lit.
                TErreurTuyau erreur = TErreurTuyau::Memoire;
                const auto lus = Lit(octets, sens, taille, &erreur);
                EXPECT_EQ(erreur, TErreurTuyau::Aucune);
                ASSERT_EQ(lus.size(), 1u);
                // Equality of the variants covers the index too; testing it apart shows which kind
                // came back when they differ.
                EXPECT_EQ(lus[0].index(), messages[i].index());
                EXPECT_TRUE(lus[0] == messages[i]);
            }
        }
    }
}

// A service's whole stream, the snapshot then its changes, read back whatever the pieces' size.
TEST(MessagesTuyau, UnFluxQuelQueSoitLeDecoupage)
{
    const auto messages = VersConsole();
    O flux;
    for (const auto &m : messages) {
        const O o = Encode(m);
        flux.insert(flux.end(), o.begin(), o.end());
    }
    // Pieces of 1 to 3 bytes cut inside the header and the numbers, 4096 spreads the text of 70000
    // bytes over at least 18 pieces, and the last size gives the whole stream at once, so that a
    // single piece completes every message.
    for (const size_t taille :
         {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{12}, size_t{13}, size_t{4096}, flux.size()}) {
        SCOPED_TRACE(taille);
        TErreurTuyau erreur = TErreurTuyau::Memoire;
        const auto lus = Lit(flux, TSensTuyau::VersConsole, taille, &erreur);
        EXPECT_EQ(erreur, TErreurTuyau::Aucune);
        // Stops the test here on a wrong count, as the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(lus.size(), messages.size());
        for (size_t i = 0; i < lus.size(); ++i)
            EXPECT_TRUE(lus[i] == messages[i]) << i;
    }
}

// Any message cut short, or with a byte more, is refused.
TEST(MessagesTuyau, ContenuCourtOuTropLong)
{
    for (const auto &[messages, sens] :
         {std::pair{VersConsole(), TSensTuyau::VersConsole}, std::pair{VersService(), TSensTuyau::VersService}}) {
        for (size_t i = 0; i < messages.size(); ++i) {
            SCOPED_TRACE(i);
            const O octets = Encode(messages[i]);
            // The header is taken off because DecodeMessage gets the kind and the payload alone.
            // The cuts below are thus seen by the payload's decoder, not by the framing.
            TTrameTuyau trame{TypeMessage(messages[i]), O(octets.begin() + TailleEnteteTuyau, octets.end())};
            TMessageTuyau m;
            // Every prefix (a long text's: a few of them).
            const size_t pas = trame.Contenu.size() > 4096 ? 997 : 1;
            // A payload of 70018 bytes is tried at 71 lengths, from 0 to 69790 by steps of 997. A
            // message with no payload skips this loop and is tested only with the byte too many.
            for (size_t n = 0; n < trame.Contenu.size(); n += pas) {
                const TTrameTuyau courte{
                    trame.Type, O(trame.Contenu.begin(), trame.Contenu.begin() + static_cast<std::ptrdiff_t>(n))};
                ASSERT_EQ(DecodeMessage(courte, m), TErreurTuyau::ContenuInvalide) << n;
            }
            // Even a zero is refused: the decoder must end exactly where the payload does.
            trame.Contenu.push_back(0);
            EXPECT_EQ(DecodeMessage(trame, m), TErreurTuyau::ContenuInvalide);
        }
    }
}

// Payloads a peer may forge: each refused by the decoder, and the reader in error from it on.
TEST(MessagesTuyau, ContenusRefuses)
{
    using T = TTypeTuyau;
    // Builds a payload field by field with the pipe's own writer, so that values the message types
    // or EncodeMessage would not let through can still be written.
    const auto octets = [](const std::function<void(TEcritOctets &)> &f) {
        O o;
        TEcritOctets e(o);
        f(e);
        return o;
    };
    // The number 1, then the kind, the row and the minutes. The kind is a raw byte so that 0 and
    // 9, on either side of the known ones, can be given.
    const auto action = [&](uint8_t genre, uint32_t ligne, uint32_t minutes) {
        return octets([=](TEcritOctets &e) {
            e.U32(1);
            e.U8(genre);
            e.U32(ligne);
            e.U32(minutes);
        });
    };
    // A piece holding one row: the first row's number in bytes 0 to 3, the count in bytes 4 to 7,
    // then the row. A case below relies on byte 4 being the count's low byte.
    const auto ligne = [&](uint8_t coche, uint8_t image, const O &frise) {
        return octets([&](TEcritOctets &e) {
            e.U32(0);
            e.U32(1);
            e.Texte("SRV");
            e.U8(coche);
            e.U8(image);
            for (int c = 0; c < 5; ++c)
                e.Texte("");
            e.Octets(frise);
        });
    };
    // The row and the change bits, then whatever `suite` writes, which lets a case announce a
    // field and leave it out or give it a wrong value.
    const auto modifiee = [&](uint32_t changements, const std::function<void(TEcritOctets &)> &suite) {
        return octets([&](TEcritOctets &e) {
            e.U32(0);
            e.U32(changements);
            suite(e);
        });
    };
    // State, the two totals, two empty lists of names, suspension, start and duration: 23 bytes.
    // The first list's count sits at 1 + 4 + 4 = 9, the offset a case below overwrites.
    const auto finCycle = [&](uint8_t etat, uint8_t suspension, uint8_t demarre, uint32_t secondes) {
        return octets([=](TEcritOctets &e) {
            e.U8(etat);
            e.U32(1);
            e.U32(2);
            e.U32(0);
            e.U32(0);
            e.U8(suspension);
            e.U8(demarre);
            e.U32(secondes);
        });
    };
    // The first byte is the strip's format; changing it to 2 makes the strip wrong while its
    // length stays right. The refusal must therefore come from checking the strip itself, not its
    // size.
    O friseFausse = OctetsFrise(3);
    friseFausse[0] = 2;
    const O frise = OctetsFrise(3);
    const struct
    {
        const char *Nom;
        T Type;
        O Contenu;
        // Serves to choose the reader and the message that follows; DecodeMessage is not told the
        // direction.
        TSensTuyau Sens = TSensTuyau::VersConsole;
    } cas[] = {
        {"accueil en version 2", T::Accueil, O{2, 0}},
        {"accueil en version 0", T::Accueil, O{0, 0}},
        {"bonjour en version 2", T::BonjourConsole, O{2, 0}, TSensTuyau::VersService},
        {"bonjour vide", T::BonjourConsole, O{}, TSensTuyau::VersService},
        {"refus sans raison", T::Refus, O{1, 0, 0, 0, 0, 0, 0}},
        {"refus de raison 5", T::Refus, O{1, 0, 5, 0, 0, 0, 0}},
        {"refus au texte plus long que le reste", T::Refus, O{1, 0, 1, 4, 0, 0, 0, 'a', 'b', 'c'}},
        {"refus au texte de 4 Gio", T::Refus, O{1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"interrupteur à 2", T::RedemarrageModifie, O{2}},
        {"interrupteur à 255", T::RedemarrageModifie, O{255}},
        {"début d'instantané, interrupteur à 2", T::DebutInstantane, octets([](TEcritOctets &e) {
             e.U32(1);
             e.U8(2);
             e.U32(0);
             e.Texte("");
             e.Texte("");
         })},
        {"fin d'instantané avec un octet", T::FinInstantane, O{0}},
        {"début de cycle avec un octet", T::DebutCycle, O{0}},
        {"lignes : nombre forgé", T::LignesInstantane, O{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"lignes : une de plus qu'écrites", T::LignesInstantane,
         [&] {
             // The row is right, with no strip. Raising the count from 1 to 2 announces a second
             // row for which no byte is left.
             O o = ligne(1, 2, {});
             o[4] = 2;
             return o;
         }()},
        {"ligne cochée à 2", T::LignesInstantane, ligne(2, 0, {})},
        {"ligne d'image 6", T::LignesInstantane, ligne(1, 6, {})},
        {"ligne d'image 255", T::LignesInstantane, ligne(1, 255, {})},
        {"ligne à la frise fausse", T::LignesInstantane, ligne(1, 0, friseFausse)},
        {"ligne à la frise coupée", T::LignesInstantane, ligne(1, 0, O(frise.begin(), frise.end() - 1))},
        {"journal : nombre forgé", T::JournalInstantane, O{0xFF, 0xFF, 0xFF, 0x7F}},
        {"journal : nombre juste trop grand", T::LignesJournal, O{2, 0, 0, 0, 0, 0, 0, 0}},
        {"journal : ligne de 4 Gio", T::LignesJournal, O{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
        {"modification sans changement", T::LigneModifiee, modifiee(0, [](TEcritOctets &) {})},
        {"modification d'un bit inconnu", T::LigneModifiee,
         modifiee(ChangementLigne::Coche | 0x100, [](TEcritOctets &e) { e.U8(1); })},
        {"modification : coche à 2", T::LigneModifiee,
         modifiee(ChangementLigne::Coche, [](TEcritOctets &e) { e.U8(2); })},
        {"modification : image 6", T::LigneModifiee,
         modifiee(ChangementLigne::Image, [](TEcritOctets &e) { e.U8(6); })},
        {"modification : frise vide", T::LigneModifiee,
         modifiee(ChangementLigne::Frise, [](TEcritOctets &e) { e.Octets({}); })},
        {"modification : frise fausse", T::LigneModifiee,
         modifiee(ChangementLigne::Frise, [&](TEcritOctets &e) { e.Octets(friseFausse); })},
        {"modification : colonne annoncée absente", T::LigneModifiee,
         modifiee(ChangementLigne::Texte(3), [](TEcritOctets &) {})},
        {"fin de cycle : état 4", T::FinCycle, finCycle(4, 0, 1, 5)},
        {"fin de cycle : suspension 3", T::FinCycle, finCycle(1, 3, 1, 5)},
        {"fin de cycle : démarrage à 2", T::FinCycle, finCycle(1, 0, 2, 5)},
        {"fin de cycle : durée sans démarrage", T::FinCycle, finCycle(1, 0, 0, 5)},
        {"fin de cycle : serveurs nommés forgés", T::FinCycle,
         [&] {
             // The first list now announces 0xFFFF = 65535 names when only 10 bytes follow its
             // count.
             O o = finCycle(1, 0, 1, 5);
             o[9] = 0xFF;
             o[10] = 0xFF;
             return o;
         }()},
        {"action 0", T::Action, action(0, 0, 0), TSensTuyau::VersService},
        {"action 9", T::Action, action(9, 0, 0), TSensTuyau::VersService},
        {"tout cocher d'une ligne", T::Action, action(3, 1, 0), TSensTuyau::VersService},
        {"interrupteur d'une ligne", T::Action, action(5, 2, 0), TSensTuyau::VersService},
        {"cocher pour une durée", T::Action, action(1, 1, 5), TSensTuyau::VersService},
        {"maintenance de 0 minute", T::Action, action(7, 1, 0), TSensTuyau::VersService},
        {"fin de maintenance pour une durée", T::Action, action(8, 1, 5), TSensTuyau::VersService},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        // Holds a message that the refused payloads must not replace: the comparison after the
        // call fails if the decoder touches its output before it has accepted everything.
        TMessageTuyau m = TAccuseTuyau{7, 7};
        EXPECT_EQ(DecodeMessage(TTrameTuyau{c.Type, c.Contenu}, m), TErreurTuyau::ContenuInvalide);
        EXPECT_TRUE(m == TMessageTuyau(TAccuseTuyau{7, 7}));
        // Framed and read, followed by a right message: the reader stops at the wrong one.
        O flux;
        // Framing does not judge the content, so the forged payload gets a well-formed header and
        // its fault is found only on decoding.
        ASSERT_EQ(EcritTrame(c.Type, c.Contenu, flux), Code::Succes);
        // The following message suits the direction being read, so the only error to be found is
        // the forged payload's.
        const O bon = Encode(c.Sens == TSensTuyau::VersConsole ? TMessageTuyau(TDebutCycleTuyau{})
                                                               : TMessageTuyau(TBonjourConsoleTuyau{}));
        flux.insert(flux.end(), bon.begin(), bon.end());
        TErreurTuyau erreur = TErreurTuyau::Aucune;
        // Pieces of 5 bytes also cut the header. Nothing may come out, since the wrong message is
        // the first of the stream.
        EXPECT_TRUE(Lit(flux, c.Sens, 5, &erreur).empty());
        EXPECT_EQ(erreur, TErreurTuyau::ContenuInvalide);
    }
}

// What the other side would refuse is not sent, nor a payload past the largest.
TEST(MessagesTuyau, EncodageRefuse)
{
    TLigneModifieeTuyau friseFausse = Modifiee(ChangementLigne::Frise);
    friseFausse.Frise[0] = 9;
    TLignesInstantane imageFausse{0, {Ligne("SRV", 1)}};
    // One past the last image, in a row that is right otherwise.
    imageFausse.Lignes[0].Image = 6;
    // The last two are refused for their size alone. A text of the maximum less 7, with 4 bytes of
    // count and 4 of length, is one byte over; two halves of the maximum leave no room for the
    // count and the lengths.
    const TMessageTuyau cas[] = {
        imageFausse,
        friseFausse,
        Modifiee(0),
        TActionTuyau{1, TGenreAction::Maintenance, 1, 0},
        TActionTuyau{1, static_cast<TGenreAction>(0), 0, 0},
        TRefusTuyau{2, TRaisonRefus::AutreVersion, ""},
        TJournalInstantane{{std::string(ContenuMaxTuyau - 7, 'x')}},
        TLignesJournalTuyau{{std::string(ContenuMaxTuyau / 2, 'x'), std::string(ContenuMaxTuyau / 2, 'y')}},
    };
    for (size_t i = 0; i < std::size(cas); ++i) {
        // The bytes already there must survive: messages are appended to the output, and a refused
        // one adds nothing.
        O sortie{1, 2, 3};
        EXPECT_EQ(EncodeMessage(cas[i], sortie), Code::ParametreInvalide) << i;
        EXPECT_EQ(sortie, (O{1, 2, 3})) << i;
    }
    // The longest that fits: a count and a text's length, then its bytes.
    O sortie;
    EXPECT_EQ(EncodeMessage(TLignesJournalTuyau{{std::string(ContenuMaxTuyau - 8, 'x')}}, sortie), Code::Succes);
    // The largest payload does not include the header, which comes on top.
    EXPECT_EQ(sortie.size(), TailleEnteteTuyau + ContenuMaxTuyau);
}

// A snapshot larger than a frame goes in pieces, each under the largest, that give back every row in order.
TEST(MessagesTuyau, InstantaneEnMorceaux)
{
    std::vector<TLigneTuyau> lignes;
    for (int i = 0; i < 2500; ++i) {
        lignes.push_back(Ligne("SRV-" + std::to_string(i), i % 40));
        // Texts of 0 to 1800 bytes and strips of 0 to 39 observations make rows of very different
        // sizes, so the pieces do not all break after the same number of rows.
        lignes.back().Textes[3] = std::string(static_cast<size_t>(i % 7) * 300, 'e');
    }
    O flux;
    // Starts at row 100 rather than 0, to show that the given number is carried into the pieces.
    ASSERT_EQ(EncodeLignesInstantane(100, lignes, flux), Code::Succes);
    std::vector<TLigneTuyau> relues;
    const auto lus = Lit(flux, TSensTuyau::VersConsole, 65536);
    EXPECT_GE(lus.size(), 3u);
    for (const auto &m : lus) {
        const auto &morceau = std::get<TLignesInstantane>(m);
        // Each piece starts where the one before ended: if the first held 900 rows from 100, the
        // second must say 1000.
        EXPECT_EQ(morceau.Premiere, 100 + relues.size());
        EXPECT_FALSE(morceau.Lignes.empty());
        relues.insert(relues.end(), morceau.Lignes.begin(), morceau.Lignes.end());
    }
    EXPECT_TRUE(relues == lignes);
    // Each piece as full as the largest payload lets it: the next row would not have fitted.
    size_t position = 0, premiere = 0;
    // Goes through the raw stream beside the decoded pieces, as the payload's length is only in
    // the header.
    for (const auto &m : lus) {
        // The length is in bytes 8 to 11, low byte first. The highest is widened to unsigned
        // before the shift, which could otherwise reach the sign bit of an int.
        const uint32_t longueur = flux[position + 8] | flux[position + 9] << 8 | flux[position + 10] << 16 |
                                  static_cast<uint32_t>(flux[position + 11]) << 24;
        EXPECT_LE(longueur, ContenuMaxTuyau);
        const size_t suivante = premiere + std::get<TLignesInstantane>(m).Lignes.size();
        // The last piece has no next row and may be as short as it likes.
        if (suivante < lignes.size()) {
            O une;
            ASSERT_EQ(EncodeLignesInstantane(0, std::span(lignes).subspan(suivante, 1), une), Code::Succes);
            // Encoded alone, the next row also has a header and 8 bytes for the first row's number
            // and the count, which the piece already has. Without them its own size is left: a row
            // of 15 bytes would make the payload `longueur` + 15.
            EXPECT_GT(longueur + une.size() - TailleEnteteTuyau - 8, ContenuMaxTuyau);
        }
        premiere = suivante;
        position += TailleEnteteTuyau + longueur;
    }

    // The journal's lines alike.
    std::vector<std::string> journal;
    // Some two million bytes with the length of each line, enough for at least two pieces.
    for (int i = 0; i < 30000; ++i)
        journal.push_back(std::to_string(i) + std::string(60, ' '));
    O fluxJournal;
    ASSERT_EQ(EncodeJournalInstantane(journal, fluxJournal), Code::Succes);
    std::vector<std::string> relu;
    // Given in one go, so the reader must find every frame in a single piece.
    const auto morceauxJournal = Lit(fluxJournal, TSensTuyau::VersConsole, fluxJournal.size());
    EXPECT_GE(morceauxJournal.size(), 2u);
    for (const auto &m : morceauxJournal) {
        const auto &l = std::get<TJournalInstantane>(m).Lignes;
        relu.insert(relu.end(), l.begin(), l.end());
    }
    EXPECT_EQ(relu, journal);

    // Nothing to send: no frame. A row too large for any frame: nothing sent at all.
    O rien{5};
    // The braces make one byte of value 5, not five bytes; it must still be alone after both
    // calls.
    EXPECT_EQ(EncodeLignesInstantane(0, {}, rien), Code::Succes);
    EXPECT_EQ(rien, O{5});
    // The row too large is the second: the first would fit, so an encoder that wrote pieces as it
    // went could leave it in the output before failing.
    lignes[1].Nom.assign(ContenuMaxTuyau, 'n');
    EXPECT_EQ(EncodeLignesInstantane(0, lignes, rien), Code::ParametreInvalide);
    EXPECT_EQ(rien, O{5});
}
} // namespace
