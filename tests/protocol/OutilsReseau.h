#pragma once
// Loopback helpers for the socket tests.
#include "common/Possede.h"
#include "platform/ClientSocketWinsock.h"
#include "protocol/AttendCondition.h"
#include "tests/FileInondee.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Bounds a wait of the test's own: when delaiMs pass before the guard is gone, the test fails with `quoi` and a
// quit request ends the wait.
class TGardeAttente
{
  public:
    TGardeAttente(DWORD delaiMs, std::string quoi) : Quoi(std::move(quoi)), Delai(delaiMs)
    {
        const DWORD thread = ::GetCurrentThreadId();
        Fil = std::thread([this, thread] {
            std::unique_lock<std::mutex> verrou(Verrou);
            if (Fin.wait_for(verrou, std::chrono::milliseconds(Delai), [this] { return Fini; }))
                return;
            ADD_FAILURE() << Quoi << " : pas fini en " << Delai << " ms";
            ::PostThreadMessageA(thread, WM_QUIT, 0, 0);
        });
    }
    ~TGardeAttente()
    {
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            Fini = true;
        }
        Fin.notify_all();
        Fil.join();
    }
    TGardeAttente(const TGardeAttente &) = delete;
    TGardeAttente &operator=(const TGardeAttente &) = delete;

  private:
    std::string Quoi;
    DWORD Delai;
    std::mutex Verrou;
    std::condition_variable Fin;
    bool Fini = false;
    std::thread Fil;
};

// Dispatches the thread's messages for a while, so socket events get handled.
inline void Pompe(uint32_t ms)
{
    (void)AttendCondition(ms, 0, nullptr);
}

// Accepts one connection, sends it fixed bytes, then closes it, or keeps it until destroyed and sends it what
// Envoie gives meanwhile.
class TPairBrut
{
  public:
    TPairBrut(const char *adresse, uint16_t port, std::string octets, bool ferme)
        : Octets(std::move(octets)), Ferme(ferme)
    {
        sockaddr_in locale{};
        locale.sin_family = AF_INET;
        locale.sin_port = ::htons(port);
        ::inet_pton(AF_INET, adresse, &locale.sin_addr);
        Ecoute.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        if (::bind(Ecoute.get(), reinterpret_cast<const sockaddr *>(&locale), sizeof locale) != 0 ||
            ::listen(Ecoute.get(), 4) != 0)
            Ecoute.reset();
        Fil = std::thread([this] { Sert(); });
    }
    ~TPairBrut()
    {
        Arreter = true;
        Fil.join();
    }
    [[nodiscard]] bool Pret() const { return Ecoute.valide(); }
    // More bytes for the connection kept, sent once it has been accepted.
    void Envoie(const std::string &octets)
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        AEnvoyer += octets;
    }

  private:
    void Sert()
    {
        while (!Arreter && Ecoute) {
            fd_set l;
            FD_ZERO(&l);
            FD_SET(Ecoute.get(), &l);
            timeval t{0, 10000};
            if (::select(0, &l, nullptr, nullptr, &t) != 1)
                continue;
            TSocket s(::accept(Ecoute.get(), nullptr, nullptr));
            ::send(s.get(), Octets.data(), static_cast<int>(Octets.size()), 0);
            if (Ferme) {
                ::shutdown(s.get(), SD_SEND);
                ::Sleep(100);
                continue;
            }
            while (!Arreter) {
                std::string morceau;
                {
                    const std::lock_guard<std::mutex> garde(Verrou);
                    morceau.swap(AEnvoyer);
                }
                if (!morceau.empty())
                    ::send(s.get(), morceau.data(), static_cast<int>(morceau.size()), 0);
                ::Sleep(10);
            }
        }
    }

    TUsageWinsock Winsock;
    TSocket Ecoute;
    std::string Octets;
    bool Ferme;
    std::atomic<bool> Arreter{false};
    std::mutex Verrou;
    std::string AEnvoyer;
    std::thread Fil;
};
