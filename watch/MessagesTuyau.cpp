/*
 * Turns each message into the payload of one frame and back. Going out, EncodeMessage picks the
 * Ecrit overload for the message, and Termine decodes the resulting bytes again before framing
 * them. Coming in, DecodeMessage finds the message type in TypesMessagesTuyau, runs the matching
 * Lit and accepts the result only if no byte is left. The payload has no field tags, so the Ecrit
 * and Lit of a message must handle the same fields in the same order. Snapshot rows and journal
 * lines can also go through EncodeMorceaux, which spreads them over several frames.
 */
#include "watch/MessagesTuyau.h"

#include "common/CodesResultat.h"
#include "watch/Frise.h"
#include "watch/LigneSurveillance.h"
#include "watch/OctetsTuyau.h"

#include <new>
#include <stdexcept>

namespace {
// Only the counts are compared. An entry out of the variant's order would still compile, and
// TypeMessage, which indexes the table by alternative, would label the message with another type.
static_assert(std::size(TypesMessagesTuyau) == std::variant_size_v<TMessageTuyau>);

// The bits a row's change may carry: its check mark, image, strip and five columns.
constexpr uint32_t ChangementsConnus =
    ChangementLigne::Coche | ChangementLigne::Image | ChangementLigne::Frise | ChangementLigne::Texte(1) |
    ChangementLigne::Texte(2) | ChangementLigne::Texte(3) | ChangementLigne::Texte(4) | ChangementLigne::Texte(5);
// The mask above names each column one by one, and the message structures hold arrays of five
// texts. Another column count means changing these and OctetsMinLigne together.
static_assert(TRepereLignes::NombreColonnesTexte == 5);

// The shortest encodings, for bounding counts: a string's length; a row's name, marks, columns and strip length.
constexpr size_t OctetsMinTexte = 4;
// 30 bytes, the size of a row whose texts and strip are all empty: 300 bytes left can hold at most
// 10 rows. A value above the true minimum would refuse valid payloads.
constexpr size_t OctetsMinLigne = 4 + 1 + 1 + 5 * 4 + 4;

// The suspension's byte: none, resumed, held.
uint8_t OctetSuspension(const std::optional<bool> &s) noexcept
{
    // An optional holding false gives 1, not 0, so a watch that resumed stays distinct from a
    // cycle with no such news.
    return !s ? 0 : *s ? 2 : 1;
}

void EcritTextes(TEcritOctets &e, const std::vector<std::string> &textes)
{
    e.U32(static_cast<uint32_t>(textes.size()));
    for (const std::string &t : textes)
        e.Texte(t);
}

// Appends to `textes`, which LitType hands over empty in a new message. After a failure the texts
// already read stay in it, and LitType drops them with the message.
bool LitTextes(TLitOctets &l, std::vector<std::string> &textes)
{
    uint32_t n = 0;
    if (!l.Nombre(n, OctetsMinTexte))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        std::string t;
        if (!l.Texte(t))
            return false;
        textes.push_back(std::move(t));
    }
    return true;
}

// A strip's bytes: empty, or bytes a strip rebuilds from.
bool LitFrise(TLitOctets &l, std::vector<uint8_t> &frise, bool requise)
{
    std::span<const uint8_t> octets;
    if (!l.Morceau(octets))
        return false;
    // A snapshot row may have no strip. A row change that announces one passes `requise`, and
    // empty bytes then face the same rebuild test as any others.
    if (octets.empty() && !requise)
        return true;
    TFrise essai;
    const uint32_t code = TFrise::DepuisOctets(octets, essai);
    // Thrown so that Decode reports Memoire: running out of memory here says nothing about whether
    // the payload is valid.
    if (code == Code::MemoireInsuffisante)
        throw std::bad_alloc();
    if (code != Code::Succes) {
        l.Rejette();
        return false;
    }
    // The rebuilt strip served only as a test. The bytes are copied as received because `octets`
    // is a view of the payload and owns nothing.
    frise.assign(octets.begin(), octets.end());
    return true;
}

// ImageMaintenance is the highest image accepted; one numbered after it would be refused here, and
// so by Termine when sending too.
bool LitImage(TLitOctets &l, uint8_t &image) noexcept
{
    if (l.U8(image) && image > TRepereLignes::ImageMaintenance)
        l.Rejette();
    return l.Valide();
}

