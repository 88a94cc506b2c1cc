#pragma once
// The pipe's payloads as bytes: little-endian integers and length-prefixed byte strings, written and read back. The
// reader is given what a peer sent: every read checks what remains, and a count or a length is never believed past
// the bytes that could hold it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Appends to a payload. Allocation failures come out as std::bad_alloc; the encoders that use it turn them into a
// code.
class TEcritOctets
{
  public:
    explicit TEcritOctets(std::vector<uint8_t> &sortie) noexcept : Sortie(sortie) {}
    void U8(uint8_t v) { Sortie.push_back(v); }
    void U16(uint16_t v) { Entier(v, 2); }
    void U32(uint32_t v) { Entier(v, 4); }
    void I32(int32_t v) { Entier(static_cast<uint32_t>(v), 4); }
    void I64(int64_t v) { Entier(static_cast<uint64_t>(v), 8); }
    void Booleen(bool v) { U8(v ? 1 : 0); }
    // A u32 length, then the bytes.
    void Texte(const std::string &texte)
    {
        U32(static_cast<uint32_t>(texte.size()));
        Sortie.insert(Sortie.end(), texte.begin(), texte.end());
    }
    void Octets(std::span<const uint8_t> octets)
    {
        U32(static_cast<uint32_t>(octets.size()));
        Sortie.insert(Sortie.end(), octets.begin(), octets.end());
    }

  private:
    void Entier(uint64_t v, unsigned octets)
    {
        for (unsigned i = 0; i < octets; ++i)
            Sortie.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> &Sortie;
};

// Reads a payload from its start. Once a read fails every later one fails too, so that a decoder may read a whole
// record and judge once; the values read by a failed call are left alone.
class TLitOctets
{
  public:
    explicit TLitOctets(std::span<const uint8_t> octets) noexcept : Octets(octets) {}

    [[nodiscard]] bool Valide() const noexcept { return Bon; }
    [[nodiscard]] size_t Restant() const noexcept { return Bon ? Octets.size() - Position : 0; }
    // Everything read and nothing left over.
    [[nodiscard]] bool Termine() const noexcept { return Bon && Position == Octets.size(); }
    // Marks the payload as wrong (a value out of range): every later read fails.
    void Rejette() noexcept { Bon = false; }

    bool U8(uint8_t &v) noexcept { return Entier(v); }
    bool U16(uint16_t &v) noexcept { return Entier(v); }
    bool U32(uint32_t &v) noexcept { return Entier(v); }
    bool I32(int32_t &v) noexcept { return Entier(v); }
    bool I64(int64_t &v) noexcept { return Entier(v); }
    // 0 or 1; any other byte is a wrong payload.
    bool Booleen(bool &v) noexcept
    {
        uint8_t o = 0;
        if (!U8(o))
            return false;
        if (o > 1) {
            Bon = false;
            return false;
        }
        v = o != 0;
        return true;
    }
    // A count of elements of at least `tailleMin` bytes each (1 or more), refused when the rest could not hold them:
    // a forged count never sizes an allocation.
    bool Nombre(uint32_t &n, size_t tailleMin) noexcept
    {
        uint32_t lu = 0;
        if (!U32(lu))
            return false;
        if (lu > Restant() / (tailleMin == 0 ? 1 : tailleMin)) {
            Bon = false;
            return false;
        }
        n = lu;
        return true;
    }
    // A length-prefixed string of bytes, as TEcritOctets::Texte wrote it. May throw std::bad_alloc.
    bool Texte(std::string &texte)
    {
        std::span<const uint8_t> octets;
        if (!Morceau(octets))
            return false;
        texte.assign(reinterpret_cast<const char *>(octets.data()), octets.size());
        return true;
    }
    // A length-prefixed run of bytes, as TEcritOctets::Octets wrote it: a view into the payload.
    bool Morceau(std::span<const uint8_t> &octets) noexcept
    {
        uint32_t n = 0;
        if (!Nombre(n, 1))
            return false;
        octets = Octets.subspan(Position, n);
        Position += n;
        return true;
    }

  private:
    template <class T> bool Entier(T &v) noexcept
    {
        if (Restant() < sizeof(T)) {
            Bon = false;
            return false;
        }
        uint64_t e = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            e |= static_cast<uint64_t>(Octets[Position + i]) << (8 * i);
        v = static_cast<T>(e);
        Position += sizeof(T);
        return true;
    }

    std::span<const uint8_t> Octets;
    size_t Position = 0;
    bool Bon = true;
};
