#include "protocol/ResolutionAsynchrone.h"

#include "common/ComparaisonAscii.h"
#include "platform/AppelsDifferes.h"
#include "platform/ThreadTravail.h"
#include "protocol/GetIP.h"
#include "protocol/RechercheSysteme.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
struct TNomEnResolution;
} // namespace

// One request's side of a pending resolution, only ever touched on the requester's thread.
struct TResolutionAsynchrone::TAttente
{
    TSurResolu SurResolu;
    std::optional<uint32_t> Debut;
    std::weak_ptr<TNomEnResolution> Entree;
};

namespace {
using TAttente = TResolutionAsynchrone::TAttente;

// One name being resolved, or waiting to be. Whoever resolves it (a thread of the system's or of ours) reads Nom and
// Recepteur, which do not change, writes Code and Adresse, then sets Fini; everything else belongs to the requester's
// thread.
struct TNomEnResolution
{
    std::string Nom;
    HWND Recepteur = nullptr;
    std::atomic<bool> Fini{false};
    uint32_t Code = 0;
    std::string Adresse;
    bool Lance = false;          // its lookup started
    uint32_t DebutRecherche = 0; // when, in ticks
    bool SurThread = false;      // on a thread of ours, which counts against the cap
    bool Livre = false;          // its outcome was handed to the requests waiting for it
    std::vector<std::weak_ptr<TAttente>> Attentes;
};
using TEntree = std::shared_ptr<TNomEnResolution>;

// The resolutions of one requesting thread: by name (ASCII case aside), the names waiting to be started in the order
// they came, the names whose lookup runs.
struct TOrdonnanceur
{
    std::unordered_map<std::string, TEntree> ParNom;
    std::deque<TEntree> EnFile;
    std::vector<TEntree> Actifs;
};

TOrdonnanceur &Ordonnanceur()
{
    // A pointer, left to the thread's end: see TAiguillage (platform/ClientSocket.cpp) for why no thread_local object
    // has a destructor. A lookup still running when its thread ends keeps its entry alive until it is done.
    thread_local TOrdonnanceur *ordonnanceur = nullptr;
    if (!ordonnanceur)
        ordonnanceur = new TOrdonnanceur;
    return *ordonnanceur;
}

std::atomic<TResolutionAsynchrone::TPosteur> Posteur{&PosteAppel};
std::atomic<uint32_t> ThreadsMax{TResolutionAsynchrone::ThreadsMaxDefaut};
std::atomic<uint32_t> DelaiThreadsBloques{TResolutionAsynchrone::DelaiThreadsBloquesDefautMs};
// Learnt at the first refusal: this system has no asynchronous lookup (before Windows 8).
std::atomic<bool> SansRechercheSysteme{false};
std::atomic<TResolutionAsynchrone::TRechercheSysteme> RechercheSysteme{&LanceRechercheSysteme};

class TThreadCorps final : public TThreadTravail
{
  public:
    explicit TThreadCorps(std::function<void()> corps) noexcept : Corps(std::move(corps)) {}
    [[nodiscard]] uint32_t Demarre() noexcept { return Lance(TResolutionAsynchrone::PileThread); }

