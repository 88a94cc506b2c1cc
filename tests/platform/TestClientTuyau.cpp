// The console's end of the service's pipe, against pipe servers the test creates itself.
#include "platform/ClientTuyau.h"

#include "common/Possede.h"
#include "tests/Chronometre.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
// Ends the whole program when a test hangs, so that a hung wait shows as a failure rather than a time-out.
class TGardeFin
{
  public:
    explicit TGardeFin(std::string quoi, DWORD delaiMs = 30000) : Quoi(std::move(quoi))
    {
        Fil = std::thread([this, delaiMs] {
            std::unique_lock<std::mutex> verrou(Verrou);
            if (Fin.wait_for(verrou, std::chrono::milliseconds(delaiMs), [this] { return Fini; }))
                return;
            std::fprintf(stderr, "%s : pas fini en %lu ms\n", Quoi.c_str(), static_cast<unsigned long>(delaiMs));
            std::fflush(stderr);
            ::TerminateProcess(::GetCurrentProcess(), 3);
        });
    }
    ~TGardeFin()
    {
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            Fini = true;
        }
        Fin.notify_all();
        Fil.join();
    }

  private:
    std::string Quoi;
    std::mutex Verrou;
    std::condition_variable Fin;
    bool Fini = false;
    std::thread Fil;
};

std::string NomEssai()
{
    static std::atomic<int> numero{0};
    return "\\\\.\\pipe\\VavovirudEzedivu-essai-client-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(++numero);
}

// Bytes whose order shows: a piece out of place, lost or doubled changes the comparison.
std::string Motif(size_t taille, uint32_t graine)
{
    std::string octets(taille, '\0');
    uint32_t x = graine;
    for (auto &c : octets) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return octets;
}

// A pipe server of plain Win32 calls, overlapped so that it reads and writes at once from two threads and every
// wait of its own is bounded.
class TServeurEssai
{
  public:
    // messages: each write a message of its own, as a server may choose.
    explicit TServeurEssai(bool messages = false) : Nom(NomEssai())
    {
        const DWORD mode = messages ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE : PIPE_TYPE_BYTE | PIPE_READMODE_BYTE;
        Tuyau.reset(::CreateNamedPipeA(Nom.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, mode | PIPE_WAIT, 1,
                                       4096, 4096, 0, nullptr));
        EvLecture.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        EvEcriture.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        EvConnexion.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    }

    const std::string Nom;

    [[nodiscard]] bool Pret() const { return Tuyau.valide() && EvLecture && EvEcriture && EvConnexion; }
    [[nodiscard]] HANDLE Handle() const { return Tuyau.get(); }

    // Waits for the client, already there or to come. 0 once connected.
    DWORD Accepte(DWORD ms = 5000)
    {
        OVERLAPPED ov{};
        ov.hEvent = EvConnexion.get();
        if (::ConnectNamedPipe(Tuyau.get(), &ov))
            return 0;
        const DWORD erreur = ::GetLastError();
        if (erreur == ERROR_PIPE_CONNECTED)
            return 0;
        if (erreur != ERROR_IO_PENDING)
            return erreur;
        DWORD n = 0;
        return Termine(ov, ms, n);
    }

    // Starts listening again, without waiting for a client.
    DWORD EcouteDeNouveau()
    {
        Connexion = OVERLAPPED{};
        Connexion.hEvent = EvConnexion.get();
        if (::ConnectNamedPipe(Tuyau.get(), &Connexion))
            return 0;
        const DWORD erreur = ::GetLastError();
        return erreur == ERROR_IO_PENDING || erreur == ERROR_PIPE_CONNECTED ? 0 : erreur;
    }

    // Writes everything in pieces of `morceau`. 0 when all went.
    DWORD Ecrit(const std::string &octets, size_t morceau, DWORD ms = 20000)
    {
        for (size_t debut = 0; debut < octets.size(); debut += morceau) {
            const auto taille = static_cast<DWORD>(std::min(morceau, octets.size() - debut));
            OVERLAPPED ov{};
            ov.hEvent = EvEcriture.get();
            DWORD n = 0;
            if (!::WriteFile(Tuyau.get(), octets.data() + debut, taille, nullptr, &ov)) {
                const DWORD erreur = ::GetLastError();
                if (erreur != ERROR_IO_PENDING)
                    return erreur;
            }
            if (const DWORD erreur = Termine(ov, ms, n); erreur != 0)
                return erreur;
            if (n != taille)
                return ERROR_WRITE_FAULT;
        }
        return 0;
    }

