#include "platform/ServeurTuyau.h"

#include "common/CodesResultat.h"

#include <sddl.h>

#include <new>
#include <utility>

namespace {
// Completion keys: the pipe instances' own, and the two the senders and the stop post without an operation.
constexpr ULONG_PTR CleES = 0;
constexpr ULONG_PTR CleReveil = 1;
constexpr ULONG_PTR CleArret = 2;

// The pipe's own buffers each way; what does not fit waits in our queues, where the bound can see it.
constexpr DWORD TailleTamponTuyau = 64 * 1024;
constexpr size_t TailleLecture = 16 * 1024;
// How long the stop waits for cancelled operations to come back; past it, their memory is let go unfreed.
constexpr ULONGLONG DelaiArretMs = 2000;
// When no instance could be created to wait for the next console, how soon it is tried again.
constexpr DWORD DelaiNouvelleEcouteMs = 200;

[[nodiscard]] uint32_t ErreurOuDefaut(DWORD erreur) noexcept
{
    return erreur != 0 ? erreur : ERROR_GEN_FAILURE;
}

// The console closed its end, or went while we were about to use it.
[[nodiscard]] bool PairParti(DWORD erreur) noexcept
{
    return erreur == ERROR_BROKEN_PIPE || erreur == ERROR_PIPE_NOT_CONNECTED || erreur == ERROR_NO_DATA;
}
} // namespace

enum class TGenreOperation : uint8_t
{
    Connexion,
    Lecture,
    Ecriture,
};

struct TServeurTuyau::TOperation
{
    OVERLAPPED Ov{}; // first: the port hands back this address
    TClient *Client = nullptr;
    TGenreOperation Genre = TGenreOperation::Connexion;
    bool EnCours = false;
};

struct TServeurTuyau::TClient
{
    TClient()
    {
        Connexion.Client = Lecture.Client = Ecriture.Client = this;
        Lecture.Genre = TGenreOperation::Lecture;
        Ecriture.Genre = TGenreOperation::Ecriture;
        Tampon.resize(TailleLecture);
    }
    TClient(const TClient &) = delete;
    TClient &operator=(const TClient &) = delete;

    // The server's thread alone.
    uint32_t Id = 0;
    THandleFichier Tuyau;
    DWORD Pid = 0;
    TOperation Connexion;
    TOperation Lecture;
    TOperation Ecriture;
    std::vector<uint8_t> Tampon;
    TMorceau EnVol; // being written, from Decalage on
    size_t EnVolVifs = 0; // of which live bytes, counted against the bound until written
    size_t Decalage = 0;
    bool Refuse = false; // beyond the limit: the refusal is written, then the pipe closes
    bool Ferme = false;  // reported gone; forgotten once no operation of it is in flight

    // Under Verrou.
    bool Attache = false; // takes bytes to send
    bool Deborde = false; // its bound was passed: to be dropped by the server's thread
    std::deque<TMorceau> File;
    size_t OctetsVifs = 0; // live bytes queued or being written
    bool Conge = false;    // its last bytes are queued: it closes once they are written
    uint32_t CodeConge = 0;
};

TServeurTuyau::TServeurTuyau(std::string nom, TOptionsServeurTuyau options,
                             TObservateurServeurTuyau &observateur) noexcept
    : Nom(std::move(nom)), Options(std::move(options)), Observateur(observateur)
{
}

TServeurTuyau::~TServeurTuyau()
{
    Arrete();
}

uint32_t TServeurTuyau::Demarre() noexcept
{
    if (Thread || Options.ClientsMax == 0)
        return Code::ParametreInvalide;
    PSECURITY_DESCRIPTOR brut = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(SddlServeurTuyau, SDDL_REVISION_1, &brut, nullptr)) {
        const DWORD erreur = ::GetLastError();
        return ErreurOuDefaut(erreur);
    }
    Descripteur.reset(brut);
    Arret = false; // started again after a stop
    ReveilPoste.store(false);
    Attributs.nLength = sizeof Attributs;
    Attributs.lpSecurityDescriptor = Descripteur.get();
    Attributs.bInheritHandle = FALSE;

    Port.reset(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!Port) {
        const DWORD erreur = ::GetLastError();
        return ErreurOuDefaut(erreur);
    }
    // Created here rather than on the thread, so that a name already held fails the start itself.
    if (const uint32_t erreur = CreeInstance(true, Premiere); erreur != 0)
        return erreur;
    Thread.reset(::CreateThread(nullptr, 0, &TServeurTuyau::PointThread, this, 0, nullptr));
    if (!Thread) {
        const DWORD erreur = ::GetLastError();
        Premiere.reset();
        return ErreurOuDefaut(erreur);
    }
    return 0;
}

