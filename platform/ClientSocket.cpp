#include "platform/ClientSocket.h"

#include "common/ComparaisonAscii.h"
#include "common/AdresseIPv4.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr char NomClasse[] = "TClientSocketFenetreCachee";
// The range of application messages gives each socket of a thread its own number.
constexpr UINT PremierMessage = WM_APP + 0x100;
constexpr UINT DernierMessage = 0xBFFF;

uint32_t EnregistreClasse(WNDPROC procedure) noexcept
{
    static const uint32_t erreur = [procedure]() -> uint32_t {
        WNDCLASSEXA classe{};
        classe.cbSize = sizeof classe;
        classe.lpfnWndProc = procedure;
        classe.hInstance = ::GetModuleHandleA(nullptr);
        classe.lpszClassName = NomClasse;
        if (::RegisterClassExA(&classe) == 0) {
            const DWORD err = ::GetLastError();
            return err == ERROR_CLASS_ALREADY_EXISTS ? 0 : err;
        }
        return 0;
    }();
    return erreur;
}

// A socket that child processes do not inherit.
SOCKET NouvelleSocket(DWORD &erreur) noexcept
{
    SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s != INVALID_SOCKET)
        return s;
    erreur = static_cast<DWORD>(::WSAGetLastError());
    if (erreur != WSAEINVAL)
        return INVALID_SOCKET;
    // Systems that do not know the flag: clear inheritance afterwards.
    s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    if (s == INVALID_SOCKET) {
        erreur = static_cast<DWORD>(::WSAGetLastError());
        return INVALID_SOCKET;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}
} // namespace

// The hidden window of one thread and the sockets it serves, by message number.
struct TAiguillage
{
    TFenetre Fenetre;
    uint32_t Erreur = 0;
    std::vector<TClientSocket *> Sockets; // index: message number - PremierMessage
    std::vector<UINT> Libres;

    static TAiguillage &DuThread() noexcept
    {
        // Left to the thread's end on purpose: MinGW's runtime may free a thread_local object's storage before it
        // runs that object's destructor when a thread ends, and the heap is then corrupt. A pointer has no
        // destructor; the thread's window goes with the thread, and what little the object holds is not freed.
        thread_local TAiguillage *aiguillage = nullptr;
        if (!aiguillage)
            aiguillage = new (std::nothrow) TAiguillage;
        if (!aiguillage) {
            static TAiguillage sansMemoire{TFenetre(), ERROR_NOT_ENOUGH_MEMORY, {}, {}};
            return sansMemoire;
        }
        return *aiguillage;
    }

    // 0, or why this thread has no window.
    uint32_t Prepare(WNDPROC procedure) noexcept
    {
        if (Fenetre || Erreur != 0)
            return Erreur;
        Erreur = EnregistreClasse(procedure);
        if (Erreur != 0)
            return Erreur;
        Fenetre.reset(::CreateWindowExA(0, NomClasse, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleA(nullptr), nullptr));
        if (!Fenetre) {
            const DWORD err = ::GetLastError();
            Erreur = err != 0 ? err : ERROR_INVALID_WINDOW_HANDLE;
        }
        return Erreur;
    }

    // A message number of its own for the socket; 0 when the thread has none left.
    UINT Inscrit(TClientSocket *socket) noexcept
    {
        try {
            if (!Libres.empty()) {
                const UINT message = Libres.back();
                Libres.pop_back();
                Sockets[message - PremierMessage] = socket;
                return message;
            }
            if (Sockets.size() > DernierMessage - PremierMessage)
                return 0;
            Sockets.push_back(socket);
            return PremierMessage + static_cast<UINT>(Sockets.size() - 1);
        } catch (const std::exception &) {
            return 0;
        }
    }

    void Desinscrit(UINT message) noexcept
    {
        Sockets[message - PremierMessage] = nullptr;
        try {
            Libres.push_back(message);
        } catch (const std::exception &) {
            // The number is simply not reused.
        }
    }

    [[nodiscard]] TClientSocket *Destinataire(UINT message) const noexcept
    {
        if (message < PremierMessage || message - PremierMessage >= Sockets.size())
            return nullptr;
        return Sockets[message - PremierMessage];
    }
};