    // Reads until `attendus` bytes came; the error that stopped it otherwise (109 once the client is gone).
    DWORD Lit(size_t attendus, std::string &lus, DWORD ms = 20000)
    {
        std::vector<char> tampon(65536);
        while (lus.size() < attendus) {
            OVERLAPPED ov{};
            ov.hEvent = EvLecture.get();
            DWORD n = 0;
            // In message mode, the rest of a message longer than the buffer comes with the next read.
            if (!::ReadFile(Tuyau.get(), tampon.data(), static_cast<DWORD>(tampon.size()), nullptr, &ov)) {
                const DWORD erreur = ::GetLastError();
                if (erreur != ERROR_IO_PENDING && erreur != ERROR_MORE_DATA)
                    return erreur;
            }
            if (const DWORD erreur = Termine(ov, ms, n); erreur != 0 && erreur != ERROR_MORE_DATA)
                return erreur;
            lus.append(tampon.data(), n);
        }
        return 0;
    }

    void Deconnecte() { ::DisconnectNamedPipe(Tuyau.get()); }
    void Ferme() { Tuyau.reset(); }

  private:
    DWORD Termine(OVERLAPPED &ov, DWORD ms, DWORD &n)
    {
        if (::WaitForSingleObject(ov.hEvent, ms) != WAIT_OBJECT_0) {
            ::CancelIoEx(Tuyau.get(), &ov);
            ::GetOverlappedResult(Tuyau.get(), &ov, &n, TRUE);
            return ERROR_TIMEOUT;
        }
        if (!::GetOverlappedResult(Tuyau.get(), &ov, &n, FALSE))
            return ::GetLastError();
        return 0;
    }

    THandleFichier Tuyau;
    THandle EvLecture;
    THandle EvEcriture;
    THandle EvConnexion;
    OVERLAPPED Connexion{};
};

// What the client reported, and on which threads.
class TRecu
{
  public:
    // Run first thing in the rupture's report, as the console's handling would.
    std::function<void()> ALaRupture;

    TRappelsTuyau Rappels()
    {
        TRappelsTuyau rappels;
        rappels.SurOctets = [this](std::string octets) {
            const std::lock_guard<std::mutex> garde(Verrou);
            Octets += octets;
            Threads.insert(::GetCurrentThreadId());
            Change.notify_all();
        };
        rappels.SurRupture = [this](uint32_t raison) {
            if (ALaRupture)
                ALaRupture();
            const std::lock_guard<std::mutex> garde(Verrou);
            Ruptures.push_back(raison);
            Threads.insert(::GetCurrentThreadId());
            Change.notify_all();
        };
        return rappels;
    }

    bool AttendOctets(size_t n, DWORD ms = 20000)
    {
        std::unique_lock<std::mutex> verrou(Verrou);
        return Change.wait_for(verrou, std::chrono::milliseconds(ms), [&] { return Octets.size() >= n; });
    }
    bool AttendRupture(DWORD ms = 10000)
    {
        std::unique_lock<std::mutex> verrou(Verrou);
        return Change.wait_for(verrou, std::chrono::milliseconds(ms), [&] { return !Ruptures.empty(); });
    }
    std::string Lus()
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Octets;
    }
    std::vector<uint32_t> LesRuptures()
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Ruptures;
    }
    std::set<DWORD> LesThreads()
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        return Threads;
    }

  private:
    std::mutex Verrou;
    std::condition_variable Change;
    std::string Octets;
    std::vector<uint32_t> Ruptures;
    std::set<DWORD> Threads;
};

// A pipe open from this process (as a console would) only to hold the single instance of a server.
THandleFichier OuvreBrut(const std::string &nom)
{
    return THandleFichier(::CreateFileA(nom.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr));
}

// What a test's stand-in for the open or the server-pid lookup answers, and what it saw.
struct TFaux
{
    bool OuvertureEchoue = false;
    DWORD ErreurOuverture = 0;
    DWORD OccupeLesPremieres = 0; // this many opens answer ERROR_PIPE_BUSY before the real one
    bool PidReussit = true;
    ULONG Pid = 0;
    DWORD ErreurPid = 0;
    bool PidReel = true; // the real lookup rather than Pid/ErreurPid