void TServeurTuyau::Arrete() noexcept
{
    if (!Thread)
        return;
    while (!::PostQueuedCompletionStatus(Port.get(), 0, CleArret, nullptr))
        ::Sleep(10); // only when the system is out of memory for a packet: nothing else ends the thread
    ::WaitForSingleObject(Thread.get(), INFINITE);
    Thread.reset();
    Premiere.reset();
}

uint32_t TServeurTuyau::Envoie(uint32_t client, std::vector<uint8_t> octets, bool horsBorne) noexcept
{
    uint32_t resultat = 0;
    try {
        const TMorceau morceau{std::make_shared<const std::vector<uint8_t>>(std::move(octets)), horsBorne};
        const std::lock_guard<std::mutex> garde(Verrou);
        const auto trouve = Clients.find(client);
        if (trouve == Clients.end() || !trouve->second->Attache)
            return ERROR_PIPE_NOT_CONNECTED;
        resultat = Ajoute(*trouve->second, morceau);
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    }
    Reveille();
    return resultat;
}

uint32_t TServeurTuyau::Diffuse(std::vector<uint8_t> octets) noexcept
{
    uint32_t resultat = 0;
    try {
        const TMorceau morceau{std::make_shared<const std::vector<uint8_t>>(std::move(octets)), false};
        const std::lock_guard<std::mutex> garde(Verrou);
        for (auto &[id, client] : Clients)
            if (client->Attache && Ajoute(*client, morceau) == Code::MemoireInsuffisante)
                resultat = Code::MemoireInsuffisante;
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    }
    Reveille();
    return resultat;
}

// Under Verrou.
std::string TServeurTuyau::CompteClient(uint32_t id) noexcept
{
    HANDLE tuyau = nullptr;
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        const auto trouve = Clients.find(id);
        if (trouve == Clients.end() || !trouve->second || trouve->second->Ferme)
            return {};
        tuyau = trouve->second->Tuyau.get();
    }
    if (!::ImpersonateNamedPipeClient(tuyau))
        return {};
    HANDLE brut = nullptr;
    const BOOL ouvert = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &brut);
    // This thread serves every console: it goes back to the service's own identity before anything else.
    ::RevertToSelf();
    if (!ouvert)
        return {};
    const THandle jeton(brut);
    try {
        DWORD taille = 0;
        (void)::GetTokenInformation(jeton.get(), TokenUser, nullptr, 0, &taille);
        if (taille == 0)
            return {};
        std::vector<uint8_t> tampon(taille);
        if (!::GetTokenInformation(jeton.get(), TokenUser, tampon.data(), taille, &taille))
            return {};
        const PSID sid = reinterpret_cast<const TOKEN_USER *>(tampon.data())->User.Sid;
        char nom[256]{};
        char domaine[256]{};
        DWORD tailleNom = sizeof nom;
        DWORD tailleDomaine = sizeof domaine;
        SID_NAME_USE genre{};
        if (::LookupAccountSidA(nullptr, sid, nom, &tailleNom, domaine, &tailleDomaine, &genre))
            return domaine[0] ? std::string(domaine) + "\\" + nom : std::string(nom);
        // An account the lookup cannot name is still told by its SID.
        char *texte = nullptr;
        if (!::ConvertSidToStringSidA(sid, &texte))
            return {};
        const TMemoireLocale garde(texte);
        return texte;
    } catch (...) {
        return {};
    }
}

uint32_t TServeurTuyau::Congedie(uint32_t client, std::vector<uint8_t> octets, uint32_t code) noexcept
{
    try {
        const TMorceau morceau{std::make_shared<const std::vector<uint8_t>>(std::move(octets)), true};
        const std::lock_guard<std::mutex> garde(Verrou);
        const auto trouve = Clients.find(client);
        if (trouve == Clients.end() || !trouve->second->Attache)
            return ERROR_PIPE_NOT_CONNECTED;
        TClient &c = *trouve->second;
        if (!morceau.Octets->empty())
            c.File.push_back(morceau);
        c.Attache = false;
        c.Conge = true;
        c.CodeConge = code;
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    }
    Reveille();
    return 0;
}

