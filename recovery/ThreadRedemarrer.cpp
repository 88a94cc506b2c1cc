#include "recovery/ThreadRedemarrer.h"

#include "env/RecherchesSysteme.h"
#include "recovery/RedemarreService.h"

#include <windows.h>

#include <new>

namespace {
std::atomic<int32_t> Vivants{0};
std::atomic<TThreadRedemarrer::TProcedure> ProcedureRemplacee{nullptr};

// Once the result is stored, how often the termination request is looked at.
constexpr DWORD PauseFinMs = 10;
} // namespace

TThreadRedemarrer::TThreadRedemarrer(std::optional<std::string> nomMachine) noexcept : NomMachine(std::move(nomMachine))
{
    Vivants.fetch_add(1, std::memory_order_relaxed);
}

TThreadRedemarrer::~TThreadRedemarrer()
{
    Vivants.fetch_sub(1, std::memory_order_relaxed);
}

void TThreadRedemarrer::RemplaceProcedure(TProcedure procedure) noexcept
{
    ProcedureRemplacee.store(procedure, std::memory_order_release);
}

int32_t TThreadRedemarrer::NombreVivants() noexcept
{
    return Vivants.load(std::memory_order_relaxed);
}

TThreadRedemarrer *TThreadRedemarrer::Demarre(std::optional<std::string> nomMachine) noexcept
{
    TThreadRedemarrer *thread = new (std::nothrow) TThreadRedemarrer(std::move(nomMachine));
    if (thread == nullptr)
        return nullptr;
    if (thread->Lance() != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void TThreadRedemarrer::Execute() noexcept
{
    uint32_t resultat = 0;
    if (const TProcedure remplacee = ProcedureRemplacee.load(std::memory_order_acquire))
        resultat = remplacee(NomMachine);
    else if (NomMachine)
        resultat = RedemarreServiceDistant(Redemarrage::NomService, Redemarrage::AttenteDistantMs, NomMachine->c_str());
    else {
        try {
            const std::string chemin = DossierSysteme() + "\\" + Redemarrage::NomExe;
            resultat = RedemarreServiceLocal(chemin, Redemarrage::NomExe, Redemarrage::NomService);
        } catch (...) {
            resultat = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    ResultatCode = static_cast<int32_t>(resultat);
    // Publishes the result: whoever sees Occupe false sees it too.
    OccupeDrapeau.store(false, std::memory_order_release);

    while (!Terminaison())
        ::Sleep(PauseFinMs);
}
