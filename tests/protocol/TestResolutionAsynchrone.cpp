// Names resolved without holding the calling thread: the system's own lookup for every name at once, threads of ours
// only where it is missing, a request's own outcome taken however crowded the queue, and a name never left known
// with no place in the queue.
#include "protocol/ResolutionAsynchrone.h"

#include "common/CodesResultat.h"
#include "demo/PointService.h"
#include "protocol/GetIP.h"
#include "protocol/GetInfoServeur.h"
#include "tests/protocol/OutilsReseau.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Allocations of the test's thread fail on demand: the countdown reaches 0 at the allocation that fails.
namespace {
thread_local int AllocationsAvantEchec = -1;
}

void *operator new(size_t taille)
{
    if (AllocationsAvantEchec > 0 && --AllocationsAvantEchec == 0)
        throw std::bad_alloc();
    if (void *p = std::malloc(taille != 0 ? taille : 1))
        return p;
    throw std::bad_alloc();
}
// Whatever the compiler sees of the pairs above, every block here comes from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {
// A name service that answers every name at once with one address, except the names starting with "retenu", which
// it holds until the test lets them go.
std::atomic<bool> LibereRetenus{false};
uint32_t ResolveurTest(const std::string &nom, std::string &adresse)
{
    if (nom.rfind("retenu", 0) == 0)
        while (!LibereRetenus)
            ::Sleep(5);
    if (nom.rfind("lent", 0) == 0)
        ::Sleep(100);
    adresse = nom.rfind("cible", 0) == 0 ? "127.0.1.50" : "127.0.1.51";
    return 0;
}

// The system's lookup stood in for: every name started is counted, and none ever answers, as when the name service
// does not answer at all. The ends are kept so that the test can let them go.
std::mutex VerrouMuettes;
std::vector<TFinRechercheSysteme> Muettes;
uint32_t RechercheMuette(const std::string &, TFinRechercheSysteme fin) noexcept
{
    try {
        const std::lock_guard<std::mutex> garde(VerrouMuettes);
        Muettes.push_back(std::move(fin));
        return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
uint32_t RechercheAbsente(const std::string &, TFinRechercheSysteme) noexcept
{
    return SansRechercheAsynchrone;
}

class Resolution : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::lock_guard<TVerrouStations> garde(VerrouStations);
        Stations.clear();
        LibereRetenus = false;
    }
    void TearDown() override
    {
        LibereRetenus = true;
        {
            const std::lock_guard<std::mutex> garde(VerrouMuettes);
            for (TFinRechercheSysteme &fin : Muettes)
                fin(Code::WsaEssaieEncore, std::string());
            Muettes.clear();
        }
        (void)AttendCondition(15000, 0, [] { return TResolutionAsynchrone::ThreadsVivants() == 0; });
        Pompe(50);
        RemplaceResolveur(nullptr);
        TResolutionAsynchrone::RemplaceRechercheSysteme(nullptr);
        TResolutionAsynchrone::RemplacePosteur(nullptr);
        TResolutionAsynchrone::DefinitThreadsMax(0);
        TResolutionAsynchrone::DefinitDelaiThreadsBloques(0);
    }
};

struct TFinDemande
{
    bool Finie = false;
    DWORD Duree = 0;
};

// Drives the requests as the cycle does until all have ended, at most delaiMs.
void MeneDemandes(const std::vector<TGetInfoServeur *> &demandes, const std::vector<TFinDemande> &fins, DWORD delaiMs,
                  const char *quoi)
{
    const TGardeAttente garde(delaiMs, quoi);
    (void)AttendCondition(AttenteIllimitee, 0, [&] {
        if (!EtapeDemandes(demandes))
            return true;
        for (const TFinDemande &f : fins)
            if (!f.Finie)
                return false;
        return true;
    });
}

} // namespace

TEST_F(Resolution, LeSystemeResoutSansThreadEtSansLuiLesThreadsPrennentLeRelais)
{
    // The system's own lookup, as the console uses it: no thread of ours.
    for (const bool systeme : {true, false}) {
        SCOPED_TRACE(systeme ? "recherche du système" : "système sans recherche asynchrone");
        {
            const std::lock_guard<TVerrouStations> garde(VerrouStations);
            Stations.clear();
        }
        if (!systeme)
            TResolutionAsynchrone::RemplaceRechercheSysteme(&RechercheAbsente);
        TResolutionAsynchrone r;
        uint32_t code = 1;
        std::string adresse;
        bool fini = false;
        r.Lance("localhost", [&](uint32_t c, const std::string &a) {
            code = c;
            adresse = a;
            fini = true;
        });
        // A thread of ours only where the system has no lookup of its own (unless already done).
        if (systeme)
            EXPECT_EQ(TResolutionAsynchrone::ThreadsVivants(), 0u);
        else
            EXPECT_TRUE(fini || TResolutionAsynchrone::ThreadsVivants() == 1u);
        ASSERT_EQ(AttendCondition(10000, 0, [&] { return fini; }), Code::Succes);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(adresse, "127.0.0.1");
        // Kept in the address cache, as a name resolved in line is.
        std::string enCache;
        EXPECT_TRUE(AdresseEnCache("LOCALHOST", enCache));
        EXPECT_EQ(enCache, "127.0.0.1");
    }
}

