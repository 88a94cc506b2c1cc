// The pipe's server end against plain clients of the test (CreateFile, overlapped reads and writes with deadlines),
// each test under a pipe name of its own.
#include "platform/ServeurTuyau.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Long enough for any slow run; a wait that takes it means the behaviour is missing.
constexpr DWORD DelaiGenereux = 10000;

std::string NomEssai()
{
    static std::atomic<int> numero{0};
    return "\\\\.\\pipe\\VavovirudEzedivu-essai-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(++numero);
}

std::vector<uint8_t> Octets(const std::string &texte)
{
    return {texte.begin(), texte.end()};
}

// Bytes no two pieces share, so that a piece out of place shows.
std::string Motif(size_t taille, uint32_t graine)
{
    std::string s(taille, '\0');
    uint32_t x = graine * 2654435761u + 1;
    for (auto &c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

bool SousWine()
{
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Fails the run instead of hanging it when `fonction` does not return in time.
void SansBlocage(const char *quoi, const std::function<void()> &fonction)
{
    std::atomic<bool> fini{false};
    std::thread garde([&] {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(DelaiGenereux);
        while (!fini && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fini) {
            std::fprintf(stderr, "%s : pas fini en %lu ms\n", quoi, DelaiGenereux);
            std::fflush(stderr);
            ::ExitProcess(3);
        }
    });
    fonction();
    fini = true;
    garde.join();
}

struct TDepart
{
    uint32_t Client;
    TRaisonDeconnexion Raison;
    uint32_t Code;
};

// Records what the server reports; a verdict of the test's own judges the bytes received.
class TJournalServeur final : public TObservateurServeurTuyau
{
  public:
    std::function<uint32_t(uint32_t client, const std::string &octets)> Verdict;

    void ClientConnecte(uint32_t client, DWORD pid) noexcept override
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        Connectes.push_back(client);
        Pids[client] = pid;
        Changement.notify_all();
    }
    uint32_t OctetsRecus(uint32_t client, std::span<const uint8_t> octets) noexcept override
    {
        const std::string morceau(octets.begin(), octets.end());
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            Recus[client] += morceau;
            Changement.notify_all();
        }
        return Verdict ? Verdict(client, morceau) : 0;
    }
    void ClientDeconnecte(uint32_t client, TRaisonDeconnexion raison, uint32_t code) noexcept override
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        Departs.push_back({client, raison, code});
        Changement.notify_all();
    }

    // Waits until `condition` holds (read under the lock); false after DelaiGenereux.
    bool Attend(const std::function<bool()> &condition)
    {
        std::unique_lock<std::mutex> verrou(Verrou);
        return Changement.wait_for(verrou, std::chrono::milliseconds(DelaiGenereux), condition);
    }
    bool AttendConnectes(size_t nombre)
    {
        return Attend([&] { return Connectes.size() >= nombre; });
    }
    bool AttendDeparts(size_t nombre)
    {
        return Attend([&] { return Departs.size() >= nombre; });
    }
    std::vector<uint32_t> CopieConnectes()
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Connectes;
    }
    std::vector<TDepart> CopieDeparts()
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Departs;
    }
    std::string RecusDe(uint32_t client)
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Recus[client];
    }
    DWORD PidDe(uint32_t client)
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Pids[client];
    }

    std::mutex Verrou;
    std::condition_variable Changement;
    std::vector<uint32_t> Connectes;
    std::map<uint32_t, DWORD> Pids;
    std::map<uint32_t, std::string> Recus;
    std::vector<TDepart> Departs;
};

// A console's end, as plainly as a program opens it; every wait has a deadline.
class TClientEssai
{
  public:
    explicit TClientEssai(const std::string &nom)
    {
        Evenement.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        const auto fin = ::GetTickCount64() + DelaiGenereux;
        while (::GetTickCount64() < fin) {
            Tuyau.reset(::CreateFileA(nom.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr));
            Erreur = Tuyau ? 0 : ::GetLastError();
            if (Erreur != ERROR_PIPE_BUSY && Erreur != ERROR_FILE_NOT_FOUND)
                break;
            // Between two consoles the server may have no instance waiting yet.
            ::Sleep(5);
        }
    }
    [[nodiscard]] bool Ouvert() const { return Tuyau.valide(); }
    [[nodiscard]] HANDLE Handle() const { return Tuyau.get(); }
    DWORD Erreur = 0;

