#pragma once
// The service's listening side, while it runs: accepts connections on its configured address and port.
#include "common/Possede.h"

#include <atomic>
#include <cstdint>
#include <string>

class TEcouteRezizaz
{
  public:
    TEcouteRezizaz() = default;
    ~TEcouteRezizaz() { Arrete(); }
    TEcouteRezizaz(const TEcouteRezizaz &) = delete;
    TEcouteRezizaz &operator=(const TEcouteRezizaz &) = delete;

    // 0, or the Winsock or OS error.
    [[nodiscard]] uint32_t Demarre(const std::string &adresse, uint16_t port, const std::string &dateService);
    void Arrete() noexcept;

  private:
    static unsigned long __stdcall Boucle(void *objet) noexcept;
    void Sert() noexcept;

    TSocket Ecoute;
    THandle Thread;
    std::atomic<bool> Fin{false};
    std::string DateService;
};
