// One endpoint may serve the connections of a whole benchmark's rows: Winsock's sets hold 64 sockets unless told.
#define FD_SETSIZE 1024
#include "demo/PointService.h"

#include "common/Textes.h"
#include "protocol/Entete.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// The serving loop looks at the stop flag this often; more often while an answer is waiting for its delay.
constexpr long PasAttenteUs = 50000;
constexpr long PasAttenteRetardUs = 5000;

struct TConnexionService
{
    TSocket Prise;
    std::string Entree;             // bytes not yet framed into a message
    std::vector<uint32_t> Reponses; // tick counts at which answers are due
    uint32_t Acceptee = 0;          // tick count at which it was accepted
    bool Demandee = false;          // a request came on it
};

void NonHeritable(SOCKET s) noexcept
{
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

bool EnvoieTout(SOCKET s, const char *donnees, size_t taille) noexcept
{
    while (taille > 0) {
        const int n = ::send(s, donnees, static_cast<int>(taille), 0);
        if (n <= 0)
            return false;
        donnees += n;
        taille -= static_cast<size_t>(n);
    }
    return true;
}

// Sends one answer; false when the connection is to be closed.
bool Repond(SOCKET s, const TOptionsPointService &options) noexcept
{
    std::string texte;
    try {
        texte = TexteReponse(options);
    } catch (const std::exception &) {
        return false;
    }
    TEntete entete;
    entete.Magique = options.MagiqueFausse ? MagiqueEntete + 1 : MagiqueEntete;
    entete.Commande = options.CommandeReponse;
    entete.Param1 = options.Param1;
    entete.Longueur1 = options.LongueurNegative ? -1 : static_cast<int32_t>(texte.size());
    entete.Longueur2 = static_cast<int32_t>(options.Donnees2.size());
    if (options.AnnonceSansDonnees) {
        entete.Longueur1 = LongueurMaximale;
        entete.Longueur2 = LongueurMaximale;
        return EnvoieTout(s, reinterpret_cast<const char *>(&entete), sizeof entete);
    }
    for (uint32_t copie = 0; copie <= options.ReponsesEnTrop; ++copie) {
        if (!EnvoieTout(s, reinterpret_cast<const char *>(&entete), sizeof entete))
            return false;
        if (!EnvoieTout(s, texte.data(), texte.size()) ||
            !EnvoieTout(s, options.Donnees2.data(), options.Donnees2.size()))
            return false;
    }
    if (options.FermeApresReponse) {
        ::shutdown(s, SD_SEND);
        return false;
    }
    return true;
}

// Takes the complete messages off the front of the input; false when the stream makes no sense.
bool Decoupe(TConnexionService &c, uint32_t &demandes, const TOptionsPointService &options)
{
    while (c.Entree.size() >= sizeof(TEntete)) {
        TEntete entete;
        std::memcpy(&entete, c.Entree.data(), sizeof entete);
        if (entete.Magique != MagiqueEntete || entete.Longueur1 < 0 || entete.Longueur2 < 0 ||
            entete.Longueur1 > LongueurMaximale || entete.Longueur2 > LongueurMaximale)
            return false;
        const size_t total =
            sizeof entete + static_cast<size_t>(entete.Longueur1) + static_cast<size_t>(entete.Longueur2);
        if (c.Entree.size() < total)
            return true;
        c.Entree.erase(0, total);
        if (entete.Commande != Commande::DemandeInfo)
            continue;
        ++demandes;
        if (!options.Muet)
            c.Reponses.push_back(::GetTickCount() + options.Retard);
    }
    return true;
}
} // namespace

std::string TexteReponse(const TOptionsPointService &options)
{
    if (options.Texte)
        return *options.Texte;
    std::string texte = "W=5;1;2600\r\nV=3;2\r\nv=7\r\n";
    if (options.AvecLigneD)
        texte += "D=" + options.DateService + "\r\n";
    texte += "L=Zarazururaz\r\nR=C:\\Zarazururaz\r\n" + TexteAnsi("I=Service de démonstration\r\n") + "6=1\r\n";
    return texte;
}

TPointService::TPointService() noexcept = default;

TPointService::~TPointService()
{
    Arrete();
}

std::string TPointService::OctetsRecus() const
{
    const std::lock_guard<std::mutex> garde(VerrouRecus);
    return Recus;
}