// Because Termine reads back what it writes, this also applies to sending: a welcome, refusal or
// greeting that carries another version is not encoded.
bool LitVersion(TLitOctets &l, uint16_t &version) noexcept
{
    if (l.U16(version) && version != VersionTuyau)
        l.Rejette();
    return l.Valide();
}

void EcritLigne(TEcritOctets &e, const TLigneTuyau &g)
{
    e.Texte(g.Nom);
    e.Booleen(g.Coche);
    e.U8(g.Image);
    // No count precedes the columns; both sides rely on the array's fixed size.
    for (const std::string &t : g.Textes)
        e.Texte(t);
    e.Octets(g.Frise);
}

bool LitLigne(TLitOctets &l, TLigneTuyau &g)
{
    if (!l.Texte(g.Nom) || !l.Booleen(g.Coche) || !LitImage(l, g.Image))
        return false;
    for (std::string &t : g.Textes)
        if (!l.Texte(t))
            return false;
    return LitFrise(l, g.Frise, false);
}

// Each message's payload, written.
void Ecrit(TEcritOctets &e, const TAccueilTuyau &m)
{
    e.U16(m.Version);
}
void Ecrit(TEcritOctets &e, const TRefusTuyau &m)
{
    e.U16(m.Version);
    e.U8(static_cast<uint8_t>(m.Raison));
    e.Texte(m.Texte);
}
void Ecrit(TEcritOctets &e, const TDebutInstantane &m)
{
    e.U32(m.NombreLignes);
    e.Booleen(m.Redemarrage);
    e.U32(m.HeuresFrise);
    e.Texte(m.Parametres);
    e.Texte(m.Compte);
}
// Same layout as the pieces of EncodeLignesInstantane (first row, count, rows), so a single Lit
// reads both.
void Ecrit(TEcritOctets &e, const TLignesInstantane &m)
{
    e.U32(m.Premiere);
    e.U32(static_cast<uint32_t>(m.Lignes.size()));
    for (const TLigneTuyau &g : m.Lignes)
        EcritLigne(e, g);
}
void Ecrit(TEcritOctets &e, const TJournalInstantane &m)
{
    EcritTextes(e, m.Lignes);
}
void Ecrit(TEcritOctets &, const TFinInstantane &) {}
void Ecrit(TEcritOctets &e, const TLigneModifieeTuyau &m)
{
    e.U32(m.Ligne);
    e.U32(m.Changements);
    // Fields follow in a fixed order, each present only if its bit is set. A mark and column 2
    // holding "abc" take 4 + 4 + 1 + 4 + 3 = 16 bytes. A field filled without its bit is not sent.
    if ((m.Changements & ChangementLigne::Coche) != 0)
        e.Booleen(m.Coche);
    if ((m.Changements & ChangementLigne::Image) != 0)
        e.U8(m.Image);
    for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
        if ((m.Changements & ChangementLigne::Texte(c)) != 0)
            e.Texte(m.Textes[static_cast<size_t>(c - 1)]);
    if ((m.Changements & ChangementLigne::Frise) != 0)
        e.Octets(m.Frise);
}
void Ecrit(TEcritOctets &e, const TLignesJournalTuyau &m)
{
    EcritTextes(e, m.Lignes);
}
void Ecrit(TEcritOctets &, const TDebutCycleTuyau &) {}
void Ecrit(TEcritOctets &e, const TFinCycleTuyau &m)
{
    e.U8(static_cast<uint8_t>(m.Etat));
    e.U32(m.Bilan.EnErreur);
    e.U32(m.Bilan.Surveilles);
    EcritTextes(e, m.Avis.EntresEnErreur);
    EcritTextes(e, m.Avis.Abandons);
    e.U8(OctetSuspension(m.Avis.Suspension));
    e.Booleen(m.DemarrageReussi);
    e.U32(m.SecondesSurveillance);
}
void Ecrit(TEcritOctets &e, const TRedemarrageModifieTuyau &m)
{
    e.Booleen(m.Actif);
}
void Ecrit(TEcritOctets &e, const TAccuseTuyau &m)
{
    e.U32(m.Id);
    e.U32(m.Code);
}
void Ecrit(TEcritOctets &e, const TBonjourConsoleTuyau &m)
{
    e.U16(m.Version);
}
void Ecrit(TEcritOctets &e, const TActionTuyau &m)
{
    e.U32(m.Id);
    e.U8(static_cast<uint8_t>(m.Genre));
    e.U32(m.Ligne);
    e.U32(m.Minutes);
}

