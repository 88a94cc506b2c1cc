#include "protocol/ResolutionAsynchrone.h"

#include "platform/AppelsDifferes.h"
#include "platform/ThreadTravail.h"
#include "protocol/GetIP.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <utility>

// The requester's side of a pending resolution, only ever touched on the requester's thread: the resolving thread
// holds a weak link to it and never follows it itself; the posted call does, on the requester's thread.
struct TResolutionAsynchrone::TAttente
{
    TSurResolu SurResolu;
};

namespace {
std::atomic<TResolutionAsynchrone::TPosteur> Posteur{&PosteAppel};

class TThreadResolution final : public TThreadTravail
{
  public:
    TThreadResolution(std::string nom, HWND recepteur, std::function<void(uint32_t, std::string)> livre) noexcept
        : Nom(std::move(nom)), Recepteur(recepteur), Livre(std::move(livre))
    {
    }
    [[nodiscard]] uint32_t Demarre() noexcept { return Lance(TResolutionAsynchrone::PileThread); }

  private:
    void Execute() noexcept override
    {
        std::string adresse;
        const uint32_t code = ResoutNom(Nom, adresse);
        try {
            // The outcome travels in the call itself, so the requester reads nothing this thread wrote elsewhere.
            std::function<void()> appel = [livre = Livre, code, adresse = std::move(adresse)]() {
                livre(code, adresse);
            };
            (void)Posteur.load()(Recepteur, std::move(appel));
        } catch (const std::exception &) {
            // Not even the call could be made: the requester's deadline ends its wait.
        }
    }

    const std::string Nom;
    const HWND Recepteur;
    const std::function<void(uint32_t, std::string)> Livre;
};
} // namespace

void TResolutionAsynchrone::RemplacePosteur(TPosteur posteur) noexcept
{
    Posteur = posteur ? posteur : &PosteAppel;
}

TResolutionAsynchrone::~TResolutionAsynchrone()
{
    Abandonne();
}

bool TResolutionAsynchrone::EnCours() const noexcept
{
    return Attente && Attente->SurResolu;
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
        surResolu(ResoutNom(nom, adresse), adresse);
        return;
    }
    if (AdresseEnCache(nom, adresse)) {
        surResolu(0, adresse);
        return;
    }
    const HWND recepteur = RecepteurAppelsDuThread();
    auto attente = std::make_shared<TAttente>();
    attente->SurResolu = std::move(surResolu);
    if (recepteur) {
        // Runs on this thread: delivers the outcome unless the requester has forgotten the resolution since.
        std::weak_ptr<TAttente> lien = attente;
        auto livre = [lien](uint32_t code, std::string adresseResolue) {
            const std::shared_ptr<TAttente> a = lien.lock();
            if (!a || !a->SurResolu)
                return;
            TSurResolu surResolu = std::move(a->SurResolu);
            a->SurResolu = nullptr;
            surResolu(code, adresseResolue);
        };
        auto *thread = new (std::nothrow) TThreadResolution(nom, recepteur, livre);
        if (thread != nullptr && thread->Demarre() == 0) {
            Attente = std::move(attente);
            return;
        }
        delete thread;
    }
    // No thread to be had: resolved here, which holds this thread as the one-after-the-other request does.
    const uint32_t code = ResoutNom(nom, adresse);
    TSurResolu appel = std::move(attente->SurResolu);
    appel(code, adresse);
}
