#include "protocol/GetIP.h"

#include "common/CodesResultat.h"
#include "common/ComparaisonAscii.h"
#include "common/Horloge.h"
#include "common/Ticks.h"
#include "platform/ClientSocketWinsock.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <mutex>
#include <string_view>

// Never destroyed, on purpose: a thread may still be resolving a name while the process runs its static
// destructors at exit, and must find the cache and its lock whole. The system frees them with the process.
std::vector<TUneStation> &Stations = *new std::vector<TUneStation>;
TVerrouStations &VerrouStations = *new TVerrouStations;

namespace {
uint32_t ResolveurSysteme(const std::string &nom, std::string &adresse)
{
    const TUsageWinsock winsock; // keeps Winsock up for the resolution
    if (winsock.Erreur() != 0)
        return winsock.Erreur();
    addrinfo indications{};
    indications.ai_family = AF_INET;
    indications.ai_socktype = SOCK_STREAM;
    addrinfo *resultat = nullptr;
    const int err = ::getaddrinfo(nom.c_str(), nullptr, &indications, &resultat);
    if (err != 0)
        return static_cast<uint32_t>(err);
    char texte[INET_ADDRSTRLEN]{};
    const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(resultat->ai_addr);
    const bool ecrit = ::inet_ntop(AF_INET, &ipv4->sin_addr, texte, sizeof texte) != nullptr;
    ::freeaddrinfo(resultat);
    if (!ecrit)
        return Code::WsaBoucle;
    adresse = texte;
    return Code::Succes;
}

std::atomic<TResolveur> ResolveurActuel{&ResolveurSysteme};
} // namespace

void RemplaceResolveur(TResolveur resolveur) noexcept
{
    ResolveurActuel = resolveur != nullptr ? resolveur : &ResolveurSysteme;
}

int32_t ChercheStation(const std::string &nom) noexcept
{
    // Zero-terminated comparison, as the names are C texts everywhere else.
    const std::string_view cherche(nom.c_str());
    for (size_t i = 0; i < Stations.size(); ++i)
        if (EgalSansCasseAscii(std::string_view(Stations[i].Nom.c_str()), cherche))
            return static_cast<int32_t>(i);
    return -1;
}

void MemoriseStation(const std::string &nom, const std::string &adresse, int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < Stations.size()) {
        Stations[static_cast<size_t>(index)].Adresse = adresse;
        Stations[static_cast<size_t>(index)].Instant = TicksActuels();
        return;
    }
    Stations.push_back(TUneStation{nom, adresse, TicksActuels()});
}

bool AdresseEnCache(const std::string &nom, std::string &adresse) noexcept
{
    try {
        const std::lock_guard<TVerrouStations> garde(VerrouStations);
        const int32_t index = ChercheStation(nom);
        if (index < 0 || EcartTicks(Stations[static_cast<size_t>(index)].Instant, TicksActuels()) >= DureeStation)
            return false;
        adresse = Stations[static_cast<size_t>(index)].Adresse;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

uint32_t ResoutNom(const std::string &nom, std::string &adresse) noexcept
{
    if (nom.empty()) {
        adresse.clear();
        return Code::ParametreInvalide;
    }
    try {
        if (AdresseEnCache(nom, adresse))
            return Code::Succes;
        // The lock is not held while the name service answers: a name it is slow to resolve must not hold the
        // lookups of the other names, which may be asked from other threads meanwhile.
        std::string nouvelle;
        ::SetLastError(0);
        const uint32_t resultat = ResolveurActuel.load()(nom, nouvelle);
        if (resultat != Code::Succes)
            return resultat;
        {
            const std::lock_guard<TVerrouStations> garde(VerrouStations);
            // Looked up again: another thread may have made or refreshed the entry meanwhile.
            MemoriseStation(nom, nouvelle, ChercheStation(nom));
        }
        adresse = nouvelle;
        return Code::Succes;
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