TEST_F(Resolution, UnServiceDeNomsMuetNeRetientNiThreadNiNomEnFile)
{
    // Three hundred names that the name service never answers: all are asked of it at once, each request ends at its
    // own deadline with 11002, and not one thread of ours waits.
    TResolutionAsynchrone::RemplaceRechercheSysteme(&RechercheMuette);
    std::vector<std::unique_ptr<TGetInfoServeur>> demandes;
    int finies = 0;
    for (int i = 0; i < 300; ++i) {
        demandes.push_back(std::make_unique<TGetInfoServeur>(0));
        TGetInfoServeur *const d = demandes.back().get();
        d->LanceDemande("muet-" + std::to_string(i) + ".test", 5000, 300, [&finies] { ++finies; });
    }
    {
        const std::lock_guard<std::mutex> garde(VerrouMuettes);
        EXPECT_EQ(Muettes.size(), 300u);
    }
    EXPECT_EQ(TResolutionAsynchrone::ThreadsVivants(), 0u);
    std::vector<TGetInfoServeur *> enCours;
    for (const auto &d : demandes)
        enCours.push_back(d.get());
    ::Sleep(400);
    ASSERT_TRUE(EtapeDemandes(enCours));
    EXPECT_EQ(finies, 300);
    for (const auto &d : demandes)
        EXPECT_EQ(d->ResultatDemande(), Code::WsaEssaieEncore);
}

TEST_F(Resolution, SonPropreResultatPrisMemeDerriereUneFileEncombree)
{
    // Forty other names come back at once, then the request's own, all behind a queue that never empties. Judged at
    // its deadline, the request takes its own outcome, which came in time, not the first outcomes in the queue.
    RemplaceResolveur(&ResolveurTest);
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.50", 5010, {}), 0u);
    std::vector<std::unique_ptr<TGetInfoServeur>> autres;
    TGetInfoServeur cible(0);
    bool fini = false;
    {
        const TFileInondee flot(200, 1);
        for (int i = 0; i < 40; ++i) {
            autres.push_back(std::make_unique<TGetInfoServeur>(0));
            autres.back()->LanceDemande("autre-" + std::to_string(i) + ".test", 5000, 60000, [] {});
        }
        // Its own after the others: its outcome's call comes last.
        ::Sleep(200);
        cible.LanceDemande("cible.test", 5000, 300, [&fini] { fini = true; });
        // The name service answers meanwhile; this thread handles nothing.
        ::Sleep(500);
        ASSERT_TRUE(EtapeDemandes({&cible}));
        EXPECT_FALSE(fini && cible.ResultatDemande() == Code::WsaEssaieEncore);
    }
    const TGardeAttente garde(20000, "la demande de la cible");
    ASSERT_EQ(AttendCondition(AttenteIllimitee, 0, [&] { return fini; }), Code::Succes);
    EXPECT_EQ(cible.ResultatDemande(), Code::Succes);
}

TEST_F(Resolution, UnResultatRefuseParLaFilePrisQuandMeme)
{
    // The queue refuses every call that brings an outcome back, as a full one does: the outcome is taken from where
    // it is kept.
    RemplaceResolveur(&ResolveurTest);
    TResolutionAsynchrone::RemplacePosteur([](HWND, std::function<void()>) noexcept { return false; });
    TPointService pair;
    ASSERT_EQ(pair.Demarre("127.0.1.50", 5010, {}), 0u);
    TGetInfoServeur cible(0);
    bool fini = false;
    cible.LanceDemande("cible-refusee.test", 5000, 300, [&fini] { fini = true; });
    ::Sleep(400);
    ASSERT_TRUE(EtapeDemandes({&cible}));
    const TGardeAttente garde(20000, "la demande dont le résultat fut refusé par la file");
    ASSERT_EQ(AttendCondition(AttenteIllimitee, 0,
                              [&] {
                                  (void)EtapeDemandes({&cible});
                                  return fini;
                              }),
              Code::Succes);
    EXPECT_EQ(cible.ResultatDemande(), Code::Succes);
}