    int Ouvertures = 0;
    DWORD Acces = 0;
    DWORD Drapeaux = 0;

    TAppelsTuyau Appels()
    {
        TAppelsTuyau appels;
        appels.Contexte = this;
        appels.Ouvre = [](void *c, const char *nom, DWORD acces, DWORD drapeaux) noexcept -> HANDLE {
            auto &f = *static_cast<TFaux *>(c);
            ++f.Ouvertures;
            f.Acces = acces;
            f.Drapeaux = drapeaux;
            if (f.OuvertureEchoue) {
                ::SetLastError(f.ErreurOuverture);
                return INVALID_HANDLE_VALUE;
            }
            if (f.OccupeLesPremieres > 0) {
                --f.OccupeLesPremieres;
                ::SetLastError(ERROR_PIPE_BUSY);
                return INVALID_HANDLE_VALUE;
            }
            return AppelsTuyauWin32().Ouvre(nullptr, nom, acces, drapeaux);
        };
        appels.PidServeur = [](void *c, HANDLE tuyau, ULONG *pid) noexcept -> BOOL {
            auto &f = *static_cast<TFaux *>(c);
            if (f.PidReel)
                return AppelsTuyauWin32().PidServeur(nullptr, tuyau, pid);
            if (!f.PidReussit) {
                ::SetLastError(f.ErreurPid);
                return FALSE;
            }
            *pid = f.Pid;
            return TRUE;
        };
        return appels;
    }
};

// Whether the client that the server saw has closed its end: gone before the server took it (232), or gone after.
bool ClientParti(TServeurEssai &serveur)
{
    const DWORD accepte = serveur.Accepte();
    if (accepte == ERROR_NO_DATA)
        return true;
    std::string lus;
    return accepte == 0 && serveur.Lit(1, lus) == ERROR_BROKEN_PIPE;
}

// Another process id than ours: ids are multiples of 4.
DWORD AutrePid()
{
    return ::GetCurrentProcessId() + 4;
}
} // namespace

TEST(ClientTuyau, LesOctetsPassentDansLesDeuxSensEnOrdreQuelQueSoitLeDecoupage)
{
    struct TCas
    {
        const char *Nom;
        size_t Taille;
        size_t MorceauServeur;
        size_t MorceauClient;
        // The server writes everything before it reads anything: a client that stopped reading while its own
        // write waits would never finish.
        bool ServeurSequentiel;
        bool Messages = false;
    };
    const TCas cas[] = {
        {"octet par octet", 3000, 1, 1, false},
        {"morceaux impairs", 200000, 7777, 333, false},
        {"morceaux plus grands qu'une lecture", 300000, 65537, 100000, false},
        {"plusieurs Mo d'un coup", 6 * 1024 * 1024, 6 * 1024 * 1024, 6 * 1024 * 1024, false},
        {"plusieurs Mo par Mo", 5 * 1024 * 1024 + 3, 1024 * 1024, 1024 * 1024, false},
        {"serveur qui ecrit tout avant de lire", 3 * 1024 * 1024, 64 * 1024, 3 * 1024 * 1024, true},
        // Messages longer than one read of the client, which reads them as a stream of bytes.
        {"serveur en mode message", 1024 * 1024, 200000, 300000, false, true},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TGardeFin garde(c.Nom);
        TServeurEssai serveur(c.Messages);
        ASSERT_TRUE(serveur.Pret());
        TRecu recu;
        TClientTuyau client;
        ASSERT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels()), 0u);
        ASSERT_EQ(serveur.Accepte(), 0u);

        const std::string versClient = Motif(c.Taille, 1);
        const std::string versServeur = Motif(c.Taille, 2);
        for (size_t debut = 0; debut < versServeur.size(); debut += c.MorceauClient)
            ASSERT_EQ(client.Envoie(versServeur.substr(debut, c.MorceauClient)), 0u);
        // Otherwise both ways at once.
        DWORD erreurEcriture = 1;
        std::string lus;
        if (c.ServeurSequentiel) {
            erreurEcriture = serveur.Ecrit(versClient, c.MorceauServeur);
            EXPECT_EQ(serveur.Lit(versServeur.size(), lus), 0u);
        } else {
            std::thread ecrivain([&] { erreurEcriture = serveur.Ecrit(versClient, c.MorceauServeur); });
            EXPECT_EQ(serveur.Lit(versServeur.size(), lus), 0u);
            ecrivain.join();
        }
        EXPECT_EQ(erreurEcriture, 0u);
        EXPECT_TRUE(recu.AttendOctets(versClient.size()));

        EXPECT_TRUE(lus == versServeur) << lus.size() << " octets lus sur " << versServeur.size();
        const std::string parClient = recu.Lus();
        EXPECT_TRUE(parClient == versClient) << parClient.size() << " octets recus sur " << versClient.size();
        EXPECT_EQ(recu.LesThreads().count(::GetCurrentThreadId()), 0u) << "rapport sur le thread de l'appelant";
        EXPECT_TRUE(recu.LesRuptures().empty());
        EXPECT_EQ(client.Ferme(), 0u);
    }
}