// Each message's payload, read; the caller checks that nothing is left over.
bool Lit(TLitOctets &l, TAccueilTuyau &m)
{
    return LitVersion(l, m.Version);
}
bool Lit(TLitOctets &l, TRefusTuyau &m)
{
    uint8_t raison = 0;
    if (!LitVersion(l, m.Version) || !l.U8(raison))
        return false;
    // Checked before the cast, which would accept 0 or 5 and yield a reason that no enumerator
    // names.
    if (raison < static_cast<uint8_t>(TRaisonRefus::AutreVersion) ||
        raison > static_cast<uint8_t>(TRaisonRefus::Protocole)) {
        l.Rejette();
        return false;
    }
    m.Raison = static_cast<TRaisonRefus>(raison);
    return l.Texte(m.Texte);
}
bool Lit(TLitOctets &l, TDebutInstantane &m)
{
    return l.U32(m.NombreLignes) && l.Booleen(m.Redemarrage) && l.U32(m.HeuresFrise) && l.Texte(m.Parametres) &&
           l.Texte(m.Compte);
}
bool Lit(TLitOctets &l, TLignesInstantane &m)
{
    uint32_t n = 0;
    if (!l.U32(m.Premiere) || !l.Nombre(n, OctetsMinLigne))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        TLigneTuyau g;
        if (!LitLigne(l, g))
            return false;
        m.Lignes.push_back(std::move(g));
    }
    return true;
}
bool Lit(TLitOctets &l, TJournalInstantane &m)
{
    return LitTextes(l, m.Lignes);
}
bool Lit(TLitOctets &, TFinInstantane &)
{
    return true;
}
bool Lit(TLitOctets &l, TLigneModifieeTuyau &m)
{
    if (!l.U32(m.Ligne) || !l.U32(m.Changements))
        return false;
    // A change with no bits says nothing, and an unknown bit would announce a field this code
    // cannot read, leaving its bytes to be taken for the next one.
    if (m.Changements == 0 || (m.Changements & ~ChangementsConnus) != 0) {
        l.Rejette();
        return false;
    }
    if ((m.Changements & ChangementLigne::Coche) != 0 && !l.Booleen(m.Coche))
        return false;
    if ((m.Changements & ChangementLigne::Image) != 0 && !LitImage(l, m.Image))
        return false;
    for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
        if ((m.Changements & ChangementLigne::Texte(c)) != 0 && !l.Texte(m.Textes[static_cast<size_t>(c - 1)]))
            return false;
    return (m.Changements & ChangementLigne::Frise) == 0 || LitFrise(l, m.Frise, true);
}
bool Lit(TLitOctets &l, TLignesJournalTuyau &m)
{
    return LitTextes(l, m.Lignes);
}
bool Lit(TLitOctets &, TDebutCycleTuyau &)
{
    return true;
}
bool Lit(TLitOctets &l, TFinCycleTuyau &m)
{
    uint8_t etat = 0, suspension = 0;
    if (!l.U8(etat) || !l.U32(m.Bilan.EnErreur) || !l.U32(m.Bilan.Surveilles) || !LitTextes(l, m.Avis.EntresEnErreur) ||
        !LitTextes(l, m.Avis.Abandons) || !l.U8(suspension) || !l.Booleen(m.DemarrageReussi) ||
        !l.U32(m.SecondesSurveillance))
        return false;
    // A duration only once the watch started.
    if (etat > static_cast<uint8_t>(TEtatGlobal::Suspendu) || suspension > 2 ||
        (!m.DemarrageReussi && m.SecondesSurveillance != 0)) {
        l.Rejette();
        return false;
    }
    m.Etat = static_cast<TEtatGlobal>(etat);
    // Undoes OctetSuspension: 2 becomes true, 1 becomes false, and 0 leaves the optional empty, as
    // it is in a new message.
    if (suspension != 0)
        m.Avis.Suspension = suspension == 2;
    return true;
}
bool Lit(TLitOctets &l, TRedemarrageModifieTuyau &m)
{
    return l.Booleen(m.Actif);
}
bool Lit(TLitOctets &l, TAccuseTuyau &m)
{
    return l.U32(m.Id) && l.U32(m.Code);
}
bool Lit(TLitOctets &l, TBonjourConsoleTuyau &m)
{
    return LitVersion(l, m.Version);
}
bool Lit(TLitOctets &l, TActionTuyau &m)
{
    uint8_t genre = 0;
    if (!l.U32(m.Id) || !l.U8(genre) || !l.U32(m.Ligne) || !l.U32(m.Minutes))
        return false;
    using G = TGenreAction;
    if (genre < static_cast<uint8_t>(G::Coche) || genre > static_cast<uint8_t>(G::FinMaintenance)) {
        l.Rejette();
        return false;
    }
    m.Genre = static_cast<G>(genre);
    // A row only for what acts on a row, a duration only for a maintenance, which needs one.
    const bool surLigne =
        m.Genre == G::Coche || m.Genre == G::Decoche || m.Genre == G::Maintenance || m.Genre == G::FinMaintenance;
    // Minutes must be non-zero exactly when the action is Maintenance: Maintenance with 30 passes,
    // Maintenance with 0 and Coche with 5 are refused. Ligne 0 cannot be refused for a row action,
    // since it is also the number of the first row.
    if ((!surLigne && m.Ligne != 0) || ((m.Genre == G::Maintenance) != (m.Minutes != 0))) {
        l.Rejette();
        return false;
    }
    return true;
}

