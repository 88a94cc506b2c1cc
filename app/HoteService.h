#pragma once
// The watch as a Windows service: the console's executable started by the Service Control Manager with /service runs
// the same watch with no desktop (no window shown, no icon, no taskbar), its files in the service's folder, its
// restart switch kept there across its restarts. It reports RUNNING before it reads the server list (Wine ends a
// service that has not started within 10 s), and a stop, a pre-shutdown or a shutdown ends the watch as a session's
// end does: the end line once, the open episodes into the history once, the selection saved, the end event.
#include "common/Possede.h"
#include "platform/UiFenetre.h"
#include "watch/DiffusionSurveillance.h"
#include "watch/ObservateurSurveillance.h"
#include "watch/Surveillance.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The switch that tells the console's executable that the Service Control Manager started it.
inline constexpr char SwitchService[] = "/service";

// Runs the service dispatcher for the watch's service with these arguments (the binary path's, after the program's
// name); the process's exit code. Started by hand, it says in one line that only the Service Control Manager starts
// it, and returns 1.
[[nodiscard]] int ExecuteServiceSurveillance(std::vector<std::string> arguments);

class THoteService : public TUiFenetre, private TObservateurSurveillance
{
  public:
    // A stop has been asked (posted to the host's message-only window by the control handler's thread).
    static constexpr UINT MessageArret = WM_USER + 10;
    static constexpr const char *NomClasse = "THoteService";
    // How long the Service Control Manager is told a stop may take; the watch is done well before.
    static constexpr DWORD AttenteArretMs = 20000;
    // How often a pending stop tells the Service Control Manager it is still under way.
    static constexpr DWORD PeriodePointsControleMs = 1000;

    // How the host's status reaches the Service Control Manager (test seam: SetServiceStatus unless given).
    using TRapporte = void (*)(void *contexte, const SERVICE_STATUS &etat);

    // arguments: the binary path's, /service left out; dossier: the service's folder (log, selection, history);
    // compte: the account the service runs under, as its configuration names it; nomTuyau: the pipe its consoles
    // open (\\.\pipe\...), none when empty.
    THoteService(std::vector<std::string> arguments, std::string dossier, std::string compte,
                 std::string nomTuyau = {});
    ~THoteService() override;

    // Runs the service on the calling thread until it is stopped: RUNNING reported first, then the watch started and
    // its messages dispatched. The service's exit code: 0, or why the watch could not start.
    [[nodiscard]] uint32_t Execute(TRapporte rapporte, void *contexte);
    // From any thread: a stop, a pre-shutdown or a shutdown. The first one counts.
    void DemandeArret() noexcept;
    // The watch, once Execute runs it (tests).
    [[nodiscard]] TSurveillance *Surveille() const noexcept { return Surveillance.get(); }
    // What serves the consoles, once its pipe is open (tests).
    [[nodiscard]] TDiffusionSurveillance *Diffusion() const noexcept { return TuyauOuvert ? Consoles.get() : nullptr; }

    // The file in the service's folder that keeps the restart switch across the service's restarts.
    static constexpr const char *NomFichierRedemarrage = "VavovirudEzedivu-redemarrage.txt";

  protected:
    LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void LigneVolet(const std::string &ligne) override;
    void LignesJournal(const std::vector<std::string> &lignes) override;
    void LignesCreees() override {}
    void LigneModifiee(int ligne, uint32_t changements) override;
    void FrisesModifiees() override;
    void Affiche() override;
    void RedemarrageModifie(bool actif) override;
    void FinCycle(const TFinCycle &fin) override;
    // The consoles' pipe, once the watch has its rows; a name held by another makes one line, and the watch goes on:
    // it is tried again at every cycle's end, and its opening then has a line too.
    void OuvreTuyau();
    void ArretPret() override;

    // The status told to the Service Control Manager; serialised, as the control handler's thread and the
    // checkpoints' thread report too.
    void Rapporte(DWORD etat, DWORD codeSortie = 0, DWORD attente = 0);
    // The stop asked: the watch's closing steps, then the loop ends once no cycle waits any more.
    void Arrete();
    static DWORD WINAPI PointsControle(void *hote);

    const std::vector<std::string> Arguments;
    const std::string Dossier;
    const std::string Compte;
    const std::string NomTuyau;
    std::unique_ptr<TSurveillance> Surveillance;
    // Goes before the watch it reads.
    std::unique_ptr<TDiffusionSurveillance> Consoles;
    bool TuyauOuvert = false;
    bool EchecTuyauDit = false;
    TRapporte RapporteEtat = nullptr;
    void *ContexteRapport = nullptr;
    std::mutex VerrouEtat;
    SERVICE_STATUS Etat{};
    std::atomic<bool> ArretDemande{false};
    std::atomic<HWND> FenetreHote{nullptr};
    // The restart switch's changes are kept only once the watch has started with the one kept before.
    bool GardeRedemarrage = false;
    bool RedemarrageEnAttente = false;
    void EcritRedemarrage(bool actif);
    // While a stop is pending, a thread reports its checkpoints.
    THandle FinPointsControle;
    THandle FilPointsControle;
};
