/*
 * Changes a server's maintenance entry on a thread of its own, then hands the outcome to a window.
 * LanceEcritureMaintenance fills in the server and minutes of a TResultatMaintenance; the thread
 * adds the end time and the code, so one object is both request and answer. The thread object owns
 * it until a posted message carries it to the window.
 */
#include "watch/EcritureMaintenance.h"

#include "env/FichierMaintenance.h"
#include "platform/ThreadTravail.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>

namespace {
// As long as MaintenanceServeur.exe waits for another tool or a reader.
constexpr uint32_t DelaiEcritureMs = 10000;

class TEcritureMaintenance : public TThreadTravail
{
  public:
    TEcritureMaintenance(std::string chemin, std::unique_ptr<TResultatMaintenance> resultat, HWND fenetre,
                         UINT message) noexcept
        : Chemin(std::move(chemin)), Resultat(std::move(resultat)), Fenetre(fenetre), Message(message)
    {
    }
    [[nodiscard]] uint32_t Demarre() noexcept { return Lance(); }

  private:
    void Execute() noexcept override
    {
        // Stays empty when Minutes is 0, which is how the end of a maintenance is passed on.
        std::optional<int64_t> fin;
        if (Resultat->Minutes != 0) {
            // Widened before the product, which would wrap in 32 bits past 71,582,788 minutes; 30
            // minutes give now plus 1800 seconds.
            fin = MaintenantUtc() + static_cast<int64_t>(Resultat->Minutes) * 60;
            Resultat->FinUtc = *fin;
        }
        Resultat->Code = ModifieFichierMaintenance(Chemin, Resultat->Serveur, fin, DelaiEcritureMs);
        // The window takes the result; once it is gone nobody will, and it is freed here.
        if (::PostMessageA(Fenetre, Message, 0, reinterpret_cast<LPARAM>(Resultat.get())))
            (void)Resultat.release();
    }

    const std::string Chemin;
    std::unique_ptr<TResultatMaintenance> Resultat;
    const HWND Fenetre;
    const UINT Message;
};
} // namespace

uint32_t LanceEcritureMaintenance(const std::string &chemin, const std::string &serveur, uint32_t minutes,
                                  HWND fenetre, UINT message) noexcept
{
    try {
        auto resultat = std::make_unique<TResultatMaintenance>();
        resultat->Serveur = serveur;
        resultat->Minutes = minutes;
        auto *thread = new TEcritureMaintenance(chemin, std::move(resultat), fenetre, message);
        // Deleted here only when the start failed; after a successful one Execute may already be
        // running, so the object is left alone.
        if (const uint32_t code = thread->Demarre()) {
            delete thread;
            return code;
        }
        return 0;
    } catch (const std::exception &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
