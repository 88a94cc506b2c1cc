#pragma once
// The 24-byte header that starts every message of the service information protocol, and its command codes.
#include <bit>
#include <cstddef>
#include <cstdint>

// Sent and received as its raw bytes: six little-endian 32-bit fields, no padding.
struct TEntete
{
    int32_t Magique = 0;
    int32_t Commande = 0;
    int32_t Param1 = 0;
    int32_t Param2 = 0;
    int32_t Longueur1 = 0;
    int32_t Longueur2 = 0;
};
static_assert(sizeof(TEntete) == 24, "the header is 24 bytes on the wire");
static_assert(offsetof(TEntete, Longueur2) == 20, "no padding between the header's fields");
static_assert(std::endian::native == std::endian::little, "the header is copied as raw little-endian bytes");

inline constexpr int32_t MagiqueEntete = 123456;
inline constexpr int32_t TailleEntete = static_cast<int32_t>(sizeof(TEntete));

namespace Commande {
inline constexpr int32_t DemandeInfo = 18585; // client to service: request for service information
inline constexpr int32_t ReponseInfo = 18586; // service to client: the key lines of the service
} // namespace Commande

// A peer must not make us allocate gigabytes: a longer payload makes its header unacceptable.
inline constexpr int32_t LongueurMaximale = 16 * 1024 * 1024;

// A receiver takes a header only when one receive yielded all 24 bytes, the magic is right and both lengths are
// acceptable. The command is not looked at here.
[[nodiscard]] constexpr bool EnteteAcceptable(const TEntete &entete, int32_t octetsRecus) noexcept
{
    return octetsRecus == TailleEntete && entete.Magique == MagiqueEntete && entete.Longueur1 >= 0 &&
           entete.Longueur2 >= 0 && entete.Longueur1 <= LongueurMaximale && entete.Longueur2 <= LongueurMaximale;
}
