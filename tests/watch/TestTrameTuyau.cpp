// The pipe's frames: written, then read back however the bytes are split, and every header a peer may forge refused
// from the header alone, the reader staying in error.
#include "common/CodesResultat.h"
#include "watch/TrameTuyau.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

namespace {
using O = std::vector<uint8_t>;

// Lays the 12 header bytes out by hand, low byte first, without going through EcritTrame, so that
// a test can announce values no right writer would. Version 256 gives the bytes 0 then 1. No
// payload is added, whatever the length says.
std::vector<uint8_t> Entete(const uint8_t (&magique)[4], uint16_t version, uint16_t type, uint32_t longueur)
{
    return {magique[0],
            magique[1],
            magique[2],
            magique[3],
            static_cast<uint8_t>(version),
            static_cast<uint8_t>(version >> 8),
            static_cast<uint8_t>(type),
            static_cast<uint8_t>(type >> 8),
            static_cast<uint8_t>(longueur),
            static_cast<uint8_t>(longueur >> 8),
            static_cast<uint8_t>(longueur >> 16),
            static_cast<uint8_t>(longueur >> 24)};
}

// The right magic number, for the cases where another field is the wrong one.
std::vector<uint8_t> Entete(uint16_t version, uint16_t type, uint32_t longueur)
{
    return Entete(MagiqueTuyau, version, type, longueur);
}

// Feeds the bytes in pieces of the given sizes (the last one repeated), taking every frame that completes.
struct TLu
{
    std::vector<TTrameTuyau> Trames;
    TErreurTuyau Erreur = TErreurTuyau::Aucune;
    // Set only once all the bytes were fed without an error; the frames may well all be complete
    // by then.
    bool Incomplet = false;
};

// The reader belongs to the caller, who can go on with it afterwards and see what state it kept.
// The list of sizes must hold at least one, and none may be zero: a piece of zero bytes would
// never shrink what is left and the loop would not end.
TLu Lit(TLecteurTrames &lecteur, std::span<const uint8_t> octets, std::vector<size_t> morceaux)
{
    TLu lu;
    size_t m = 0;
    while (!octets.empty()) {
        // Sizes {3, 1} over 6 bytes cut them into 3, 1, 1 and 1; the last piece is shortened to
        // what remains.
        const size_t taille = std::min(octets.size(), morceaux[std::min(m++, morceaux.size() - 1)]);
        std::span<const uint8_t> morceau = octets.first(taille);
        octets = octets.subspan(taille);
        // One piece may end a frame and hold several more, so the reader is called until it asks
        // for more bytes. Prend moves the front of the piece past what it took.
        for (;;) {
            TTrameTuyau t;
            const auto lecture = lecteur.Prend(morceau, t);
            if (lecture == TLecteurTrames::TLecture::Erreur) {
                lu.Erreur = lecteur.Erreur();
                // The frames completed before the error stay in the result, and Incomplet stays
                // false.
                return lu;
            }
            if (lecture == TLecteurTrames::TLecture::Incomplet) {
                // Asking for more is only right when the piece is used up: the next turn replaces
                // it, and bytes left in it would be lost.
                EXPECT_TRUE(morceau.empty());
                break;
            }
            lu.Trames.push_back(std::move(t));
        }
    }
    lu.Incomplet = true;
    return lu;
}

TLu Lit(std::span<const uint8_t> octets, std::vector<size_t> morceaux, TSensTuyau sens = TSensTuyau::VersConsole)
{
    TLecteurTrames lecteur(sens);
    return Lit(lecteur, octets, std::move(morceaux));
}

TEST(TrameTuyau, EcritureDeLEnteteEtDuContenu)
{
    // The byte already there shows that the frame is appended and the output not cleared.
    O sortie{0xAA};
    ASSERT_EQ(EcritTrame(TTypeTuyau::Accuse, O{1, 2, 3}, sortie), Code::Succes);
    // After the magic number come version 1, type 12 and length 3, each low byte first, then the
    // payload.
    O attendu{0xAA, 'V', 'E', 'T', 'U', 1, 0, 12, 0, 3, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(sortie, attendu);
}

TEST(TrameTuyau, UnContenuTropGrandNEstPasEcrit)
{
    const O grand(ContenuMaxTuyau + 1, 7);
    O sortie{1, 2};
    EXPECT_EQ(EcritTrame(TTypeTuyau::LignesInstantane, grand, sortie), Code::ParametreInvalide);
    // A refusal leaves the output as it was, without even a header.
    EXPECT_EQ(sortie, (O{1, 2}));
    const O juste(ContenuMaxTuyau, 7);
    ASSERT_EQ(EcritTrame(TTypeTuyau::LignesInstantane, juste, sortie), Code::Succes);
    // The limit itself is allowed: the 2 bytes already there, the header and the whole payload.
    EXPECT_EQ(sortie.size(), 2 + TailleEnteteTuyau + ContenuMaxTuyau);
}

// Frames of every size class one after the other, an empty payload among them, read back whatever the split.
TEST(TrameTuyau, LectureQuelQueSoitLeDecoupage)
{
    // An empty payload makes a frame complete at its twelfth header byte, with nothing after it to
    // wait for. The 300 bytes need the second byte of the length (300 is 0x012C), so a split may
    // also fall inside the length.
    const std::vector<std::pair<TTypeTuyau, O>> envoyees = {
        {TTypeTuyau::Accueil, O{1, 0}},   {TTypeTuyau::DebutCycle, O{}}, {TTypeTuyau::LignesJournal, O(300, 0x5A)},
        {TTypeTuyau::FinInstantane, O{}}, {TTypeTuyau::Accuse, O{9}},
    };
    O flux;
    for (const auto &[type, contenu] : envoyees)
        ASSERT_EQ(EcritTrame(type, contenu, flux), Code::Succes);
    const auto verifie = [&](const TLu &lu) {
        EXPECT_EQ(lu.Erreur, TErreurTuyau::Aucune);
        // A failed ASSERT leaves only this lambda, which is enough to keep the loop below from
        // indexing frames that were not read.
        ASSERT_EQ(lu.Trames.size(), envoyees.size());
        for (size_t i = 0; i < envoyees.size(); ++i) {
            EXPECT_EQ(lu.Trames[i].Type, envoyees[i].first) << i;
            EXPECT_EQ(lu.Trames[i].Contenu, envoyees[i].second) << i;
        }
    };
    // Pieces of every fixed size, byte by byte included.
    for (size_t taille = 1; taille <= flux.size(); ++taille) {
        SCOPED_TRACE(taille);
        verifie(Lit(flux, {taille}));
    }
    // Every cut in two, and in three around it.
    for (size_t coupe = 0; coupe <= flux.size(); ++coupe) {
        SCOPED_TRACE(coupe);
        // A first piece of 0 bytes would make Lit loop for ever, so the cut at 0 becomes the whole
        // stream at once.
        verifie(Lit(flux, {coupe == 0 ? flux.size() : coupe, flux.size()}));
        // The middle piece is a single byte, which isolates in turn each byte of the stream from
        // both its neighbours.
        verifie(Lit(flux, {coupe == 0 ? 1 : coupe, 1, flux.size()}));
    }
}

TEST(TrameTuyau, UneTrameIncompleteAttendLaSuite)
{
    O flux;
    ASSERT_EQ(EcritTrame(TTypeTuyau::LignesJournal, O{1, 2, 3, 4}, flux), Code::Succes);
    // Every strict beginning of a 16-byte frame, from 0 to 15 bytes: the 12 of the header, then
    // part of the payload. None may give a frame or an error.
    for (size_t n = 0; n < flux.size(); ++n) {
        const TLu lu = Lit(std::span(flux).first(n), {1});
        EXPECT_EQ(lu.Erreur, TErreurTuyau::Aucune) << n;
        EXPECT_TRUE(lu.Trames.empty()) << n;
    }
}

// Every header a peer may forge, judged from the header's bytes alone (no payload follows them), as soon as the
// wrong field is in.
TEST(TrameTuyau, EntetesRefuses)
{
    // Differs from the right one by its last byte only, so a comparison that stopped at three
    // bytes would let it through.
    const uint8_t autreMagique[4] = {'V', 'E', 'T', 'V'};
    const uint8_t magiqueInversee[4] = {'U', 'T', 'E', 'V'};
    const struct
    {
        const char *Nom;
        O Octets;
        TSensTuyau Sens;
        TErreurTuyau Erreur;
        // The end of the wrong field: 4 for the magic number, 6 for the version, 8 for the type,
        // 12 for the length. When several fields are wrong, the first in the header decides.
        size_t OctetsPourLeDire; // the bytes that are enough to tell
        // What VersionAnnoncee must give after the refusal: the version as read, even when it is
        // the one refused, and 0 when the magic number failed before it.
        uint16_t Version;
    } cas[] = {
        {"magique", Entete(autreMagique, 1, 1, 0), TSensTuyau::VersConsole, TErreurTuyau::Magique, 4, 0},
        {"magique inversée", Entete(magiqueInversee, 1, 1, 0), TSensTuyau::VersConsole, TErreurTuyau::Magique, 4, 0},
        {"texte", O{'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'}, TSensTuyau::VersService,
         TErreurTuyau::Magique, 4, 0},
        {"version 0", Entete(0, 1, 0), TSensTuyau::VersConsole, TErreurTuyau::Version, 6, 0},
        {"version 2", Entete(2, 1, 0), TSensTuyau::VersConsole, TErreurTuyau::Version, 6, 2},
        {"version 256", Entete(256, 1, 0), TSensTuyau::VersService, TErreurTuyau::Version, 6, 256},
        {"version 65535, tout le reste faux", Entete(65535, 0xFFFF, 0xFFFFFFFF), TSensTuyau::VersService,
         TErreurTuyau::Version, 6, 65535},
        {"type 0", Entete(1, 0, 0), TSensTuyau::VersConsole, TErreurTuyau::TypeInconnu, 8, 1},
        {"type après le dernier", Entete(1, 13, 0), TSensTuyau::VersConsole, TErreurTuyau::TypeInconnu, 8, 1},
        {"type 99", Entete(1, 99, 0), TSensTuyau::VersService, TErreurTuyau::TypeInconnu, 8, 1},
        {"type 102", Entete(1, 102, 0), TSensTuyau::VersService, TErreurTuyau::TypeInconnu, 8, 1},
        {"type 65535", Entete(1, 65535, 0), TSensTuyau::VersService, TErreurTuyau::TypeInconnu, 8, 1},
        {"action vers la console", Entete(1, 101, 0), TSensTuyau::VersConsole, TErreurTuyau::TypeInconnu, 8, 1},
        {"bonjour console vers la console", Entete(1, 100, 2), TSensTuyau::VersConsole, TErreurTuyau::TypeInconnu, 8,
         1},
        {"accueil vers le service", Entete(1, 1, 2), TSensTuyau::VersService, TErreurTuyau::TypeInconnu, 8, 1},
        {"accusé vers le service", Entete(1, 12, 8), TSensTuyau::VersService, TErreurTuyau::TypeInconnu, 8, 1},
        {"un octet de trop", Entete(1, 4, ContenuMaxTuyau + 1), TSensTuyau::VersConsole, TErreurTuyau::TropGrand, 12,
         1},
        {"4 Gio", Entete(1, 101, 0xFFFFFFFF), TSensTuyau::VersService, TErreurTuyau::TropGrand, 12, 1},
        {"2 Gio", Entete(1, 7, 0x80000000), TSensTuyau::VersConsole, TErreurTuyau::TropGrand, 12, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        // Byte by byte: refused at the byte that tells, the bytes after it not taken.
        TLecteurTrames lecteur(c.Sens);
        for (size_t i = 0; i < c.Octets.size(); ++i) {
            // A view of one byte, made anew on each turn.
            std::span<const uint8_t> octet = std::span(c.Octets).subspan(i, 1);
            TTrameTuyau t;
            const auto lecture = lecteur.Prend(octet, t);
            // For a wrong version (6 bytes), i from 0 to 4 must still be incomplete, and i = 5,
            // the sixth byte, must give the error.
            if (i + 1 < c.OctetsPourLeDire) {
                ASSERT_EQ(lecture, TLecteurTrames::TLecture::Incomplet) << i;
                continue;
            }
            ASSERT_EQ(lecture, TLecteurTrames::TLecture::Erreur) << i;
            break;
        }
        EXPECT_EQ(lecteur.Erreur(), c.Erreur);
        EXPECT_EQ(lecteur.VersionAnnoncee(), c.Version);
        // At once: the same.
        const TLu lu = Lit(c.Octets, {c.Octets.size()}, c.Sens);
        EXPECT_EQ(lu.Erreur, c.Erreur);
        EXPECT_TRUE(lu.Trames.empty());
    }
}

TEST(TrameTuyau, LePlusGrandContenuEstAttendu)
{
    // The header alone, announcing exactly the limit. Waiting for the payload is the right answer
    // here, where one byte more is refused in the table above.
    const O entete = Entete(1, static_cast<uint16_t>(TTypeTuyau::LignesInstantane), ContenuMaxTuyau);
    const TLu lu = Lit(entete, {entete.size()});
    EXPECT_EQ(lu.Erreur, TErreurTuyau::Aucune);
    EXPECT_TRUE(lu.Incomplet);
}

// A frame's own header for both directions' types: each side takes its own.
TEST(TrameTuyau, ChaqueSensPrendSesTypes)
{
    // Types 1 to 12 go to the console, 100 and 101 to the service, and no type is accepted in both
    // directions.
    for (uint16_t type = 1; type <= 12; ++type) {
        EXPECT_TRUE(TypeAttendu(type, TSensTuyau::VersConsole)) << type;
        EXPECT_FALSE(TypeAttendu(type, TSensTuyau::VersService)) << type;
    }
    for (const uint16_t type : {uint16_t{100}, uint16_t{101}}) {
        EXPECT_TRUE(TypeAttendu(type, TSensTuyau::VersService)) << type;
        EXPECT_FALSE(TypeAttendu(type, TSensTuyau::VersConsole)) << type;
    }
}

// After an error nothing is read: neither a right frame sent after it, nor the rest of the bytes.
TEST(TrameTuyau, ResteEnErreur)
{
    // Type 77 belongs to neither direction; the right frame that follows is in the same piece, so
    // the reader has it at hand when it fails.
    O flux = Entete(1, 77, 0);
    ASSERT_EQ(EcritTrame(TTypeTuyau::DebutCycle, {}, flux), Code::Succes);
    TLecteurTrames lecteur(TSensTuyau::VersConsole);
    // The reader is passed in, not made by Lit, because its state after the error is what the rest
    // of the test examines.
    const TLu lu = Lit(lecteur, flux, {flux.size()});
    EXPECT_EQ(lu.Erreur, TErreurTuyau::TypeInconnu);
    O bon;
    ASSERT_EQ(EcritTrame(TTypeTuyau::DebutCycle, {}, bon), Code::Succes);
    std::span<const uint8_t> reste(bon);
    TTrameTuyau t;
    EXPECT_EQ(lecteur.Prend(reste, t), TLecteurTrames::TLecture::Erreur);
    // The view has not moved: a reader in error takes no byte, even from a frame that would be
    // right.
    EXPECT_EQ(reste.size(), bon.size());
    EXPECT_EQ(lecteur.Erreur(), TErreurTuyau::TypeInconnu);
}

TEST(TrameTuyau, UnContenuRejeteRompLaLecture)
{
    // Two frames, so that a complete and right one is still waiting when the reading is broken
    // off.
    O flux;
    ASSERT_EQ(EcritTrame(TTypeTuyau::DebutCycle, {}, flux), Code::Succes);
    ASSERT_EQ(EcritTrame(TTypeTuyau::DebutCycle, {}, flux), Code::Succes);
    TLecteurTrames lecteur(TSensTuyau::VersConsole);
    std::span<const uint8_t> reste(flux);
    TTrameTuyau t;
    // Prend stops at the end of the first frame; the second one's bytes stay in the view.
    ASSERT_EQ(lecteur.Prend(reste, t), TLecteurTrames::TLecture::Trame);
    // Lets the code that decodes payloads put the reader in error although the frame itself was
    // well formed.
    lecteur.Rompt(TErreurTuyau::ContenuInvalide);
    EXPECT_EQ(lecteur.Prend(reste, t), TLecteurTrames::TLecture::Erreur);
    EXPECT_EQ(lecteur.Erreur(), TErreurTuyau::ContenuInvalide);
    // The first error is the one kept.
    lecteur.Rompt(TErreurTuyau::Memoire);
    EXPECT_EQ(lecteur.Erreur(), TErreurTuyau::ContenuInvalide);
}
} // namespace