uint32_t TServeurTuyau::Ajoute(TClient &client, const TMorceau &morceau) noexcept
{
    const size_t taille = morceau.Octets->size();
    if (taille == 0)
        return 0;
    if (!morceau.HorsBorne && taille > Options.BorneFileVive - client.OctetsVifs) {
        // It takes no more bytes from now on; the server's thread drops it and tells the owner.
        client.Attache = false;
        client.Deborde = true;
        client.File.clear();
        return ERROR_PIPE_NOT_CONNECTED;
    }
    try {
        client.File.push_back(morceau);
    } catch (const std::bad_alloc &) {
        return Code::MemoireInsuffisante;
    }
    if (!morceau.HorsBorne)
        client.OctetsVifs += taille;
    return 0;
}

void TServeurTuyau::Reveille() noexcept
{
    // One packet in the port at a time, however many sends: the thread looks at every client when it comes.
    if (!ReveilPoste.exchange(true) && !::PostQueuedCompletionStatus(Port.get(), 0, CleReveil, nullptr))
        ReveilPoste.store(false);
}

DWORD __stdcall TServeurTuyau::PointThread(void *serveur) noexcept
{
    static_cast<TServeurTuyau *>(serveur)->Boucle();
    return 0;
}

uint32_t TServeurTuyau::CreeInstance(bool premiere, THandleFichier &instance) noexcept
{
    const DWORD ouverture = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (premiere ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    THandleFichier tuyau(::CreateNamedPipeA(
        Nom.c_str(), ouverture, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, TailleTamponTuyau, TailleTamponTuyau, 0, &Attributs));
    if (!tuyau) {
        const DWORD erreur = ::GetLastError();
        return ErreurOuDefaut(erreur);
    }
    if (::CreateIoCompletionPort(tuyau.get(), Port.get(), CleES, 0) == nullptr) {
        const DWORD erreur = ::GetLastError();
        return ErreurOuDefaut(erreur);
    }
    instance = std::move(tuyau);
    return 0;
}

// Keeps one instance waiting for the next console; without one, the loop tries again shortly.
void TServeurTuyau::Ecoute() noexcept
{
    while (!EnEcoute && !Arret) {
        THandleFichier tuyau;
        if (Premiere)
            tuyau = std::move(Premiere);
        else if (CreeInstance(false, tuyau) != 0)
            return;
        std::unique_ptr<TClient> client;
        try {
            client = std::make_unique<TClient>();
        } catch (const std::bad_alloc &) {
            return;
        }
        client->Tuyau = std::move(tuyau);
        client->Connexion.Ov = {};
        if (::ConnectNamedPipe(client->Tuyau.get(), &client->Connexion.Ov)) {
            client->Connexion.EnCours = true; // done at once: its packet still comes through the port
            EnEcoute = std::move(client);
            return;
        }
        const DWORD erreur = ::GetLastError();
        if (erreur == ERROR_IO_PENDING) {
            client->Connexion.EnCours = true;
            EnEcoute = std::move(client);
        } else if (erreur == ERROR_PIPE_CONNECTED) {
            // A console opened the instance before we waited on it: no packet comes for this one.
            ConnexionFaite(std::move(client));
        } else if (erreur != ERROR_NO_DATA) {
            return; // ERROR_NO_DATA: it came and went already; anything else, try again later
        }
    }
}

void TServeurTuyau::ConnexionFaite(std::unique_ptr<TClient> nouveau) noexcept
{
    ULONG pid = 0;
    if (::GetNamedPipeClientProcessId(nouveau->Tuyau.get(), &pid))
        nouveau->Pid = pid;
    TClient *client = nouveau.get();
    try {
        const std::lock_guard<std::mutex> garde(Verrou);
        uint32_t attaches = 0;
        for (const auto &[id, autre] : Clients)
            if (!autre->Refuse && !autre->Ferme)
                ++attaches;
        if (++DernierId == 0)
            ++DernierId;
        client->Id = DernierId;
        client->Refuse = attaches >= Options.ClientsMax;
        client->Attache = !client->Refuse;
        if (client->Refuse && !Options.OctetsRefus.empty())
            client->File.push_back({std::make_shared<const std::vector<uint8_t>>(Options.OctetsRefus), true});
        Clients.emplace(client->Id, std::move(nouveau));
    } catch (const std::bad_alloc &) {
        return; // no room to serve it: its instance closes, the console sees the pipe broken
    }
    if (client->Refuse) {
        LanceEcriture(*client);
        return;
    }
    Observateur.ClientConnecte(client->Id, client->Pid);
    LanceLecture(*client);
    LanceEcriture(*client);
}

void TServeurTuyau::LanceLecture(TClient &client) noexcept
{
    if (client.Ferme || client.Lecture.EnCours)
        return;
    client.Lecture.Ov = {};
    if (!::ReadFile(client.Tuyau.get(), client.Tampon.data(), static_cast<DWORD>(client.Tampon.size()), nullptr,
                    &client.Lecture.Ov)) {
        const DWORD erreur = ::GetLastError();
        if (erreur != ERROR_IO_PENDING) {
            Ferme(client, PairParti(erreur) ? TRaisonDeconnexion::PairParti : TRaisonDeconnexion::ErreurES,
                  PairParti(erreur) ? 0 : ErreurOuDefaut(erreur));
            return;
        }
    }
    // Done at once or pending, its completion comes through the port.
    client.Lecture.EnCours = true;
}

void TServeurTuyau::LanceEcriture(TClient &client) noexcept
{
    if (client.Ferme || client.Ecriture.EnCours)
        return;
    if (!client.EnVol.Octets) {
        bool vide = false;
        bool conge = false;
        uint32_t codeConge = 0;
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            vide = client.File.empty();
            conge = client.Conge;
            codeConge = client.CodeConge;
            if (!vide) {
                // The pieces waiting go in one write, up to a pipe buffer's worth: a write per message (a row's change
                // is a few dozen bytes) would cap what a console can take at a cycle of many thousand rows.
                client.Decalage = 0;
                client.EnVolVifs = 0;
                if (client.File.size() == 1 || client.File.front().Octets->size() >= TailleTamponTuyau) {
                    client.EnVol = std::move(client.File.front());
                    client.File.pop_front();
                    client.EnVolVifs = client.EnVol.HorsBorne ? 0 : client.EnVol.Octets->size();
                } else {
                    size_t n = 0;
                    size_t total = 0;
                    for (const TMorceau &m : client.File) {
                        if (total + m.Octets->size() > TailleTamponTuyau)
                            break;
                        total += m.Octets->size();
                        ++n;
                    }
                    std::shared_ptr<std::vector<uint8_t>> lot;
                    try {
                        lot = std::make_shared<std::vector<uint8_t>>();
                        lot->reserve(total);
                    } catch (const std::bad_alloc &) {
                        // Short of memory: one piece at a time, as it stands.
                        lot.reset();
                        n = 1;
                    }
                    if (lot) {
                        for (size_t i = 0; i < n; ++i) {
                            const TMorceau &m = client.File.front();
                            lot->insert(lot->end(), m.Octets->begin(), m.Octets->end()); // within the reserve
                            if (!m.HorsBorne)
                                client.EnVolVifs += m.Octets->size();
                            client.File.pop_front();
                        }
                        client.EnVol = TMorceau{std::move(lot), false};
                    } else {
                        client.EnVol = std::move(client.File.front());
                        client.File.pop_front();
                        client.EnVolVifs = client.EnVol.HorsBorne ? 0 : client.EnVol.Octets->size();
                    }
                }
            }
        }
        if (vide) {
            if (client.Refuse)
                Ferme(client, TRaisonDeconnexion::RefusAuDelaLimite, 0);
            else if (conge)
                Ferme(client, TRaisonDeconnexion::ErreurProtocole, codeConge);
            return;
        }
    }
    const std::vector<uint8_t> &octets = *client.EnVol.Octets;
    client.Ecriture.Ov = {};
    if (!::WriteFile(client.Tuyau.get(), octets.data() + client.Decalage,
                     static_cast<DWORD>(octets.size() - client.Decalage), nullptr, &client.Ecriture.Ov)) {
        const DWORD erreur = ::GetLastError();
        if (erreur != ERROR_IO_PENDING) {
            Ferme(client, PairParti(erreur) ? TRaisonDeconnexion::PairParti : TRaisonDeconnexion::ErreurES,
                  PairParti(erreur) ? 0 : ErreurOuDefaut(erreur));
            return;
        }
    }
    client.Ecriture.EnCours = true;
}