TEST_F(Resolution, UnNomNEstJamaisConnuSansPlaceDansLaFile)
{
    // One thread at most, held: the names queue. Whichever allocation of a request fails, a later request for that
    // name is resolved once the name service answers: a name known with no place in the queue would never be.
    RemplaceResolveur(&ResolveurTest);
    TResolutionAsynchrone::DefinitThreadsMax(1);
    TResolutionAsynchrone retient;
    retient.Lance("retenu.test", [](uint32_t, const std::string &) {});
    std::vector<std::unique_ptr<TResolutionAsynchrone>> enFile;
    for (int deja = 0; deja < 70; ++deja) {
        for (int echec = 1; echec <= 12; ++echec) {
            const std::string nom = "nom-" + std::to_string(deja) + "-" + std::to_string(echec) + ".test";
            TResolutionAsynchrone essai;
            AllocationsAvantEchec = echec;
            try {
                essai.Lance(nom, [](uint32_t, const std::string &) {});
            } catch (const std::bad_alloc &) {
            }
            AllocationsAvantEchec = -1;
            essai.Abandonne();
            // The same name asked again, properly this time: it must come back.
            enFile.push_back(std::make_unique<TResolutionAsynchrone>());
            enFile.back()->Lance(nom, [](uint32_t, const std::string &) {});
        }
        // One more name in the queue before the next round, so that every place in its blocks is tried.
        enFile.push_back(std::make_unique<TResolutionAsynchrone>());
        enFile.back()->Lance("file-" + std::to_string(deja) + ".test", [](uint32_t, const std::string &) {});
    }
    LibereRetenus = true;
    const TGardeAttente garde(60000, "les noms en file");
    EXPECT_EQ(AttendCondition(AttenteIllimitee, 0,
                              [&] {
                                  TResolutionAsynchrone::Relance();
                                  for (const auto &r : enFile)
                                      if (r->EnCours())
                                          return false;
                                  return true;
                              }),
              Code::Succes);
    int restants = 0;
    for (const auto &r : enFile)
        restants += r->EnCours() ? 1 : 0;
    EXPECT_EQ(restants, 0);
}

TEST_F(Resolution, DesThreadsTousRetenusNeRetiennentPasLesNomsQuiAttendent)
{
    // Threads of ours (the name service is the test's), one at most, held by a name service that never answers: the
    // first name ends at its deadline, and the names waiting for the thread are timed from when the thread was seen
    // held for longer than a name's deadline, so they end too (11002), never sooner.
    RemplaceResolveur(&ResolveurTest);
    TResolutionAsynchrone::DefinitThreadsMax(1);
    TResolutionAsynchrone::DefinitDelaiThreadsBloques(300);
    std::vector<std::unique_ptr<TGetInfoServeur>> demandes;
    std::vector<TGetInfoServeur *> enCours;
    std::vector<TFinDemande> fins(3);
    const DWORD debut = ::GetTickCount();
    for (size_t i = 0; i < fins.size(); ++i) {
        demandes.push_back(std::make_unique<TGetInfoServeur>(0));
        enCours.push_back(demandes.back().get());
        TFinDemande &fin = fins[i];
        demandes.back()->LanceDemande("retenu-" + std::to_string(i) + ".test", 5000, 300, [&fin, debut] {
            fin.Finie = true;
            fin.Duree = ::GetTickCount() - debut;
        });
    }
    EXPECT_EQ(TResolutionAsynchrone::ThreadsVivants(), 1u);
    MeneDemandes(enCours, fins, 20000, "les noms derrière un thread retenu");
    for (size_t i = 0; i < fins.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(fins[i].Finie);
        EXPECT_EQ(demandes[i]->ResultatDemande(), Code::WsaEssaieEncore);
        // The held thread's name at its own deadline; the others a deadline after the thread was seen held (the
        // clock steps by up to 16 ms).
        EXPECT_GE(fins[i].Duree, (i == 0 ? 300u : 600u) - 16u);
    }
    EXPECT_EQ(TResolutionAsynchrone::ThreadsVivants(), 1u) << "the held thread is still held";
}

TEST_F(Resolution, UnServiceDeNomsLentQuiRepondNeRendAucunNomEnRetard)
{
    // One thread of ours, a name service that answers each name after 100 ms: the last of twelve names waits more
    // than a name's deadline for the thread, but the thread keeps getting answers, so no name is late. They then
    // connect where nothing listens (10061).
    RemplaceResolveur(&ResolveurTest);
    TResolutionAsynchrone::DefinitThreadsMax(1);
    TResolutionAsynchrone::DefinitDelaiThreadsBloques(300);
    std::vector<std::unique_ptr<TGetInfoServeur>> demandes;
    std::vector<TGetInfoServeur *> enCours;
    std::vector<TFinDemande> fins(12);
    const DWORD debut = ::GetTickCount();
    for (size_t i = 0; i < fins.size(); ++i) {
        demandes.push_back(std::make_unique<TGetInfoServeur>(0));
        enCours.push_back(demandes.back().get());
        TFinDemande &fin = fins[i];
        demandes.back()->LanceDemande("lent-" + std::to_string(i) + ".test", 5000, 300, [&fin, debut] {
            fin.Finie = true;
            fin.Duree = ::GetTickCount() - debut;
        });
    }
    MeneDemandes(enCours, fins, 30000, "les noms d'un service de noms lent");
    for (size_t i = 0; i < fins.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(fins[i].Finie);
        EXPECT_NE(demandes[i]->ResultatDemande(), Code::WsaEssaieEncore);
    }
    EXPECT_GE(fins.back().Duree, 1200u - 16u) << "the names were resolved one after the other";
}
