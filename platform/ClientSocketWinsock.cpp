#include "platform/ClientSocketWinsock.h"

#include <winsock2.h>

TUsageWinsock::TUsageWinsock() noexcept
{
    static const uint32_t erreur = [] {
        WSADATA donnees{};
        return static_cast<uint32_t>(::WSAStartup(MAKEWORD(2, 2), &donnees));
    }();
    ErreurDemarrage = erreur;
}