    // Reads until `taille` bytes are in, the pipe ends or the deadline passes; Fin tells the pipe ended.
    std::string Lit(size_t taille, DWORD delaiMs = DelaiGenereux)
    {
        std::string lu;
        const auto fin = ::GetTickCount64() + delaiMs;
        char tampon[65536];
        while (lu.size() < taille) {
            const ULONGLONG maintenant = ::GetTickCount64();
            if (maintenant >= fin)
                break;
            DWORD n = 0;
            const DWORD demande = static_cast<DWORD>(std::min<size_t>(sizeof tampon, taille - lu.size()));
            if (!Operation(false, tampon, demande, n, static_cast<DWORD>(fin - maintenant)))
                break;
            lu.append(tampon, n);
        }
        return lu;
    }
    // Everything until the server closes the pipe.
    std::string LitJusquALaFin() { return Lit(SIZE_MAX); }
    bool Ecrit(const std::string &octets)
    {
        size_t fait = 0;
        while (fait < octets.size()) {
            DWORD n = 0;
            if (!Operation(true, const_cast<char *>(octets.data() + fait), static_cast<DWORD>(octets.size() - fait), n,
                           DelaiGenereux))
                return false;
            fait += n;
        }
        return true;
    }
    bool Fin = false;

  private:
    bool Operation(bool ecriture, char *tampon, DWORD taille, DWORD &fait, DWORD delaiMs)
    {
        OVERLAPPED ov{};
        ov.hEvent = Evenement.get();
        ::ResetEvent(ov.hEvent);
        const BOOL immediat = ecriture ? ::WriteFile(Tuyau.get(), tampon, taille, nullptr, &ov)
                                       : ::ReadFile(Tuyau.get(), tampon, taille, nullptr, &ov);
        const DWORD erreur = immediat ? 0 : ::GetLastError();
        if (!immediat && erreur != ERROR_IO_PENDING) {
            Fin = erreur == ERROR_BROKEN_PIPE || erreur == ERROR_PIPE_NOT_CONNECTED;
            Erreur = erreur;
            return false;
        }
        if (::WaitForSingleObject(ov.hEvent, delaiMs) != WAIT_OBJECT_0)
            ::CancelIoEx(Tuyau.get(), &ov);
        if (!::GetOverlappedResult(Tuyau.get(), &ov, &fait, TRUE)) {
            const DWORD echec = ::GetLastError();
            Fin = echec == ERROR_BROKEN_PIPE || echec == ERROR_PIPE_NOT_CONNECTED;
            Erreur = echec;
            return false;
        }
        return true;
    }

    THandle Evenement;
    THandleFichier Tuyau;
};

// A server under a name of its own, started, stopped when the test ends.
struct TBanc
{
    explicit TBanc(TOptionsServeurTuyau options = {}) : Nom(NomEssai()), Serveur(Nom, std::move(options), Journal) {}
    ~TBanc()
    {
        SansBlocage("Arrete", [this] { Serveur.Arrete(); });
    }
    // Opens a client and waits until the server announced it; 0 when it did not.
    uint32_t Connecte(TClientEssai &client)
    {
        const size_t avant = Journal.CopieConnectes().size();
        if (!client.Ouvert() || !Journal.AttendConnectes(avant + 1))
            return 0;
        return Journal.CopieConnectes()[avant];
    }

    std::string Nom;
    TJournalServeur Journal;
    TServeurTuyau Serveur;
};

// The access list as SDDL after generic rights are mapped to the pipe's own, the way Windows stores them.
std::string DaclNormalisee(PSECURITY_DESCRIPTOR sd)
{
    BOOL presente = FALSE, defaut = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(sd, &presente, &dacl, &defaut) || !presente || dacl == nullptr)
        return "pas de DACL";
    GENERIC_MAPPING correspondance{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        LPVOID ace = nullptr;
        if (::GetAce(dacl, i, &ace))
            ::MapGenericMask(&static_cast<ACCESS_ALLOWED_ACE *>(ace)->Mask, &correspondance);
    }
    LPSTR texte = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &texte,
                                                                nullptr))
        return "illisible";
    const TMemoireLocale libere(texte);
    return texte;
}