  private:
    void Execute() noexcept override
    {
        try {
            Corps();
        } catch (...) {
        }
    }
    std::function<void()> Corps;
};

uint32_t LanceurReel(std::function<void()> corps) noexcept
{
    auto *thread = new (std::nothrow) TThreadCorps(std::move(corps));
    if (thread == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    const uint32_t erreur = thread->Demarre();
    if (erreur != 0)
        delete thread;
    return erreur;
}
std::atomic<TResolutionAsynchrone::TLanceur> Lanceur{&LanceurReel};

void OublieNom(TOrdonnanceur &o, const TEntree &entree)
{
    const auto it = o.ParNom.find(MinusculesAscii(entree->Nom));
    if (it != o.ParNom.end() && it->second == entree)
        o.ParNom.erase(it);
}

bool AttendEncore(const TNomEnResolution &entree)
{
    return std::any_of(entree.Attentes.begin(), entree.Attentes.end(), [](const std::weak_ptr<TAttente> &lien) {
        const std::shared_ptr<TAttente> a = lien.lock();
        return a && a->SurResolu;
    });
}

// Hands the outcome to every request still waiting for that name, on the requester's thread.
void Livre(const TEntree &entree, uint32_t code, const std::string &adresse)
{
    const std::vector<std::weak_ptr<TAttente>> attentes = std::move(entree->Attentes);
    entree->Attentes.clear();
    for (const std::weak_ptr<TAttente> &lien : attentes) {
        const std::shared_ptr<TAttente> a = lien.lock();
        if (!a || !a->SurResolu)
            continue;
        TResolutionAsynchrone::TSurResolu surResolu = std::move(a->SurResolu);
        a->SurResolu = nullptr;
        a->Debut.reset();
        surResolu(code, adresse);
    }
}

// On the requester's thread, once: the name is forgotten, its place freed, and its outcome handed over.
void LivreArrivee(const TEntree &entree)
{
    if (entree->Livre)
        return;
    entree->Livre = true;
    TOrdonnanceur &o = Ordonnanceur();
    OublieNom(o, entree);
    std::erase(o.Actifs, entree);
    // Copied: a request handed the outcome may start another resolution of the same entry's name meanwhile.
    const uint32_t code = entree->Code;
    const std::string adresse = entree->Adresse;
    Livre(entree, code, adresse);
}

// From whoever resolved the name, on any thread: the outcome is kept in the entry, where the requester's steps find
// it even before the call that brings it is handled (a flooded queue), or if that call was refused.
void Termine(const TEntree &entree, uint32_t code, std::string adresse) noexcept
{
    entree->Code = code;
    entree->Adresse = std::move(adresse);
    entree->Fini.store(true, std::memory_order_release);
    try {
        std::function<void()> appel = [entree]() {
            LivreArrivee(entree);
            TResolutionAsynchrone::Relance();
        };
        (void)Posteur.load()(entree->Recepteur, std::move(appel));
    } catch (const std::exception &) {
        // The requester's next step takes the outcome from the entry.
    }
}

// Resolves the name on a thread of ours, with the blocking resolver (which a test may have replaced).
uint32_t DemarreThread(const TEntree &entree)
{
    try {
        auto corps = [entree]() {
            std::string adresse;
            const uint32_t code = ResoutNom(entree->Nom, adresse);
            Termine(entree, code, std::move(adresse));
        };
        return Lanceur.load()(std::move(corps));
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Starts the name's lookup: the system's own asynchronous one when the system's resolver is the one in use and this
// system has it; otherwise a thread of ours. 0 or why it could not start.
uint32_t DemarreRecherche(const TEntree &entree)
{
    if (ResolveurDuSysteme() && !SansRechercheSysteme.load()) {
        uint32_t erreur = 0;
        try {
            erreur = RechercheSysteme.load()(entree->Nom, [entree](uint32_t code, const std::string &adresse) {
                if (code == 0)
                    MemoriseResolution(entree->Nom, adresse);
                Termine(entree, code, adresse);
            });
        } catch (const std::exception &) {
            erreur = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (erreur != SansRechercheAsynchrone) {
            entree->SurThread = false;
            return erreur;
        }
        SansRechercheSysteme = true;
    }
    entree->SurThread = true;
    return DemarreThread(entree);
}

uint32_t ThreadsEnCours(const TOrdonnanceur &o)
{
    return static_cast<uint32_t>(
        std::count_if(o.Actifs.begin(), o.Actifs.end(), [](const TEntree &e) { return e->SurThread; }));
}

// Every place taken: when each thread of ours has held its name for longer than the watch gives a name, the name
// service is not answering, and the requests waiting for a place are timed from now on.
void ChronometreSiBloques(const TOrdonnanceur &o)
{
    const uint32_t maintenant = ::GetTickCount();
    const uint32_t delai = DelaiThreadsBloques.load();
    for (const TEntree &e : o.Actifs)
        if (e->SurThread && maintenant - e->DebutRecherche <= delai)
            return;
    for (const TEntree &e : o.EnFile)
        for (const std::weak_ptr<TAttente> &lien : e->Attentes)
            if (const std::shared_ptr<TAttente> a = lien.lock(); a && a->SurResolu && !a->Debut)
                a->Debut = maintenant;
}
} // namespace

void TResolutionAsynchrone::RemplacePosteur(TPosteur posteur) noexcept
{
    Posteur = posteur ? posteur : &PosteAppel;
}

void TResolutionAsynchrone::RemplaceLanceur(TLanceur lanceur) noexcept
{
    Lanceur = lanceur ? lanceur : &LanceurReel;
}

void TResolutionAsynchrone::RemplaceRechercheSysteme(TRechercheSysteme recherche) noexcept
{
    RechercheSysteme = recherche ? recherche : &LanceRechercheSysteme;
    // A system that refused once is asked again with the lookup put back.
    SansRechercheSysteme = false;
}

void TResolutionAsynchrone::DefinitThreadsMax(uint32_t nombre) noexcept
{
    ThreadsMax = nombre != 0 ? nombre : ThreadsMaxDefaut;
}

void TResolutionAsynchrone::DefinitDelaiThreadsBloques(uint32_t delaiMs) noexcept
{
    DelaiThreadsBloques = delaiMs != 0 ? delaiMs : DelaiThreadsBloquesDefautMs;
}

uint32_t TResolutionAsynchrone::ThreadsVivants() noexcept
{
    try {
        const TOrdonnanceur &o = Ordonnanceur();
        return static_cast<uint32_t>(std::count_if(o.Actifs.begin(), o.Actifs.end(), [](const TEntree &e) {
            return e->SurThread && !e->Fini.load(std::memory_order_acquire);
        }));
    } catch (const std::exception &) {
        return 0; // short of memory for this thread's resolutions: it has none
    }
}

void TResolutionAsynchrone::Relance() noexcept
{
    try {
        TOrdonnanceur &o = Ordonnanceur();
        // A lookup that ended has freed its place; its outcome, when its call has not been handled yet (or was
        // refused by the queue), is handed over now.
        std::vector<TEntree> finis;
        std::copy_if(o.Actifs.begin(), o.Actifs.end(), std::back_inserter(finis),
                     [](const TEntree &e) { return e->Fini.load(std::memory_order_acquire); });
        for (const TEntree &e : finis)
            LivreArrivee(e);

        while (!o.EnFile.empty()) {
            const TEntree entree = o.EnFile.front();
            if (!AttendEncore(*entree)) {
                // Every request for it was forgotten while it waited.
                o.EnFile.pop_front();
                OublieNom(o, entree);
                continue;
            }
            // The system's lookups need no thread of ours: only threads of ours are counted against the cap.
            const bool systeme = ResolveurDuSysteme() && !SansRechercheSysteme.load();
            if (!systeme && ThreadsEnCours(o) >= ThreadsMax.load()) {
                ChronometreSiBloques(o);
                break;
            }
            o.Actifs.push_back(entree); // before the start: the lookup may end at once
            entree->DebutRecherche = ::GetTickCount();
            const uint32_t erreur = DemarreRecherche(entree);
            if (erreur == 0) {
                o.EnFile.pop_front();
                entree->Lance = true;
                // Its requests' deadlines start now, not when their names were queued (nor when every thread was
                // found held: this name now has a thread of its own).
                for (const std::weak_ptr<TAttente> &lien : entree->Attentes)
                    if (const std::shared_ptr<TAttente> a = lien.lock())
                        a->Debut = entree->DebutRecherche;
                continue;
            }
            o.Actifs.pop_back();
            if (entree->SurThread && ThreadsEnCours(o) > 0)
                break; // a thread that ends starts it
            // The lookup cannot be started at all: its requests end with the reason, and the name is never resolved on
            // this thread, which would hold the window for as long as the name service takes.
            o.EnFile.pop_front();
            OublieNom(o, entree);
            Livre(entree, erreur, std::string());
        }
    } catch (const std::exception &) {
        // Out of memory: the names wait for the next step.
    }
}

TResolutionAsynchrone::~TResolutionAsynchrone()
{
    Abandonne();
}

bool TResolutionAsynchrone::EnCours() const noexcept
{
    return Attente && Attente->SurResolu;
}

std::optional<uint32_t> TResolutionAsynchrone::Debut() const noexcept
{
    if (!EnCours())
        return std::nullopt;
    return Attente->Debut;
}

bool TResolutionAsynchrone::ResultatArrive() const noexcept
{
    if (!EnCours())
        return false;
    const std::shared_ptr<TNomEnResolution> entree = Attente->Entree.lock();
    return entree && entree->Fini.load(std::memory_order_acquire) && !entree->Livre;
}

bool TResolutionAsynchrone::PrendResultat()
{
    if (!ResultatArrive())
        return false;
    const std::shared_ptr<TNomEnResolution> entree = Attente->Entree.lock();
    LivreArrivee(entree);
    Relance();
    return true;
}

void TResolutionAsynchrone::Abandonne() noexcept
{
    if (Attente)
        Attente->SurResolu = nullptr;
    Attente.reset();
}

void TResolutionAsynchrone::Lance(const std::string &nom, TSurResolu surResolu)
{
    Abandonne();
    std::string adresse;
    if (nom.empty()) {
        surResolu(ResoutNom(nom, adresse), adresse); // 87 at once: the name service is not asked
        return;
    }
    if (AdresseEnCache(nom, adresse)) {
        surResolu(0, adresse);
        return;
    }
    const HWND recepteur = RecepteurAppelsDuThread();
    if (!recepteur) {
        surResolu(ERROR_INVALID_WINDOW_HANDLE, std::string());
        return;
    }
    auto attente = std::make_shared<TAttente>();
    attente->SurResolu = std::move(surResolu);
    TOrdonnanceur &o = Ordonnanceur();
    const std::string cle = MinusculesAscii(nom);
    TEntree entree;
    if (const auto it = o.ParNom.find(cle); it != o.ParNom.end() && !it->second->Fini.load(std::memory_order_acquire))
        entree = it->second;
    if (entree) {
        // Already on its way, perhaps for a request that has given up on it: this one waits for the same outcome,
        // with a deadline of its own from now when the name service already has the name.
        std::erase_if(entree->Attentes, [](const std::weak_ptr<TAttente> &lien) { return lien.expired(); });
        entree->Attentes.push_back(attente);
        if (entree->Lance)
            attente->Debut = ::GetTickCount();
    } else {
        entree = std::make_shared<TNomEnResolution>();
        entree->Nom = nom;
        entree->Recepteur = recepteur;
        entree->Attentes.push_back(attente);
        // Queued first, then known by its name: a name known with no place in the queue would be joined by every
        // later request and never be resolved.
        o.EnFile.push_back(entree);
        try {
            o.ParNom[cle] = entree;
        } catch (...) {
            o.EnFile.pop_back();
            throw;
        }
    }
    attente->Entree = entree;
    Attente = std::move(attente);
    Relance();
}