uint32_t TPointService::Demarre(const std::string &adresse, uint16_t port, const TOptionsPointService &options) noexcept
{
    Arrete();
    if (Winsock.Erreur() != 0)
        return Winsock.Erreur();
    sockaddr_in locale{};
    locale.sin_family = AF_INET;
    locale.sin_port = ::htons(port);
    if (::inet_pton(AF_INET, adresse.c_str(), &locale.sin_addr) != 1)
        return WSAEINVAL;
    TSocket ecoute(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!ecoute)
        return static_cast<uint32_t>(::WSAGetLastError());
    NonHeritable(ecoute.get());
    if (::bind(ecoute.get(), reinterpret_cast<const sockaddr *>(&locale), sizeof locale) != 0)
        return static_cast<uint32_t>(::WSAGetLastError());
    if (::listen(ecoute.get(), SOMAXCONN) != 0)
        return static_cast<uint32_t>(::WSAGetLastError());
    try {
        Options = options;
        Recus.clear();
        Connexions = 0;
        Demandes = 0;
        Arreter = false;
        Ecoute = std::move(ecoute);
        Fil = std::thread([this] { Sert(); });
    } catch (const std::exception &) {
        Ecoute.reset();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

void TPointService::Arrete() noexcept
{
    Arreter = true;
    if (Fil.joinable())
        Fil.join();
    Ecoute.reset();
}

void TPointService::Sert() noexcept
{
    std::vector<std::unique_ptr<TConnexionService>> connexions;
    char tampon[4096];
    while (!Arreter) {
        fd_set lecture;
        FD_ZERO(&lecture);
        FD_SET(Ecoute.get(), &lecture);
        for (const auto &c : connexions)
            if (lecture.fd_count < FD_SETSIZE)
                FD_SET(c->Prise.get(), &lecture);
        bool enRetard = false;
        for (const auto &c : connexions)
            enRetard = enRetard || !c->Reponses.empty();
        timeval attente{0, enRetard ? PasAttenteRetardUs : PasAttenteUs};
        if (::select(0, &lecture, nullptr, nullptr, &attente) == SOCKET_ERROR) {
            ::Sleep(10);
            continue;
        }
        if (FD_ISSET(Ecoute.get(), &lecture)) {
            TSocket nouvelle(::accept(Ecoute.get(), nullptr, nullptr));
            if (nouvelle) {
                NonHeritable(nouvelle.get());
                ++Connexions;
                if (Options.Refuse) {
                    // An abortive close: the client sees its connection reset.
                    const linger sansAttente{1, 0};
                    ::setsockopt(nouvelle.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&sansAttente),
                                 sizeof sansAttente);
                } else {
                    const BOOL sansDelai = TRUE;
                    ::setsockopt(nouvelle.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&sansDelai),
                                 sizeof sansDelai);
                    try {
                        auto c = std::make_unique<TConnexionService>();
                        c->Prise = std::move(nouvelle);
                        c->Acceptee = ::GetTickCount();
                        connexions.push_back(std::move(c));
                    } catch (const std::exception &) {
                    }
                }
            }
        }
        for (auto &c : connexions) {
            bool garde = true;
            if (FD_ISSET(c->Prise.get(), &lecture)) {
                const int n = ::recv(c->Prise.get(), tampon, sizeof tampon, 0);
                if (n <= 0)
                    garde = false;
                else {
                    try {
                        {
                            const std::lock_guard<std::mutex> verrou(VerrouRecus);
                            Recus.append(tampon, static_cast<size_t>(n));
                        }
                        c->Entree.append(tampon, static_cast<size_t>(n));
                        uint32_t demandes = 0;
                        garde = Decoupe(*c, demandes, Options);
                        Demandes += demandes;
                        c->Demandee = c->Demandee || demandes != 0;
                    } catch (const std::exception &) {
                        garde = false;
                    }
                }
            }
            // Answers whose delay has passed, in the order of their requests.
            while (garde && !c->Reponses.empty() && static_cast<int32_t>(::GetTickCount() - c->Reponses.front()) >= 0) {
                c->Reponses.erase(c->Reponses.begin());
                garde = Repond(c->Prise.get(), Options);
            }
            // A client too slow to ask is given up, as a busy service gives up idle connections.
            if (garde && Options.PatienceMs != 0 && !c->Demandee && ::GetTickCount() - c->Acceptee > Options.PatienceMs)
                garde = false;
            if (!garde)
                c->Prise.reset();
        }
        std::erase_if(connexions, [](const auto &c) { return !c->Prise; });
    }
}
