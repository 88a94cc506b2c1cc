#pragma once
// A connection whose readable bytes the test decides: what is in Disponible can be read now, nothing more.
#include "platform/Connexion.h"

#include <algorithm>
#include <cstring>
#include <string>

class TConnexionScriptee final : public IConnexion
{
  public:
    std::string Disponible;
    bool Connecte = true;
    int Lectures = 0;

    [[nodiscard]] bool Connected() const noexcept override { return Connecte; }
    [[nodiscard]] int32_t SendBuf(const void *, int32_t) noexcept override { return 0; }
    [[nodiscard]] int32_t ReceiveBuf(void *tampon, int32_t nombre) noexcept override
    {
        ++Lectures;
        if (!Connecte)
            return 0;
        if (Disponible.empty() || nombre <= 0)
            return -1;
        const size_t n = std::min(Disponible.size(), static_cast<size_t>(nombre));
        std::memcpy(tampon, Disponible.data(), n);
        Disponible.erase(0, n);
        return static_cast<int32_t>(n);
    }
};