TEST(ClientTuyau, LaFinDuServeurEstSignaleeUneFoisEtEnvoieEchoueEnsuiteAussitot)
{
    struct TCas
    {
        const char *Nom;
        bool Deconnecte;           // DisconnectNamedPipe rather than closing the server's handle
        size_t EnAttenteDEcriture; // bytes the client still writes to a server that does not read them
        uint32_t Raisons[2];       // what may tell it: the read or the write fails first
    };
    const TCas cas[] = {
        {"serveur ferme", false, 0, {ERROR_BROKEN_PIPE, ERROR_BROKEN_PIPE}},
        {"serveur deconnecte", true, 0, {ERROR_PIPE_NOT_CONNECTED, ERROR_BROKEN_PIPE}},
        {"serveur ferme pendant une ecriture", false, 2 * 1024 * 1024, {ERROR_BROKEN_PIPE, ERROR_NO_DATA}},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TGardeFin garde(c.Nom);
        TServeurEssai serveur;
        ASSERT_TRUE(serveur.Pret());
        TRecu recu;
        TClientTuyau client;
        // Once the rupture is told, nothing sent can be lost silently.
        uint32_t envoiAuRapport = 0;
        recu.ALaRupture = [&] { envoiAuRapport = client.Envoie("au rapport"); };
        ASSERT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels()), 0u);
        ASSERT_EQ(serveur.Accepte(), 0u);
        ASSERT_EQ(serveur.Ecrit("adieu", 5), 0u);
        ASSERT_TRUE(recu.AttendOctets(5));
        if (c.EnAttenteDEcriture > 0) {
            ASSERT_EQ(client.Envoie(Motif(c.EnAttenteDEcriture, 3)), 0u);
        }
        ::Sleep(50);

        if (c.Deconnecte)
            serveur.Deconnecte();
        else
            serveur.Ferme();
        ASSERT_TRUE(recu.AttendRupture());
        // Time for a second report, should one come.
        ::Sleep(200);
        const std::vector<uint32_t> ruptures = recu.LesRuptures();
        ASSERT_EQ(ruptures.size(), 1u);
        EXPECT_TRUE(std::find(std::begin(c.Raisons), std::end(c.Raisons), ruptures[0]) != std::end(c.Raisons))
            << ruptures[0];
        EXPECT_EQ(recu.LesThreads().count(::GetCurrentThreadId()), 0u);
        EXPECT_EQ(recu.Lus(), "adieu");
        EXPECT_EQ(envoiAuRapport, ruptures[0]);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(client.Envoie("encore"), ruptures[0]);
        EXPECT_EQ(client.Ferme(), 0u);
        EXPECT_EQ(recu.LesRuptures().size(), 1u);
    }
}