// The message of a payload of that type, all of it read.
template <size_t I = 0> bool LitType(TTypeTuyau type, TLitOctets &l, TMessageTuyau &message)
{
    // The end of the table: the type matched no entry, which Decode reports as ContenuInvalide.
    if constexpr (I == std::size(TypesMessagesTuyau)) {
        return false;
    } else {
        if (type != TypesMessagesTuyau[I])
            return LitType<I + 1>(type, l, message);
        // Read into a new message and moved out only once complete, so a failed read leaves the
        // caller's `message` untouched. Bytes left over are a failure too, so a message without
        // fields needs an empty payload.
        std::variant_alternative_t<I, TMessageTuyau> m;
        if (!Lit(l, m) || !l.Termine())
            return false;
        message = std::move(m);
        return true;
    }
}

TErreurTuyau Decode(TTypeTuyau type, std::span<const uint8_t> contenu, TMessageTuyau &message) noexcept
{
    try {
        TLitOctets l(contenu);
        return LitType(type, l, message) ? TErreurTuyau::Aucune : TErreurTuyau::ContenuInvalide;
    } catch (const std::bad_alloc &) {
        return TErreurTuyau::Memoire;
    }
}

// The payload framed onto `sortie`, once it is known to read back: what the other side would refuse is not sent.
uint32_t Termine(TTypeTuyau type, const std::vector<uint8_t> &contenu, std::vector<uint8_t> &sortie) noexcept
{
    // Tested before decoding, so an oversized payload costs no second pass. Nothing touches
    // `sortie` until the frame is written at the end.
    if (contenu.size() > ContenuMaxTuyau)
        return Code::ParametreInvalide;
    TMessageTuyau relu;
    switch (Decode(type, contenu, relu)) {
    case TErreurTuyau::Aucune:
        break;
    case TErreurTuyau::Memoire:
        return Code::MemoireInsuffisante;
    default:
        return Code::ParametreInvalide;
    }
    return EcritTrame(type, contenu, sortie);
}