TEST(ServeurTuyau, NOnOuvrentLeTuyauQueSystemeEtAdministrateurs)
{
    TBanc banc;
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai client(banc.Nom);
    ASSERT_TRUE(client.Ouvert()) << client.Erreur;

    PSECURITY_DESCRIPTOR lu = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(::GetSecurityInfo(client.Handle(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &lu),
              static_cast<DWORD>(ERROR_SUCCESS));
    const TMemoireLocale libereLu(lu);
    PSECURITY_DESCRIPTOR attendu = nullptr;
    ASSERT_TRUE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorA(SddlServeurTuyau, SDDL_REVISION_1, &attendu, nullptr));
    const TMemoireLocale libereAttendu(attendu);
    // Wine gives GA back as written, Windows as the pipe's specific rights: both read the same once mapped.
    EXPECT_EQ(DaclNormalisee(lu), DaclNormalisee(attendu));
    EXPECT_EQ(DaclNormalisee(lu), "D:P(A;;FA;;;SY)(A;;FA;;;BA)");
    SECURITY_DESCRIPTOR_CONTROL controle = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(lu, &controle, &revision));
    EXPECT_NE(controle & SE_DACL_PROTECTED, 0) << "inherited entries would open the pipe to others";
}

TEST(ServeurTuyau, UnNomDejaPrisFaitEchouerLeDemarrage)
{
    // A squatter that holds every instance of the name: refused on Windows and Wine alike.
    {
        TBanc banc;
        THandleFichier squatteur(
            ::CreateNamedPipeA(banc.Nom.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr));
        ASSERT_TRUE(squatteur.valide()) << ::GetLastError();
        EXPECT_EQ(banc.Serveur.Demarre(), static_cast<uint32_t>(ERROR_PIPE_BUSY));
    }
    // One that leaves room for more instances: only the first-instance flag refuses it. Wine does not enforce that
    // flag (a second creation succeeds), so there the start is only asked not to crash.
    {
        TBanc banc;
        THandleFichier squatteur(::CreateNamedPipeA(banc.Nom.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                                    PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr));
        ASSERT_TRUE(squatteur.valide()) << ::GetLastError();
        const uint32_t resultat = banc.Serveur.Demarre();
        if (!SousWine()) {
            EXPECT_EQ(resultat, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
        }
    }
    // Our own server holds the name: a second one must not start beside it.
    {
        TBanc premier;
        ASSERT_EQ(premier.Serveur.Demarre(), 0u);
        TServeurTuyau second(premier.Nom, {}, premier.Journal);
        const uint32_t resultat = second.Demarre();
        if (!SousWine()) {
            EXPECT_EQ(resultat, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
        }
    }
}

TEST(ServeurTuyau, UnClientRecoitCeQuiLuiEstEnvoyeDansLOrdre)
{
    TBanc banc;
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai client(banc.Nom);
    const uint32_t id = banc.Connecte(client);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(banc.Journal.PidDe(id), ::GetCurrentProcessId());

    // Past the pipe's own buffer, live and outside the bound mixed.
    std::string attendu;
    for (uint32_t i = 0; i < 6; ++i) {
        const std::string morceau = Motif(i % 2 ? 200000 : 17 + i, i);
        attendu += morceau;
        ASSERT_EQ(banc.Serveur.Envoie(id, Octets(morceau), i % 3 == 0), 0u);
    }
    EXPECT_EQ(client.Lit(attendu.size()), attendu);
    EXPECT_EQ(banc.Serveur.Envoie(id + 100, Octets("x")), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
}

class ServeurTuyauLimite : public testing::TestWithParam<uint32_t>
{
};

TEST_P(ServeurTuyauLimite, AuDelaDeLaLimiteUnClientRecoitLeRefusPuisLaFermeture)
{
    const uint32_t limite = GetParam();
    TOptionsServeurTuyau options;
    options.ClientsMax = limite;
    options.OctetsRefus = Octets("REFUS");
    TBanc banc(options);
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);

    std::vector<std::unique_ptr<TClientEssai>> clients;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < limite; ++i) {
        clients.push_back(std::make_unique<TClientEssai>(banc.Nom));
        ids.push_back(banc.Connecte(*clients.back()));
        ASSERT_NE(ids.back(), 0u) << i;
    }
    ASSERT_EQ(banc.Serveur.Diffuse(Octets("avant")), 0u);
    for (auto &client : clients)
        EXPECT_EQ(client->Lit(5), "avant");

    TClientEssai refuse(banc.Nom);
    ASSERT_TRUE(refuse.Ouvert()) << refuse.Erreur;
    // Read only once the server closed its end: the refusal must outlive that.
    ASSERT_TRUE(banc.Journal.AttendDeparts(1));
    EXPECT_EQ(refuse.LitJusquALaFin(), "REFUS");
    EXPECT_TRUE(refuse.Fin) << refuse.Erreur;
    const auto departs = banc.Journal.CopieDeparts();
    ASSERT_EQ(departs.size(), 1u);
    EXPECT_EQ(departs[0].Raison, TRaisonDeconnexion::RefusAuDelaLimite);
    EXPECT_EQ(banc.Journal.CopieConnectes().size(), limite) << "a refused client is never announced";

    // The others go on both ways.
    ASSERT_EQ(banc.Serveur.Diffuse(Octets("apres")), 0u);
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->Lit(5), "apres") << i;
        ASSERT_TRUE(clients[i]->Ecrit("c" + std::to_string(i)));
        const std::string attendu = "c" + std::to_string(i);
        EXPECT_TRUE(banc.Journal.Attend([&] { return banc.Journal.Recus[ids[i]] == attendu; })) << i;
    }
    // A place freed is taken again.
    clients.pop_back();
    ASSERT_TRUE(banc.Journal.AttendDeparts(2));
    TClientEssai remplacant(banc.Nom);
    EXPECT_NE(banc.Connecte(remplacant), 0u);
}