void TServeurTuyau::Termine(TOperation &operation, DWORD octets, DWORD erreur) noexcept
{
    TClient &client = *operation.Client;
    operation.EnCours = false;
    if (operation.Genre == TGenreOperation::Connexion) {
        std::unique_ptr<TClient> venu = std::move(EnEcoute);
        if (!Arret && (erreur == 0 || erreur == ERROR_PIPE_CONNECTED))
            ConnexionFaite(std::move(venu));
        Ecoute();
        return;
    }
    if (client.Ferme)
        return;
    if (erreur != 0) {
        Ferme(client, PairParti(erreur) ? TRaisonDeconnexion::PairParti : TRaisonDeconnexion::ErreurES,
              PairParti(erreur) ? 0 : erreur);
        return;
    }
    if (operation.Genre == TGenreOperation::Lecture) {
        if (octets > 0) {
            const uint32_t verdict = Observateur.OctetsRecus(client.Id, {client.Tampon.data(), octets});
            if (verdict != 0) {
                Ferme(client, TRaisonDeconnexion::ErreurProtocole, verdict);
                return;
            }
        }
        LanceLecture(client);
        return;
    }
    client.Decalage += octets;
    if (client.Decalage >= client.EnVol.Octets->size()) {
        if (client.EnVolVifs != 0) {
            const std::lock_guard<std::mutex> garde(Verrou);
            client.OctetsVifs -= client.EnVolVifs;
            client.EnVolVifs = 0;
        }
        client.EnVol = {};
    }
    LanceEcriture(client);
}

