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
#include <unordered_map>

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

// Where each name's first entry is, so that a lookup does not compare the name with every entry: with ten thousand
// servers it is asked twice per server and cycle. Entries are only ever appended, their names never change; a list
// found shorter than what was indexed has been emptied, and is indexed again. Guarded by the cache's lock; never
// destroyed, as the cache.
struct TIndexStations
{
    std::unordered_map<std::string, int32_t> Premieres;
    size_t Indexees = 0;
};
TIndexStations &Index = *new TIndexStations;

void SynchroniseIndex()
{
    if (Stations.size() < Index.Indexees) {
        Index.Premieres.clear();
        Index.Indexees = 0;
    }
    for (; Index.Indexees < Stations.size(); ++Index.Indexees)
        Index.Premieres.emplace(MinusculesAscii(Stations[Index.Indexees].Nom.c_str()),
                                static_cast<int32_t>(Index.Indexees));
}

int32_t ChercheStationUneAUne(std::string_view cherche) noexcept
{
    for (size_t i = 0; i < Stations.size(); ++i)
        if (EgalSansCasseAscii(std::string_view(Stations[i].Nom.c_str()), cherche))
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

void RemplaceResolveur(TResolveur resolveur) noexcept
{
    ResolveurActuel = resolveur != nullptr ? resolveur : &ResolveurSysteme;
}

bool ResolveurDuSysteme() noexcept
{
    return ResolveurActuel.load() == &ResolveurSysteme;
}

void MemoriseResolution(const std::string &nom, const std::string &adresse) noexcept
{
    try {
        const std::lock_guard<TVerrouStations> garde(VerrouStations);
        // Looked up under the lock: another thread may have made or refreshed the entry meanwhile.
        MemoriseStation(nom, adresse, ChercheStation(nom));
    } catch (const std::exception &) {
        // Not kept: the name is resolved again next time.
    }
}

int32_t ChercheStation(const std::string &nom) noexcept
{
    // Zero-terminated comparison, as the names are C texts everywhere else.
    const std::string_view cherche(nom.c_str());
    try {
        SynchroniseIndex();
        const auto it = Index.Premieres.find(MinusculesAscii(cherche));
        if (it == Index.Premieres.end())
            return -1;
        return it->second;
    } catch (const std::exception &) {
        // No memory for the index: every entry is compared instead, and the index is made again next time.
        Index.Premieres.clear();
        Index.Indexees = 0;
        return ChercheStationUneAUne(cherche);
    }
}

void MemoriseStation(const std::string &nom, const std::string &adresse, int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < Stations.size()) {
        Stations[static_cast<size_t>(index)].Adresse = adresse;
        Stations[static_cast<size_t>(index)].Instant = TicksActuels();
        return;
    }
    SynchroniseIndex(); // first forgets an emptied list's names, which the new entry could take the place of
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
        MemoriseResolution(nom, nouvelle);
        adresse = nouvelle;
        return Code::Succes;
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