INSTANTIATE_TEST_SUITE_P(Limites, ServeurTuyauLimite, testing::Values(1u, 8u));

TEST(ServeurTuyau, UnClientQuiNeLitPasEstLacheUneFoisSaBornePasseeSansGenerLesAutres)
{
    constexpr size_t Piece = 8 * 1024;
    constexpr size_t Pieces = 96; // far past the pipe's buffer and the bound together
    TOptionsServeurTuyau options;
    options.BorneFileVive = 64 * 1024;
    TBanc banc(options);
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai muet(banc.Nom);
    const uint32_t idMuet = banc.Connecte(muet);
    ASSERT_NE(idMuet, 0u);
    TClientEssai lecteur(banc.Nom);
    ASSERT_NE(banc.Connecte(lecteur), 0u);

    std::string attendu;
    for (size_t i = 0; i < Pieces; ++i)
        attendu += Motif(Piece, static_cast<uint32_t>(i));
    std::atomic<size_t> luParLecteur{0};
    std::atomic<bool> lectureFinie{false};
    std::string lu;
    std::thread lecture([&] {
        while (lu.size() < attendu.size()) {
            const std::string morceau = lecteur.Lit(std::min(Piece, attendu.size() - lu.size()));
            if (morceau.empty())
                break;
            lu += morceau;
            luParLecteur = lu.size();
        }
        lectureFinie = true;
    });
    for (size_t i = 0; i < Pieces && !lectureFinie; ++i) {
        // The reader keeps up: its own queue stays well under the bound.
        const auto fin = ::GetTickCount64() + DelaiGenereux;
        while (i * Piece > luParLecteur + 4 * Piece && !lectureFinie && ::GetTickCount64() < fin)
            ::Sleep(1);
        EXPECT_EQ(banc.Serveur.Diffuse(Octets(attendu.substr(i * Piece, Piece))), 0u);
    }
    lecture.join();
    EXPECT_TRUE(lu == attendu) << lu.size() << " of " << attendu.size();

    ASSERT_TRUE(banc.Journal.AttendDeparts(1));
    ::Sleep(50); // a second report would come now
    const auto departs = banc.Journal.CopieDeparts();
    ASSERT_EQ(departs.size(), 1u);
    EXPECT_EQ(departs[0].Client, idMuet);
    EXPECT_EQ(departs[0].Raison, TRaisonDeconnexion::FileDebordee);
    EXPECT_EQ(banc.Serveur.Envoie(idMuet, Octets("x")), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
}

TEST(ServeurTuyau, LesOctetsHorsBorneNeFontPasLacherUnClient)
{
    TOptionsServeurTuyau options;
    options.BorneFileVive = 16 * 1024;
    TBanc banc(options);
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai client(banc.Nom);
    const uint32_t id = banc.Connecte(client);
    ASSERT_NE(id, 0u);

    // A snapshot sixty times the bound while the console does not read yet, then live bytes under the bound.
    std::string attendu;
    for (uint32_t i = 0; i < 16; ++i) {
        const std::string piece = Motif(64 * 1024, i);
        attendu += piece;
        ASSERT_EQ(banc.Serveur.Envoie(id, Octets(piece), true), 0u) << i;
    }
    const std::string vif = Motif(8 * 1024, 99);
    attendu += vif;
    ASSERT_EQ(banc.Serveur.Envoie(id, Octets(vif)), 0u);
    ::Sleep(50);
    EXPECT_TRUE(client.Lit(attendu.size()) == attendu);
    EXPECT_TRUE(banc.Journal.CopieDeparts().empty());
}

TEST(ServeurTuyau, LesOctetsRecusArriventDansLOrdreQuelQueSoitLeDecoupage)
{
    TBanc banc;
    // The owner answers from the server's thread itself: an echo of every piece.
    banc.Journal.Verdict = [&](uint32_t client, const std::string &octets) {
        return banc.Serveur.Envoie(client, Octets(octets));
    };
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    struct TCas
    {
        size_t Decoupe;
        size_t Taille;
    };
    for (const TCas cas :
         {TCas{1, 3000}, TCas{7, 20000}, TCas{4096, 100000}, TCas{70000, 100000}, TCas{100000, 100000}}) {
        const std::string envoye = Motif(cas.Taille, static_cast<uint32_t>(cas.Decoupe));
        TClientEssai client(banc.Nom);
        const uint32_t id = banc.Connecte(client);
        ASSERT_NE(id, 0u);
        for (size_t fait = 0; fait < envoye.size(); fait += cas.Decoupe)
            ASSERT_TRUE(client.Ecrit(envoye.substr(fait, cas.Decoupe)));
        EXPECT_TRUE(banc.Journal.Attend([&] { return banc.Journal.Recus[id].size() >= envoye.size(); })) << cas.Decoupe;
        EXPECT_TRUE(banc.Journal.RecusDe(id) == envoye) << cas.Decoupe;
        EXPECT_TRUE(client.Lit(envoye.size()) == envoye) << cas.Decoupe;
    }
}

TEST(ServeurTuyau, LeVerdictDuProprietaireRompUnClient)
{
    TBanc banc;
    banc.Journal.Verdict = [](uint32_t, const std::string &octets) {
        return octets.find('X') != std::string::npos ? 42u : 0u;
    };
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai fautif(banc.Nom);
    const uint32_t idFautif = banc.Connecte(fautif);
    TClientEssai sage(banc.Nom);
    const uint32_t idSage = banc.Connecte(sage);
    ASSERT_NE(idFautif, 0u);
    ASSERT_NE(idSage, 0u);

    ASSERT_TRUE(fautif.Ecrit("bonjour"));
    ASSERT_TRUE(banc.Journal.Attend([&] { return banc.Journal.Recus[idFautif] == "bonjour"; }));
    EXPECT_TRUE(banc.Journal.CopieDeparts().empty());
    ASSERT_TRUE(fautif.Ecrit("X"));
    ASSERT_TRUE(banc.Journal.AttendDeparts(1));
    const auto departs = banc.Journal.CopieDeparts();
    ASSERT_EQ(departs.size(), 1u);
    EXPECT_EQ(departs[0].Client, idFautif);
    EXPECT_EQ(departs[0].Raison, TRaisonDeconnexion::ErreurProtocole);
    EXPECT_EQ(departs[0].Code, 42u);
    EXPECT_EQ(fautif.LitJusquALaFin(), "");
    EXPECT_TRUE(fautif.Fin) << fautif.Erreur;
    EXPECT_EQ(banc.Serveur.Envoie(idFautif, Octets("x")), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));

    ASSERT_EQ(banc.Serveur.Envoie(idSage, Octets("toujours")), 0u);
    EXPECT_EQ(sage.Lit(8), "toujours");
}