// Bytes were queued, or a client passed its bound: the senders' packet.
void TServeurTuyau::Reveil() noexcept
{
    ReveilPoste.store(false);
    // Only this thread adds or removes clients, so it walks the map without the lock; their queues need it.
    for (auto &[id, client] : Clients) {
        bool deborde = false;
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            deborde = client->Deborde;
        }
        if (deborde)
            Ferme(*client, TRaisonDeconnexion::FileDebordee, 0);
        else
            LanceEcriture(*client);
    }
}

void TServeurTuyau::Ferme(TClient &client, TRaisonDeconnexion raison, uint32_t code) noexcept
{
    if (client.Ferme)
        return;
    client.Ferme = true;
    {
        const std::lock_guard<std::mutex> garde(Verrou);
        client.Attache = false;
        client.Deborde = false;
        client.File.clear();
        client.OctetsVifs = 0;
    }
    // The handle is closed only once the cancelled operations came back, so that their memory is ours again. Not
    // disconnected: what was written stays readable by the console (the refusal above all).
    if (client.Lecture.EnCours || client.Ecriture.EnCours)
        ::CancelIoEx(client.Tuyau.get(), nullptr);
    Observateur.ClientDeconnecte(client.Id, raison, code);
}

void TServeurTuyau::Boucle() noexcept
{
    Ecoute();
    ULONGLONG finArret = 0;
    for (;;) {
        if (Arret && !EnEcoute && Clients.empty())
            break;
        DWORD delai = INFINITE;
        if (Arret) {
            const ULONGLONG maintenant = ::GetTickCount64();
            if (maintenant >= finArret)
                break;
            delai = static_cast<DWORD>(finArret - maintenant);
        } else if (!EnEcoute) {
            delai = DelaiNouvelleEcouteMs;
        }
        DWORD octets = 0;
        ULONG_PTR cle = 0;
        OVERLAPPED *ov = nullptr;
        const BOOL fait = ::GetQueuedCompletionStatus(Port.get(), &octets, &cle, &ov, delai);
        const DWORD erreur = fait ? 0 : ::GetLastError();
        if (ov != nullptr) {
            Termine(*reinterpret_cast<TOperation *>(ov), octets, erreur);
        } else if (!fait) {
            if (erreur != WAIT_TIMEOUT)
                break; // the port itself failed: nothing more can come
            Ecoute();
        } else if (cle == CleArret) {
            if (!Arret) {
                Arret = true;
                finArret = ::GetTickCount64() + DelaiArretMs;
                for (auto &[id, client] : Clients)
                    Ferme(*client, TRaisonDeconnexion::Arret, 0);
                if (EnEcoute)
                    ::CancelIoEx(EnEcoute->Tuyau.get(), nullptr);
            }
        } else if (cle == CleReveil && !Arret) {
            Reveil();
        }
        Balaie();
    }
    // Whatever did not come back in time is let go unfreed: the system may still write into its memory.
    if (EnEcoute) {
        EnEcoute->Tuyau.reset();
        (void)EnEcoute.release();
    }
    const std::lock_guard<std::mutex> garde(Verrou);
    for (auto &[id, client] : Clients) {
        client->Tuyau.reset();
        (void)client.release();
    }
    Clients.clear();
}

// Forgets the clients closed whose operations all came back.
void TServeurTuyau::Balaie() noexcept
{
    for (auto it = Clients.begin(); it != Clients.end();) {
        const TClient &client = *it->second;
        if (!client.Ferme || client.Lecture.EnCours || client.Ecriture.EnCours) {
            ++it;
            continue;
        }
        std::unique_ptr<TClient> parti;
        {
            const std::lock_guard<std::mutex> garde(Verrou);
            parti = std::move(it->second);
            it = Clients.erase(it);
        }
        // parti closes its instance here, out of the lock.
    }
}
