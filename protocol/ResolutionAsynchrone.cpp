#include "protocol/ResolutionAsynchrone.h"

#include "common/ComparaisonAscii.h"
#include "platform/AppelsDifferes.h"
#include "platform/ThreadTravail.h"
#include "protocol/GetIP.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// One request's side of a pending resolution, only ever touched on the requester's thread.
struct TResolutionAsynchrone::TAttente
{
    TSurResolu SurResolu;
    std::optional<uint32_t> Debut;
};

namespace {
using TAttente = TResolutionAsynchrone::TAttente;

// One name being resolved, or waiting for a thread to be resolved on. Its resolving thread reads Nom and Recepteur,
// which do not change, and sets Fini as it ends; everything else belongs to the requester's thread.
struct TNomEnResolution
{
    std::string Nom;
    HWND Recepteur = nullptr;
    std::atomic<bool> Fini{false};
    bool Lance = false; // its thread started
    std::vector<std::weak_ptr<TAttente>> Attentes;
};
using TEntree = std::shared_ptr<TNomEnResolution>;

// The resolutions of one requesting thread: by name (ASCII case aside), the names waiting for a thread in the order
// they came, the names whose thread runs.
struct TOrdonnanceur
{
    std::unordered_map<std::string, TEntree> ParNom;
    std::deque<TEntree> EnFile;
    std::vector<TEntree> Actifs;
};

TOrdonnanceur &Ordonnanceur()
{
    thread_local TOrdonnanceur ordonnanceur;
    return ordonnanceur;
}

std::atomic<TResolutionAsynchrone::TPosteur> Posteur{&PosteAppel};
std::atomic<uint32_t> ThreadsMax{TResolutionAsynchrone::ThreadsMaxDefaut};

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

// Runs on the requester's thread when a resolving thread's outcome arrives.
void Arrivee(const TEntree &entree, uint32_t code, const std::string &adresse)
{
    TOrdonnanceur &o = Ordonnanceur();
    OublieNom(o, entree);
    std::erase(o.Actifs, entree);
    Livre(entree, code, adresse);
    TResolutionAsynchrone::Relance();
}

// Starts the resolving thread of a name: 0 or why it could not start.
uint32_t DemarreThread(const TEntree &entree)
{
    try {
        auto corps = [entree]() {
            std::string adresse;
            const uint32_t code = ResoutNom(entree->Nom, adresse);
            try {
                // The outcome travels in the call itself, so the requester reads nothing this thread wrote elsewhere.
                std::function<void()> appel = [entree, code, adresse = std::move(adresse)]() {
                    Arrivee(entree, code, adresse);
                };
                (void)Posteur.load()(entree->Recepteur, std::move(appel));
            } catch (const std::exception &) {
                // Not even the call could be made: the requester's deadline ends its wait.
            }
            entree->Fini.store(true, std::memory_order_release);
        };
        return Lanceur.load()(std::move(corps));
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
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

void TResolutionAsynchrone::DefinitThreadsMax(uint32_t nombre) noexcept
{
    ThreadsMax = nombre != 0 ? nombre : ThreadsMaxDefaut;
}

uint32_t TResolutionAsynchrone::ThreadsVivants() noexcept
{
    const TOrdonnanceur &o = Ordonnanceur();
    return static_cast<uint32_t>(std::count_if(o.Actifs.begin(), o.Actifs.end(), [](const TEntree &e) {
        return !e->Fini.load(std::memory_order_acquire);
    }));
}

void TResolutionAsynchrone::Relance() noexcept
{
    try {
        TOrdonnanceur &o = Ordonnanceur();
        // A thread that ended has freed its place. If its outcome has not come, it may be lost: the name is resolved
        // afresh when asked again, and the requests already waiting keep their own deadlines.
        for (const TEntree &e : o.Actifs)
            if (e->Fini.load(std::memory_order_acquire))
                OublieNom(o, e);
        std::erase_if(o.Actifs, [](const TEntree &e) { return e->Fini.load(std::memory_order_acquire); });

        while (o.Actifs.size() < ThreadsMax.load() && !o.EnFile.empty()) {
            const TEntree entree = o.EnFile.front();
            if (!AttendEncore(*entree)) {
                // Every request for it was forgotten while it waited.
                o.EnFile.pop_front();
                OublieNom(o, entree);
                continue;
            }
            o.Actifs.push_back(entree); // before the start: the thread may end at once
            const uint32_t erreur = DemarreThread(entree);
            if (erreur == 0) {
                o.EnFile.pop_front();
                entree->Lance = true;
                // Its requests' deadlines start now, not when their names were queued.
                const uint32_t maintenant = ::GetTickCount();
                for (const std::weak_ptr<TAttente> &lien : entree->Attentes)
                    if (const std::shared_ptr<TAttente> a = lien.lock(); a && !a->Debut)
                        a->Debut = maintenant;
                continue;
            }
            o.Actifs.pop_back();
            if (!o.Actifs.empty())
                break; // a thread that ends starts it
            // Not a single resolving thread can be had: its requests end with the reason, and the name is never
            // resolved on this thread, which would hold the window for as long as the name service takes.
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
        if (entree->Lance)
            attente->Debut = ::GetTickCount();
        entree->Attentes.push_back(attente);
    } else {
        entree = std::make_shared<TNomEnResolution>();
        entree->Nom = nom;
        entree->Recepteur = recepteur;
        entree->Attentes.push_back(attente);
        o.ParNom[cle] = entree;
        o.EnFile.push_back(entree);
    }
    Attente = std::move(attente);
    Relance();
}