TEST(ClientTuyau, LeServeurDuTuyauDoitEtreLeProcessusAttendu)
{
    // The real lookup: the test's own pipe has the test's own process as server.
    struct TCas
    {
        const char *Nom;
        DWORD PidAttendu;
        uint32_t Attendu;
    };
    const TCas cas[] = {
        {"notre propre pid", ::GetCurrentProcessId(), 0},
        {"un autre pid", AutrePid(), CodeServeurTuyauUsurpe},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TGardeFin garde(c.Nom);
        TServeurEssai serveur;
        ASSERT_TRUE(serveur.Pret());
        TRecu recu;
        TClientTuyau client;
        ASSERT_EQ(client.Connecte(serveur.Nom, c.PidAttendu, recu.Rappels()), c.Attendu);
        if (c.Attendu == 0) {
            ASSERT_EQ(serveur.Accepte(), 0u);
            std::string lus;
            EXPECT_EQ(client.Envoie("bonjour"), 0u);
            EXPECT_EQ(serveur.Lit(7, lus), 0u);
            EXPECT_EQ(lus, "bonjour");
        } else {
            // Refused: nothing of ours stays open on that pipe, and nothing can be sent.
            EXPECT_TRUE(ClientParti(serveur));
            EXPECT_EQ(client.Envoie("bonjour"), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
        }
    }
}

TEST(ClientTuyau, UnUsurpateurOuUnServeurInconnuEstRefuse)
{
    // What the lookup answers where this machine cannot create a squatter: someone else's pipe, or no answer.
    struct TCas
    {
        const char *Nom;
        bool Reussit;
        ULONG Pid;
        DWORD Erreur;
        uint32_t Attendu;
    };
    const TCas cas[] = {
        {"le service", true, 4242, 0, 0},
        {"un usurpateur", true, 4244, 0, CodeServeurTuyauUsurpe},
        {"un pid nul", true, 0, 0, CodeServeurTuyauUsurpe},
        {"recherche refusee", false, 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"recherche sans erreur", false, 0, 0, 31},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TGardeFin garde(c.Nom);
        TServeurEssai serveur;
        ASSERT_TRUE(serveur.Pret());
        TFaux faux;
        faux.PidReel = false;
        faux.PidReussit = c.Reussit;
        faux.Pid = c.Pid;
        faux.ErreurPid = c.Erreur;
        TRecu recu;
        TClientTuyau client(faux.Appels());
        ASSERT_EQ(client.Connecte(serveur.Nom, 4242, recu.Rappels()), c.Attendu);
        if (c.Attendu == 0) {
            ASSERT_EQ(serveur.Accepte(), 0u);
            std::string lus;
            EXPECT_EQ(client.Envoie("ok"), 0u);
            EXPECT_EQ(serveur.Lit(2, lus), 0u);
        } else {
            EXPECT_TRUE(ClientParti(serveur));
            EXPECT_EQ(client.Envoie("ok"), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
        }
    }
}

TEST(ClientTuyau, UneOuvertureRefuseeRevientTelleQuelle)
{
    struct TCas
    {
        const char *Nom;
        DWORD Erreur;
        uint32_t Attendu;
    };
    const TCas cas[] = {
        {"acces refuse", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"pas de tuyau", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"echec sans erreur", 0, 31},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        TFaux faux;
        faux.OuvertureEchoue = true;
        faux.ErreurOuverture = c.Erreur;
        TRecu recu;
        TClientTuyau client(faux.Appels());
        EXPECT_EQ(client.Connecte(NomEssai(), ::GetCurrentProcessId(), recu.Rappels()), c.Attendu);
        EXPECT_EQ(faux.Ouvertures, 1);
        EXPECT_EQ(client.Envoie("x"), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
    }
    // And for real: a name no server created.
    TRecu recu;
    TClientTuyau client;
    EXPECT_EQ(client.Connecte(NomEssai(), ::GetCurrentProcessId(), recu.Rappels()),
              static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST(ClientTuyau, LeTuyauSOuvreEnLectureEcritureChevaucheeEtNePermetQueLIdentification)
{
    const TGardeFin garde("ouverture");
    TServeurEssai serveur;
    ASSERT_TRUE(serveur.Pret());
    TFaux faux;
    TRecu recu;
    TClientTuyau client(faux.Appels());
    ASSERT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels()), 0u);
    EXPECT_EQ(faux.Acces, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
    EXPECT_NE(faux.Drapeaux & FILE_FLAG_OVERLAPPED, 0u);
    EXPECT_NE(faux.Drapeaux & SECURITY_SQOS_PRESENT, 0u);
    // The level is a two-bit field: identification, not impersonation or delegation.
    EXPECT_EQ(faux.Drapeaux & (SECURITY_DELEGATION | SECURITY_IMPERSONATION | SECURITY_IDENTIFICATION),
              static_cast<DWORD>(SECURITY_IDENTIFICATION));
}

TEST(ClientTuyau, UnTuyauOccupeEstAttenduPuisOuvert)
{
    const TGardeFin garde("occupe");
    TServeurEssai serveur;
    ASSERT_TRUE(serveur.Pret());
    // The single instance taken by another console.
    THandleFichier autre = OuvreBrut(serveur.Nom);
    ASSERT_TRUE(autre.valide());
    ASSERT_EQ(serveur.Accepte(), 0u);

    constexpr DWORD LibereApresMs = 300;
    DWORD erreurLiberation = 1;
    std::thread liberation([&] {
        ::Sleep(LibereApresMs);
        serveur.Deconnecte();
        erreurLiberation = serveur.EcouteDeNouveau();
    });
    TFaux faux;
    TRecu recu;
    TClientTuyau client(faux.Appels());
    const TChronometre chrono;
    const uint32_t resultat = client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels(), 10000);
    const uint32_t ecoule = chrono.EcouleMs();
    liberation.join();
    ASSERT_EQ(erreurLiberation, 0u);
    ASSERT_EQ(resultat, 0u);
    EXPECT_GE(faux.Ouvertures, 2);
    EXPECT_GE(ecoule + PasTicksMs, LibereApresMs);
    EXPECT_EQ(client.Envoie("enfin"), 0u);
    std::string lus;
    EXPECT_EQ(serveur.Accepte(), 0u);
    EXPECT_EQ(serveur.Lit(5, lus), 0u);
    EXPECT_EQ(lus, "enfin");
}

TEST(ClientTuyau, UnTuyauQuiResteOccupeEchoueApresLAttente)
{
    const TGardeFin garde("toujours occupe");
    TServeurEssai serveur;
    ASSERT_TRUE(serveur.Pret());
    THandleFichier autre = OuvreBrut(serveur.Nom);
    ASSERT_TRUE(autre.valide());
    constexpr DWORD AttenteMs = 300;
    TRecu recu;
    TClientTuyau client;
    // Connecte times its bound on GetTickCount: readings around the call enclose its own.
    const DWORD debut = ::GetTickCount();
    EXPECT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels(), AttenteMs),
              static_cast<uint32_t>(ERROR_PIPE_BUSY));
    EXPECT_GE(::GetTickCount() - debut, AttenteMs);
    EXPECT_EQ(client.Envoie("x"), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
}

TEST(ClientTuyau, FermeFinitMemeQuandLeServeurNeDitRien)
{
    struct TCas
    {
        const char *Nom;
        size_t EnAttenteDEcriture; // bytes the server never reads
    };
    const TCas cas[] = {
        {"rien en cours", 0},
        {"une ecriture en attente", 4 * 1024 * 1024},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TGardeFin garde(c.Nom);
        TServeurEssai serveur;
        ASSERT_TRUE(serveur.Pret());
        TRecu recu;
        TClientTuyau client;
        ASSERT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels()), 0u);
        ASSERT_EQ(serveur.Accepte(), 0u);
        if (c.EnAttenteDEcriture > 0) {
            ASSERT_EQ(client.Envoie(Motif(c.EnAttenteDEcriture, 4)), 0u);
        }
        ::Sleep(100);
        EXPECT_EQ(client.Ferme(), 0u);
        // Closing is ours: not reported as a rupture, and the server sees the pipe gone.
        EXPECT_TRUE(recu.LesRuptures().empty());
        EXPECT_EQ(client.Envoie("x"), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
        std::string lus;
        const DWORD fin = serveur.Lit(c.EnAttenteDEcriture + 1, lus);
        EXPECT_EQ(fin, static_cast<DWORD>(ERROR_BROKEN_PIPE));
        EXPECT_EQ(client.Ferme(), 0u);
    }
}

TEST(ClientTuyau, EnvoieSansConnexionEtDeuxiemeConnexionSontRefusees)
{
    const TGardeFin garde("sans connexion");
    TClientTuyau client;
    EXPECT_EQ(client.Envoie("x"), static_cast<uint32_t>(ERROR_PIPE_NOT_CONNECTED));
    EXPECT_EQ(client.Ferme(), 0u);
    TServeurEssai serveur;
    ASSERT_TRUE(serveur.Pret());
    TRecu recu;
    ASSERT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels()), 0u);
    EXPECT_EQ(client.Connecte(serveur.Nom, ::GetCurrentProcessId(), recu.Rappels()),
              static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(client.Envoie("x"), 0u);
}
