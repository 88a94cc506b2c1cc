#pragma once
#include "platform/Connexion.h"

#include <cstdint>

// Sends one framed message: the header, then each payload that has a buffer and a positive length, each part in
// one piece, retried while the connection would block (100 ms apart, 10000 ms per part).
// 0, 10057 (not connected), 88 (partial send), 1460 (still blocked), the last OS error, or 10091.
[[nodiscard]] uint32_t EnvoieMessage(IConnexion &connexion, int32_t commande, int32_t param1, int32_t param2,
                                     const void *donnees1, int32_t longueur1, const void *donnees2,
                                     int32_t longueur2) noexcept;
