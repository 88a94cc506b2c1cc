#include "protocol/GetIP.h"

#include "common/CodesResultat.h"
#include "common/Horloge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {
uint32_t Ticks = 0;
uint32_t SourceTicks()
{
    return Ticks;
}

int Resolutions = 0;
std::map<std::string, std::string> Annuaire; // names the fake resolver knows
uint32_t ResolveurEssai(const std::string &nom, std::string &adresse)
{
    ++Resolutions;
    const auto it = Annuaire.find(nom);
    if (it == Annuaire.end())
        return WSAHOST_NOT_FOUND;
    adresse = it->second;
    return Code::Succes;
}

// The name with its ASCII letters all in capitals or all in small letters.
std::string EnCasse(std::string nom, bool capitales)
{
    for (char &c : nom)
        c = capitales ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                      : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return nom;
}

class Cache : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        {
            const std::lock_guard<TVerrouStations> garde(VerrouStations);
            Stations.clear();
        }
        Ticks = 1000;
        Resolutions = 0;
        Annuaire = {{"Serveur-A", "10.0.0.1"}, {"SERVEUR-a", "10.0.0.1"}, {"serveur-b", "10.0.0.2"}};
        RemplaceSourceTicks(&SourceTicks);
        RemplaceResolveur(&ResolveurEssai);
    }
    void TearDown() override
    {
        RemplaceSourceTicks(nullptr);
        RemplaceResolveur(nullptr);
    }
};
} // namespace

TEST_F(Cache, CasseDesLettresUneSeuleEntree)
{
    std::string adresse;
    ASSERT_EQ(ResoutNom("Serveur-A", adresse), Code::Succes);
    EXPECT_EQ(adresse, "10.0.0.1");
    adresse.clear();
    ASSERT_EQ(ResoutNom("SERVEUR-a", adresse), Code::Succes);
    EXPECT_EQ(adresse, "10.0.0.1");
    EXPECT_EQ(Resolutions, 1);
    ASSERT_EQ(Stations.size(), 1u);
    EXPECT_EQ(Stations[0].Nom, "Serveur-A"); // the spelling of the first
    EXPECT_EQ(Stations[0].Instant, 1000u);
    EXPECT_EQ(ChercheStation("serveur-A"), 0);
    EXPECT_EQ(ChercheStation("serveur-"), -1);
    EXPECT_EQ(ChercheStation(std::string("Serveur-A\0x", 11)), 0); // compared as C texts
}

TEST_F(Cache, ExpirationA300000ms)
{
    std::string adresse;
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    Ticks = 1000 + 299999;
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    EXPECT_EQ(Resolutions, 1);
    Annuaire["serveur-b"] = "10.0.0.3";
    Ticks = 1000 + 300000;
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    EXPECT_EQ(Resolutions, 2);
    EXPECT_EQ(adresse, "10.0.0.3");
    ASSERT_EQ(Stations.size(), 1u); // refreshed in place
    EXPECT_EQ(Stations[0].Adresse, "10.0.0.3");
    EXPECT_EQ(Stations[0].Instant, 301000u);
}

TEST_F(Cache, TourDuCompteur)
{
    std::string adresse;
    Ticks = 0xFFFFFF00u;
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    Ticks = 0x100; // 512 ms later, past the wrap: still fresh
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    EXPECT_EQ(Resolutions, 1);
    Ticks = 0xFFFFFF00u + 300000u; // wrapped, and exactly 300000 ms old
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    EXPECT_EQ(Resolutions, 2);
    // A clock that seems to go back gives a huge age, never a fresh entry.
    Ticks -= 1;
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    EXPECT_EQ(Resolutions, 3);
}

TEST_F(Cache, EchecsNonMemorises)
{
    std::string adresse = "inchange";
    EXPECT_EQ(ResoutNom("inconnu", adresse), static_cast<uint32_t>(WSAHOST_NOT_FOUND));
    EXPECT_EQ(ResoutNom("inconnu", adresse), static_cast<uint32_t>(WSAHOST_NOT_FOUND));
    EXPECT_EQ(Resolutions, 2);
    EXPECT_EQ(adresse, "inchange");
    EXPECT_TRUE(Stations.empty());

    // An expired entry whose refresh fails keeps its old address and time.
    ASSERT_EQ(ResoutNom("serveur-b", adresse), Code::Succes);
    Annuaire.erase("serveur-b");
    Ticks += 300000;
    EXPECT_EQ(ResoutNom("serveur-b", adresse), static_cast<uint32_t>(WSAHOST_NOT_FOUND));
    ASSERT_EQ(Stations.size(), 1u);
    EXPECT_EQ(Stations[0].Adresse, "10.0.0.2");
    EXPECT_EQ(Stations[0].Instant, 1000u);
}

