#include "platform/ClientSocketWinsock.h"

#include <winsock2.h>

TUsageWinsock::TUsageWinsock() noexcept
{
    WSADATA donnees{};
    ErreurDemarrage = static_cast<uint32_t>(::WSAStartup(MAKEWORD(2, 2), &donnees));
}

TUsageWinsock::~TUsageWinsock()
{
    if (ErreurDemarrage == 0)
        ::WSACleanup();
}
