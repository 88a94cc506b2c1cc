#include "watch/TrameTuyau.h"

#include "common/CodesResultat.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {
uint32_t LitU32(const uint8_t *o) noexcept
{
    return static_cast<uint32_t>(o[0]) | static_cast<uint32_t>(o[1]) << 8 | static_cast<uint32_t>(o[2]) << 16 |
           static_cast<uint32_t>(o[3]) << 24;
}

uint16_t LitU16(const uint8_t *o) noexcept
{
    return static_cast<uint16_t>(o[0] | o[1] << 8);
}
} // namespace

bool TypeAttendu(uint16_t type, TSensTuyau sens) noexcept
{
    if (sens == TSensTuyau::VersService)
        return type == static_cast<uint16_t>(TTypeTuyau::BonjourConsole) ||
               type == static_cast<uint16_t>(TTypeTuyau::Action);
    return type >= static_cast<uint16_t>(TTypeTuyau::Accueil) && type <= static_cast<uint16_t>(TTypeTuyau::Accuse);
}

uint32_t EcritTrame(TTypeTuyau type, std::span<const uint8_t> contenu, std::vector<uint8_t> &sortie) noexcept
{
    if (contenu.size() > ContenuMaxTuyau)
        return Code::ParametreInvalide;
    const auto longueur = static_cast<uint32_t>(contenu.size());
    const auto t = static_cast<uint16_t>(type);
    const uint8_t entete[TailleEnteteTuyau] = {
        MagiqueTuyau[0],
        MagiqueTuyau[1],
        MagiqueTuyau[2],
        MagiqueTuyau[3],
        static_cast<uint8_t>(VersionTuyau),
        static_cast<uint8_t>(VersionTuyau >> 8),
        static_cast<uint8_t>(t),
        static_cast<uint8_t>(t >> 8),
        static_cast<uint8_t>(longueur),
        static_cast<uint8_t>(longueur >> 8),
        static_cast<uint8_t>(longueur >> 16),
        static_cast<uint8_t>(longueur >> 24),
    };
    try {
        sortie.reserve(sortie.size() + TailleEnteteTuyau + contenu.size());
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    } catch (const std::length_error &) {
        return Code::MemoireInsuffisante;
    }
    // Room reserved: neither insert allocates.
    sortie.insert(sortie.end(), entete, entete + TailleEnteteTuyau);
    sortie.insert(sortie.end(), contenu.begin(), contenu.end());
    return Code::Succes;
}

bool TLecteurTrames::JugeEntete() noexcept
{
    // Each field as soon as its bytes are in, in the header's order: a peer of another version is told so even when
    // the rest of its header is laid out otherwise.
    if (RecuEntete >= 4 && !std::equal(Entete, Entete + 4, MagiqueTuyau)) {
        Err = TErreurTuyau::Magique;
        return false;
    }
    if (RecuEntete >= 6) {
        Version = LitU16(Entete + 4);
        if (Version != VersionTuyau) {
            Err = TErreurTuyau::Version;
            return false;
        }
    }
    if (RecuEntete >= 8) {
        Type = LitU16(Entete + 6);
        if (!TypeAttendu(Type, Sens)) {
            Err = TErreurTuyau::TypeInconnu;
            return false;
        }
    }
    if (RecuEntete == TailleEnteteTuyau) {
        Longueur = LitU32(Entete + 8);
        if (Longueur > ContenuMaxTuyau) {
            Err = TErreurTuyau::TropGrand;
            return false;
        }
    }
    return true;
}

TLecteurTrames::TLecture TLecteurTrames::Prend(std::span<const uint8_t> &octets, TTrameTuyau &trame) noexcept
{
    if (Err != TErreurTuyau::Aucune)
        return TLecture::Erreur;
    if (RecuEntete < TailleEnteteTuyau) {
        const size_t n = std::min(octets.size(), TailleEnteteTuyau - RecuEntete);
        std::copy_n(octets.begin(), n, Entete + RecuEntete);
        RecuEntete += n;
        octets = octets.subspan(n);
        if (!JugeEntete())
            return TLecture::Erreur;
        if (RecuEntete < TailleEnteteTuyau)
            return TLecture::Incomplet;
        try {
            Contenu.clear();
            Contenu.reserve(Longueur);
        } catch (const std::bad_alloc &) {
            Err = TErreurTuyau::Memoire;
            return TLecture::Erreur;
        }
    }
    // Room for the whole payload was reserved with the header: inserting allocates nothing.
    const size_t n = std::min<size_t>(octets.size(), Longueur - Contenu.size());
    Contenu.insert(Contenu.end(), octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(n));
    octets = octets.subspan(n);
    if (Contenu.size() < Longueur)
        return TLecture::Incomplet;
    trame.Type = static_cast<TTypeTuyau>(Type);
    trame.Contenu.swap(Contenu);
    Contenu.clear();
    RecuEntete = 0;
    return TLecture::Trame;
}

void TLecteurTrames::Rompt(TErreurTuyau erreur) noexcept
{
    if (Err == TErreurTuyau::Aucune)
        Err = erreur;
}