TClientSocket::TClientSocket() noexcept
{
    TAiguillage &aiguillage = TAiguillage::DuThread();
    ErreurFenetre = aiguillage.Prepare(&TClientSocket::ProcedureFenetre);
    if (ErreurFenetre != 0)
        return;
    Message = aiguillage.Inscrit(this);
    if (Message == 0) {
        ErreurFenetre = WSAEMFILE;
        return;
    }
    Aiguillage = &aiguillage;
}

TClientSocket::~TClientSocket()
{
    Close();
    if (Aiguillage != nullptr)
        Aiguillage->Desinscrit(Message);
}

HWND TClientSocket::FenetreEvenements() const noexcept
{
    return Aiguillage != nullptr ? Aiguillage->Fenetre.get() : nullptr;
}

uint32_t TClientSocket::Address(const std::string &adresse) noexcept
{
    if (EgalSansCasseAscii(adresse, AdresseTexte))
        return 0;
    if (Active())
        return WSAEISCONN;
    try {
        AdresseTexte = adresse;
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // A pending attempt is toward the old endpoint.
    Close();
    return 0;
}

uint32_t TClientSocket::Host(const std::string &hote) noexcept
{
    if (EgalSansCasseAscii(hote, HoteTexte))
        return 0;
    if (Active())
        return WSAEISCONN;
    try {
        HoteTexte = hote;
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    Close();
    return 0;
}

uint32_t TClientSocket::Port(int32_t port) noexcept
{
    if (port == NumeroPort)
        return 0;
    if (Active())
        return WSAEISCONN;
    NumeroPort = port;
    Close();
    return 0;
}

uint32_t TClientSocket::AdresseDistante(sockaddr_in &distante) const noexcept
{
    distante = {};
    distante.sin_family = AF_INET;
    if (NumeroPort <= 0 || NumeroPort > 65535)
        return WSAEINVAL;
    distante.sin_port = ::htons(static_cast<u_short>(NumeroPort));
    if (HoteTexte.empty()) {
        std::array<uint8_t, 4> octets{};
        if (!LitAdresseIPv4(AdresseTexte, octets))
            return WSAEINVAL;
        std::memcpy(&distante.sin_addr, octets.data(), octets.size());
        return 0;
    }
    addrinfo indications{};
    indications.ai_family = AF_INET;
    indications.ai_socktype = SOCK_STREAM;
    addrinfo *resultat = nullptr;
    const int err = ::getaddrinfo(HoteTexte.c_str(), nullptr, &indications, &resultat);
    if (err != 0)
        return static_cast<uint32_t>(err);
    distante.sin_addr = reinterpret_cast<const sockaddr_in *>(resultat->ai_addr)->sin_addr;
    ::freeaddrinfo(resultat);
    return 0;
}

uint32_t TClientSocket::Open() noexcept
{
    if (Etat != TEtat::Ferme)
        return 0;
    uint32_t err = Winsock.Erreur() != 0 ? Winsock.Erreur() : ErreurFenetre;
    sockaddr_in distante{};
    if (err == 0)
        err = AdresseDistante(distante);
    if (err != 0) {
        ::SetLastError(err);
        return err;
    }
    DWORD erreurSocket = 0;
    TSocket prise(NouvelleSocket(erreurSocket));
    if (!prise) {
        ::SetLastError(erreurSocket);
        return erreurSocket;
    }
    if (::WSAAsyncSelect(prise.get(), Aiguillage->Fenetre.get(), Message, FD_CONNECT | FD_READ | FD_CLOSE) != 0) {
        const int e = ::WSAGetLastError();
        prise.reset(); // closed first, so that the error stays the thread's last one
        ::SetLastError(static_cast<DWORD>(e));
        return static_cast<uint32_t>(e);
    }
    if (::connect(prise.get(), reinterpret_cast<const sockaddr *>(&distante), sizeof distante) != 0) {
        const int e = ::WSAGetLastError();
        if (e != WSAEWOULDBLOCK) {
            prise.reset();
            ::SetLastError(static_cast<DWORD>(e));
            return static_cast<uint32_t>(e);
        }
    }
    // The outcome comes as FD_CONNECT, even for an immediate success.
    Prise = std::move(prise);
    Etat = TEtat::EnConnexion;
    return 0;
}

void TClientSocket::Close() noexcept
{
    if (!Prise)
        return;
    Prise.reset();
    Etat = TEtat::Ferme;
    // Events already queued belong to the closed socket, whose handle value a new socket may reuse.
    MSG m;
    while (Aiguillage != nullptr && ::PeekMessageA(&m, Aiguillage->Fenetre.get(), Message, Message, PM_REMOVE)) {
        // The filter does not hold for a quit request: it is handed out whatever the window and range asked for,
        // and it belongs to whoever waits or runs the main loop. It comes only once the queue holds nothing else
        // that the filter selects, so the purge is over.
        if (m.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
    }
}

int32_t TClientSocket::Erreur(TEvenementErreur evenement, int32_t numero) noexcept
{
    if (OnError) {
        try {
            OnError(Connexion, evenement, numero);
        } catch (const std::exception &) {
        }
    }
    Close();
    return numero;
}

void TClientSocket::Lecture() noexcept
{
    if (!OnRead)
        return;
    try {
        OnRead(Connexion);
    } catch (const std::exception &) {
    }
}

void TClientSocket::SurMessageSocket(WPARAM wParam, LPARAM lParam) noexcept
{
    // A late event of a socket closed since is not ours.
    if (!Prise || static_cast<SOCKET>(wParam) != Prise.get())
        return;
    const int evenement = WSAGETSELECTEVENT(lParam);
    const int erreur = WSAGETSELECTERROR(lParam);
    switch (evenement) {
    case FD_CONNECT:
        if (erreur != 0) {
            (void)Erreur(TEvenementErreur::Connexion, erreur);
        } else {
            Etat = TEtat::Connecte;
            if (OnConnect) {
                try {
                    OnConnect(Connexion);
                } catch (const std::exception &) {
                }
            }
        }
        break;
    case FD_READ:
        if (erreur != 0)
            (void)Erreur(TEvenementErreur::Reception, erreur);
        else
            Lecture();
        break;
    case FD_CLOSE: {
        // The peer may have closed right after sending: what is still buffered is read before closing.
        const SOCKET s = Prise.get();
        u_long disponible = 0;
        while (Prise.get() == s && ::ioctlsocket(s, FIONREAD, &disponible) == 0 && disponible > 0) {
            const u_long avant = disponible;
            Lecture();
            if (Prise.get() != s || ::ioctlsocket(s, FIONREAD, &disponible) != 0 || disponible >= avant)
                break;
        }
        if (Prise.get() != s)
            break;
        if (erreur != 0)
            (void)Erreur(TEvenementErreur::Deconnexion, erreur);
        else
            Close();
        break;
    }
    default:
        break;
    }
}

LRESULT CALLBACK TClientSocket::ProcedureFenetre(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= PremierMessage && message <= DernierMessage) {
        TClientSocket *socket = TAiguillage::DuThread().Destinataire(message);
        if (socket != nullptr)
            socket->SurMessageSocket(wParam, lParam);
        return 0;
    }
    return ::DefWindowProcA(fenetre, message, wParam, lParam);
}

bool TClientWinSocket::Connected() const noexcept
{
    return Proprietaire.Etat == TClientSocket::TEtat::Connecte;
}

int32_t TClientWinSocket::SendBuf(const void *tampon, int32_t nombre) noexcept
{
    if (!Connected())
        return 0;
    const int n = ::send(Proprietaire.Prise.get(), static_cast<const char *>(tampon), nombre, 0);
    if (n != SOCKET_ERROR)
        return n;
    const int err = ::WSAGetLastError();
    if (err == WSAEWOULDBLOCK)
        return -1;
    const int32_t reste = Proprietaire.Erreur(TEvenementErreur::Envoi, err);
    if (reste == 0)
        return -1;
    ::WSASetLastError(reste);
    return ErreurLevee;
}

int32_t TClientWinSocket::ReceiveBuf(void *tampon, int32_t nombre) noexcept
{
    if (!Connected())
        return 0;
    const int n = ::recv(Proprietaire.Prise.get(), static_cast<char *>(tampon), nombre, 0);
    if (n != SOCKET_ERROR)
        return n;
    const int err = ::WSAGetLastError();
    if (err == WSAEWOULDBLOCK)
        return -1;
    const int32_t reste = Proprietaire.Erreur(TEvenementErreur::Reception, err);
    if (reste == 0)
        return -1;
    ::WSASetLastError(reste);
    return ErreurLevee;
}