TEST_F(Cache, NomVide87SansResolution)
{
    std::string adresse = "10.9.9.9";
    EXPECT_EQ(ResoutNom("", adresse), Code::ParametreInvalide);
    EXPECT_TRUE(adresse.empty());
    EXPECT_EQ(Resolutions, 0);
}

TEST_F(Cache, MemoriseStationIndexHorsLimitesAjoute)
{
    const std::lock_guard<TVerrouStations> garde(VerrouStations);
    MemoriseStation("x", "10.0.0.9", -1);
    MemoriseStation("y", "10.0.0.8", 5);
    MemoriseStation("autre", "10.0.0.7", 0);
    ASSERT_EQ(Stations.size(), 2u);
    EXPECT_EQ(Stations[0].Nom, "x");
    EXPECT_EQ(Stations[0].Adresse, "10.0.0.7");
    EXPECT_EQ(Stations[1].Nom, "y");
}

TEST_F(Cache, DixMilleNomsChacunASaPremiereEntreeMemeApresUnVidage)
{
    const std::lock_guard<TVerrouStations> garde(VerrouStations);
    for (int tour = 0; tour < 2; ++tour) {
        // The second round finds the list emptied and filled again with other names at the same places.
        const std::string prefixe = tour == 0 ? "Srv-" : "Autre-";
        Stations.clear();
        for (int i = 0; i < 10000; ++i) {
            const std::string nom = prefixe + std::to_string(i);
            if (tour == 0) { // the second round fills the list without looking first
                ASSERT_EQ(ChercheStation(nom), -1) << nom;
            }
            MemoriseStation(nom, "10.0.0.1", -1);
        }
        // A second entry of a name (two threads resolved it at once) is never the one found.
        Stations.push_back(TUneStation{prefixe + "5", "10.0.0.2", 0});
        for (int i = 0; i < 10000; i += 999)
            EXPECT_EQ(ChercheStation(EnCasse(prefixe + std::to_string(i), i % 2 == 0)), i);
        EXPECT_EQ(ChercheStation(prefixe + "5"), 5);
        EXPECT_EQ(ChercheStation(tour == 0 ? "Autre-1" : "Srv-1"), -1);
        EXPECT_EQ(ChercheStation(prefixe + "1" + std::string("\0x", 2)), 1);
    }
}

TEST_F(Cache, ResolveurDuSysteme)
{
    RemplaceResolveur(nullptr);
    std::string adresse;
    ASSERT_EQ(ResoutNom("localhost", adresse), Code::Succes);
    EXPECT_EQ(adresse.rfind("127.", 0), 0u) << adresse;
    EXPECT_NE(ResoutNom("serveur-inexistant.invalid", adresse), Code::Succes);
    EXPECT_EQ(Stations.size(), 1u);
}

namespace {
HANDLE LentEntre = nullptr;
HANDLE LentLibere = nullptr;
uint32_t ResolveurLent(const std::string &nom, std::string &adresse)
{
    if (nom == "lent") {
        ::SetEvent(LentEntre);
        ::WaitForSingleObject(LentLibere, 10000);
    }
    adresse = nom == "lent" ? "10.0.0.9" : "10.0.0.8";
    return Code::Succes;
}
} // namespace

TEST_F(Cache, UnNomLentNeRetientPasLesAutres)
{
    // The lock guards the cache, not the name service: while one thread waits for a slow name, another gets its
    // own name resolved and stored.
    LentEntre = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LentLibere = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RemplaceResolveur(&ResolveurLent);
    std::string adresseLente;
    uint32_t codeLent = 1;
    std::atomic<bool> lentFini{false};
    std::thread lent([&] {
        codeLent = ResoutNom("lent", adresseLente);
        lentFini = true;
    });
    ASSERT_EQ(::WaitForSingleObject(LentEntre, 10000), WAIT_OBJECT_0);
    std::string adresse;
    EXPECT_EQ(ResoutNom("rapide", adresse), Code::Succes);
    const bool lentToujoursEnAttente = !lentFini;
    ::SetEvent(LentLibere);
    lent.join();
    EXPECT_TRUE(lentToujoursEnAttente);
    EXPECT_EQ(adresse, "10.0.0.8");
    EXPECT_EQ(codeLent, Code::Succes);
    EXPECT_EQ(adresseLente, "10.0.0.9");
    EXPECT_EQ(Stations.size(), 2u);
    ::CloseHandle(LentEntre);
    ::CloseHandle(LentLibere);
}
