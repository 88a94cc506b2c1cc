#include "demo/RezizazEcoute.h"

#include <ws2tcpip.h>

#include <vector>

uint32_t TEcouteRezizaz::Demarre(const std::string &adresse, uint16_t port, const std::string &dateService)
{
    DateService = dateService;
    sockaddr_in point{};
    point.sin_family = AF_INET;
    point.sin_port = ::htons(port);
    if (::inet_pton(AF_INET, adresse.c_str(), &point.sin_addr) != 1)
        return WSAEINVAL;
    Ecoute.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!Ecoute)
        return static_cast<uint32_t>(::WSAGetLastError());
    if (::bind(Ecoute.get(), reinterpret_cast<const sockaddr *>(&point), sizeof point) != 0 ||
        ::listen(Ecoute.get(), SOMAXCONN) != 0)
        return static_cast<uint32_t>(::WSAGetLastError());
    Fin.store(false);
    Thread.reset(::CreateThread(nullptr, 0, &TEcouteRezizaz::Boucle, this, 0, nullptr));
    if (!Thread)
        return ::GetLastError();
    return 0;
}

void TEcouteRezizaz::Arrete() noexcept
{
    Fin.store(true);
    if (Thread)
        ::WaitForSingleObject(Thread.get(), INFINITE);
    Thread.reset();
    Ecoute.reset();
}

unsigned long __stdcall TEcouteRezizaz::Boucle(void *objet) noexcept
{
    static_cast<TEcouteRezizaz *>(objet)->Sert();
    return 0;
}

void TEcouteRezizaz::Sert() noexcept
{
    // Connections are accepted and held open; what they send is read and dropped.
    std::vector<TSocket> clients;
    while (!Fin.load())
    {
        fd_set lecture;
        FD_ZERO(&lecture);
        FD_SET(Ecoute.get(), &lecture);
        for (const TSocket &client : clients)
            if (lecture.fd_count < FD_SETSIZE)
                FD_SET(client.get(), &lecture);
        timeval attente{0, 200000};
        if (::select(0, &lecture, nullptr, nullptr, &attente) <= 0)
            continue;
        if (FD_ISSET(Ecoute.get(), &lecture))
        {
            TSocket client(::accept(Ecoute.get(), nullptr, nullptr));
            if (client)
            {
                try
                {
                    clients.push_back(std::move(client));
                }
                catch (...)
                {
                }
            }
        }
        for (size_t i = 0; i < clients.size();)
        {
            char tampon[512];
            if (FD_ISSET(clients[i].get(), &lecture) && ::recv(clients[i].get(), tampon, sizeof tampon, 0) <= 0)
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
}