// Elements in as few frames as fit: each frame's payload is `debut` (written for the piece's first element) and a
// count, then the elements.
template <class T, class FDebut, class FElement>
uint32_t EncodeMorceaux(TTypeTuyau type, std::span<const T> elements, std::vector<uint8_t> &sortie, FDebut &&debut,
                        FElement &&element) noexcept
{
    // A failure on a later piece must also remove the frames already appended for earlier ones.
    // Shrinking allocates nothing, so it works even after a bad_alloc.
    const size_t taille = sortie.size();
    const auto echec = [&](uint32_t code) {
        sortie.resize(taille);
        return code;
    };
    try {
        std::vector<uint8_t> contenu, un;
        uint32_t nombre = 0;
        size_t enTete = 0;
        const auto commence = [&](size_t i) {
            contenu.clear();
            TEcritOctets e(contenu);
            debut(e, i);
            // Holds the place of the count, unknown until the piece closes; enTete then marks
            // where the elements begin.
            e.U32(0);
            enTete = contenu.size();
            nombre = 0;
        };
        // Writes the count over its placeholder, lowest byte first: 258 becomes 2, 1, 0, 0. The
        // order must match that of TEcritOctets::U32, since the count is read back like any other
        // number.
        const auto compte = [&] {
            for (unsigned o = 0; o < 4; ++o)
                contenu[enTete - 4 + o] = static_cast<uint8_t>(nombre >> (8 * o));
        };
        commence(0);
        for (size_t i = 0; i < elements.size(); ++i) {
            // Encoded apart, so its size is known before it joins a piece.
            un.clear();
            TEcritOctets e(un);
            element(e, elements[i]);
            // An element that not even an empty piece can hold. Testing this first also ensures
            // that the next test never closes a piece with no element in it.
            if (enTete + un.size() > ContenuMaxTuyau)
                return echec(Code::ParametreInvalide);
            // With a limit of 100, a header of 8 and rows of 40, two rows make 88 and a third
            // would make 128: the piece closes with a count of 2 and the next opens at index 2.
            // `un` still holds the third row, which is then added there.
            if (contenu.size() + un.size() > ContenuMaxTuyau) {
                compte();
                if (const uint32_t code = Termine(type, contenu, sortie); code != Code::Succes)
                    return echec(code);
                commence(i);
            }
            contenu.insert(contenu.end(), un.begin(), un.end());
            ++nombre;
        }
        // Closes the last piece. With no elements at all the count is still 0 and no frame is
        // written.
        if (nombre != 0) {
            compte();
            if (const uint32_t code = Termine(type, contenu, sortie); code != Code::Succes)
                return echec(code);
        }
        return Code::Succes;
    } catch (const std::bad_alloc &) {
        return echec(Code::MemoireInsuffisante);
    }
}
} // namespace

TTypeTuyau TypeMessage(const TMessageTuyau &message) noexcept
{
    return TypesMessagesTuyau[message.index()];
}

uint32_t EncodeMessage(const TMessageTuyau &message, std::vector<uint8_t> &sortie) noexcept
{
    try {
        std::vector<uint8_t> contenu;
        TEcritOctets e(contenu);
        // The overload is chosen at compile time, so a new alternative without its Ecrit does not
        // build.
        std::visit([&e](const auto &m) { Ecrit(e, m); }, message);
        return Termine(TypeMessage(message), contenu, sortie);
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    } catch (const std::length_error &) {
        return Code::ParametreInvalide;
    }
}

TErreurTuyau DecodeMessage(const TTrameTuyau &trame, TMessageTuyau &message) noexcept
{
    return Decode(trame.Type, trame.Contenu, message);
}

uint32_t EncodeLignesInstantane(uint32_t premiere, std::span<const TLigneTuyau> lignes,
                                std::vector<uint8_t> &sortie) noexcept
{
    // `i` is the index in `lignes` of the piece's first row: with `premiere` at 100, a piece
    // opening at index 12 announces row 112.
    return EncodeMorceaux(
        TTypeTuyau::LignesInstantane, lignes, sortie,
        [premiere](TEcritOctets &e, size_t i) { e.U32(premiere + static_cast<uint32_t>(i)); }, EcritLigne);
}

uint32_t EncodeJournalInstantane(std::span<const std::string> lignes, std::vector<uint8_t> &sortie) noexcept
{
    // Nothing is written before the count, because LitTextes expects it first.
    return EncodeMorceaux(
        TTypeTuyau::JournalInstantane, lignes, sortie, [](TEcritOctets &, size_t) {},
        [](TEcritOctets &e, const std::string &ligne) { e.Texte(ligne); });
}

TLecteurTrames::TLecture TLecteurMessages::Prend(std::span<const uint8_t> &octets, TMessageTuyau &message) noexcept
{
    const TLecteurTrames::TLecture lecture = Trames.Prend(octets, Trame);
    if (lecture != TLecteurTrames::TLecture::Trame)
        return lecture;
    if (const TErreurTuyau erreur = DecodeMessage(Trame, message); erreur != TErreurTuyau::Aucune) {
        // Puts the frame reader itself in error, so Erreur() gives the decoding failure just as it
        // gives a framing one. Running out of memory while decoding ends the reading in the same
        // way.
        Trames.Rompt(erreur);
        return TLecteurTrames::TLecture::Erreur;
    }
    return lecture;
}