TEST(ServeurTuyau, UnClientCongedieLitSesDerniersOctetsPuisLaFermeture)
{
    TBanc banc;
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai congedie(banc.Nom);
    const uint32_t idCongedie = banc.Connecte(congedie);
    TClientEssai sage(banc.Nom);
    const uint32_t idSage = banc.Connecte(sage);
    ASSERT_NE(idCongedie, 0u);
    ASSERT_NE(idSage, 0u);
    EXPECT_EQ(banc.Serveur.Congedie(idSage + 100, Octets("x"), 1), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));

    // What was queued before goes first, then the last bytes; nothing queued after them is taken.
    ASSERT_EQ(banc.Serveur.Envoie(idCongedie, Octets("avant-")), 0u);
    ASSERT_EQ(banc.Serveur.Congedie(idCongedie, Octets("ADIEU"), 7), 0u);
    EXPECT_EQ(banc.Serveur.Envoie(idCongedie, Octets("apres")), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
    EXPECT_EQ(banc.Serveur.Congedie(idCongedie, Octets("encore"), 8), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
    // Read only once the server closed its end: the last bytes outlive it.
    ASSERT_TRUE(banc.Journal.AttendDeparts(1));
    EXPECT_EQ(congedie.LitJusquALaFin(), "avant-ADIEU");
    EXPECT_TRUE(congedie.Fin) << congedie.Erreur;
    const auto departs = banc.Journal.CopieDeparts();
    ASSERT_EQ(departs.size(), 1u);
    EXPECT_EQ(departs[0].Client, idCongedie);
    EXPECT_EQ(departs[0].Raison, TRaisonDeconnexion::ErreurProtocole);
    EXPECT_EQ(departs[0].Code, 7u);

    ASSERT_EQ(banc.Serveur.Envoie(idSage, Octets("toujours")), 0u);
    EXPECT_EQ(sage.Lit(8), "toujours");
}

TEST(ServeurTuyau, UnClientQuiFermeEstSignalePartiUneFois)
{
    TBanc banc;
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    uint32_t id = 0;
    {
        TClientEssai client(banc.Nom);
        id = banc.Connecte(client);
        ASSERT_NE(id, 0u);
    }
    ASSERT_TRUE(banc.Journal.AttendDeparts(1));
    ::Sleep(50);
    const auto departs = banc.Journal.CopieDeparts();
    ASSERT_EQ(departs.size(), 1u);
    EXPECT_EQ(departs[0].Client, id);
    EXPECT_EQ(departs[0].Raison, TRaisonDeconnexion::PairParti);
    EXPECT_EQ(banc.Serveur.Envoie(id, Octets("x")), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
}

TEST(ServeurTuyau, ArreteFinitAvecUnClientQuiNeLitJamais)
{
    TBanc banc;
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai muet(banc.Nom);
    const uint32_t id = banc.Connecte(muet);
    ASSERT_NE(id, 0u);
    // Far past the pipe's buffer: a write stays pending on the server's thread.
    ASSERT_EQ(banc.Serveur.Envoie(id, Octets(Motif(1024 * 1024, 3)), true), 0u);
    ::Sleep(50);
    SansBlocage("Arrete", [&] { banc.Serveur.Arrete(); });
    const auto departs = banc.Journal.CopieDeparts();
    ASSERT_EQ(departs.size(), 1u);
    EXPECT_EQ(departs[0].Raison, TRaisonDeconnexion::Arret);
    EXPECT_EQ(banc.Serveur.Envoie(id, Octets("x")), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
}

TEST(ServeurTuyau, RedemarreApresUnArret)
{
    TBanc banc;
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    SansBlocage("Arrete", [&] { banc.Serveur.Arrete(); });
    ASSERT_EQ(banc.Serveur.Demarre(), 0u);
    TClientEssai client(banc.Nom);
    const uint32_t id = banc.Connecte(client);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(banc.Serveur.Envoie(id, Octets("encore")), 0u);
    EXPECT_EQ(client.Lit(6), "encore");
}
} // namespace
