#pragma once
// The watch: the server list's rows and their monitors, both watch cycles, the restart decisions and the restarts,
// maintenance and the restart limit, the journal's batches to the pane, the log file, the event log and the outage
// history, the strips' data and the selection. It shows nothing: it tells its host what changes
// (TObservateurSurveillance) and takes the user's actions as calls. Its timers, the socket events and the resolver's
// calls reach it through a message-only window of its own, on the thread that created it, whose waits dispatch that
// thread's messages: the host's window, on the same thread, stays served while the watch waits for a server.
// The console runs it on its window's thread rather than on one of its own: its waits already serve the window every
// few tens of milliseconds (a flood, ten thousand results at once, a name service outage included), and a user's
// click is then taken before the very next result is recorded, as the cycle's decisions require (a row unticked
// during its query is recorded as unticked), with no report or action to carry across threads. The service runs it
// on the service's thread the same way.
#include "env/GenreEvenement.h"
#include "platform/UiFenetre.h"
#include "platform/UiMinuterie.h"
#include "watch/ArgumentsConsole.h"
#include "watch/AvisCycle.h"
#include "watch/EcritureMaintenance.h"
#include "watch/Frise.h"
#include "watch/JournalSurveillance.h"
#include "watch/LigneSurveillance.h"
#include "watch/MaintenanceConsole.h"
#include "watch/ObservateurSurveillance.h"
#include "watch/PanneGenerale.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TLectureHistorique;

class TSurveillance : public TUiFenetre, public TRepereLignes
{
  public:
    // The start message the watch posts itself at the end of a successful start-up.
    static constexpr UINT MessageDebutSurveillance = WM_USER + 1;
    // A change of the maintenance file asked for a row has been made, or has failed.
    static constexpr UINT MessageMaintenanceEcrite = WM_USER + 2;
    // The outage history's episodes for the timeline strips, read at start-up away from this thread.
    static constexpr UINT MessageHistoriqueFrise = WM_USER + 3;
    static constexpr const char *NomClasse = "TSurveillance";

    explicit TSurveillance(TObservateurSurveillance &observateur);
    ~TSurveillance() override;

    // The message-only window; 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree();

    // Start-up, in two steps so that the host may prepare its own display in between. Prepare reads the switches and
    // tells the pane which ones it left aside.
    void Prepare(const std::vector<std::string> &arguments);
    [[nodiscard]] const TArgumentsConsole &Parametres() const noexcept { return Arguments; }
    // Finds and reads the server list, places the log, selection and history files in `dossierFichiers` (empty:
    // unknown, nothing is remembered), makes the rows, turns the restart switch on and posts the start message.
    // `ligneHote`: said in the journal right after the start line and with it in the event log (the service names
    // itself and its account); empty for the console.
    void Demarre(const std::string &dossierFichiers, std::string ligneHote = {});
    // False after a failed start-up: nothing is monitored.
    [[nodiscard]] bool Demarree() const noexcept { return DemarrageReussi; }

    // Journals the line: it reaches the journal pane and then the log file with the lines journaled with it. Outside
    // a watch cycle at once; in the one-after-the-other cycle at the end of each step of the row's turn, before
    // anything that may hold this thread; in the cycle that asks several servers at once, in batches, at most
    // TJournalSurveillance::PeriodeMaxMs after the previous hand-over, and at the cycle's end.
    void Journalise(const std::string &ligne);
    // The same, and the line goes to the Windows event log as an event of its kind.
    void Journalise(const std::string &ligne, TGenreEvenement genre);

    // The watch cycle, run by TimerDog every PeriodeCycleMs.
    void TimerDogTimer();
    void DebutSurveillance();
    // Before the close: the selection saved; true, the close goes on.
    [[nodiscard]] bool FormCloseQuery();
    // The end line, journaled and sent to the event log.
    void FormClose();

    // The user's actions.
    void CocheLigne(int ligne, bool coche);
    void ToutCocher();
    void RienCocher();
    void DefinitRedemarrage(bool actif);
    // Puts the row's server under maintenance for that many minutes, or ends its maintenance (0), in the file,
    // away from this thread; the outcome is journaled when it comes back. Only with /maintenance.
    void DemandeMaintenance(int ligne, uint32_t minutes);
    [[nodiscard]] bool AvecMaintenance() const noexcept { return Maintenance.has_value(); }

    // The rows, in the server list's order.
    [[nodiscard]] int NombreLignes() const noexcept { return static_cast<int>(Lignes.size()); }
    [[nodiscard]] const TLigneSurveillance &Ligne(int ligne) const { return Lignes[static_cast<size_t>(ligne)]; }
    // A row's text: its caption (column 0) or one of its five columns; empty for another column.
    [[nodiscard]] const std::string &Texte(int ligne, int colonne) const;
    // The row's monitor, or nullptr.
    [[nodiscard]] TSurveilleUnServeur *Surveillant(int ligne) const noexcept;

    // Selection of the monitored servers.
    // Per server of the list, in its order: checked at start-up or not, as the saved selection says.
    [[nodiscard]] std::vector<bool> SelectionRestauree() const;
    void CocheServeur(const std::string &nom);
    [[nodiscard]] std::vector<std::string> LibellesLignes() const;
    // Checks the first row whose caption (among those given, in row order) matches the name.
    void CocheServeurParmi(const std::vector<std::string> &libelles, const std::string &nom);
    // 0, or why the file could not be written (the previous one then stays whole).
    uint32_t SauveSelection();

    // The strips' grain (with /frise); each row's strip is kept by its monitor.
    [[nodiscard]] const std::optional<TEchelleFrise> &EchelleFrise() const noexcept { return Frise; }

    // How a close went: refused (nothing happens), already asked, done (the host may go now), or waiting for the
    // cycle to unwind (ArretPret follows).
    enum class TFermeture
    {
        Refusee,
        DejaDemandee,
        Faite,
        ApresCycle,
    };
    // The closing steps (selection saved, the journal's waiting lines, the open episodes into the history, the end
    // line, the event log), once whether the host closes or the session ends first; then the stop: a cycle waiting
    // for a server is asked to end (a quit request), and the rows are recorded no further.
    [[nodiscard]] TFermeture Ferme();
    // The session ends: the same, a refusal ignored; the process may be ended as soon as this returns. True when the
    // host may go now (no cycle waits further down the stack).
    [[nodiscard]] bool FinDeSession();
    // A stop is asked or done: nothing more is recorded, journaled or started.
    [[nodiscard]] bool ArretDemande() const noexcept { return FermetureDemandee; }
    [[nodiscard]] bool EnCycle() const noexcept;
    // Once the host goes: the timers stop, the journal's last lines are handed over, the rows and their monitors
    // (and connections) are freed, and the message-only window goes, so that nothing posted to it later is taken.
    void Libere();

    // The watch cycle's period (test seam: 10000 ms unless replaced before the watch is created).
    static UINT PeriodeCycleMs;

    TUiMinuterie TimerDog;

    // Server names of the server list file, in file order; exists from Demarre to Libere.
    std::unique_ptr<std::vector<std::string>> ListeServeurs;
    // Full path of the selection file; empty when the folder is unknown.
    std::string FichierSelection;
    // The monotonic clock at the end of a successful start-up: the monitoring duration is measured from it, and never
    // starts again from 0, however many months the watch lasts.
    uint64_t TickDebut = 0;

    // One server's turn in a watch cycle, from its start to the recording of its query's result.
    struct TTourLigne
    {
        int Ligne = 0;
        TSurveilleUnServeur *Surveillant = nullptr;
        std::string Nom;
    };

    // How many checked servers are asked at the same time (from the command line; 1 asks them in turn).
    uint32_t Simultanes = 1;
    // A server that does not answer in time (1460) is restarted too (from the command line).
    bool RedemarrerSiMuet = false;
    // With /panne-generale: the restarts a cycle decides start at its end, unless the rule holds them.
    std::optional<TPanneGenerale> Panne;
    // With /maintenance: the servers listed in the maintenance file are neither asked nor restarted.
    std::optional<TMaintenanceConsole> Maintenance;

    // Control ids of the watch's timers.
    enum EIdMinuterie : UINT_PTR
    {
        IdTimerDog = 109,
        IdTimerJournal = 110,
    };

  protected:
    LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // A row's state as it is shown, set and told to the host.
    void DefinitImage(int ligne, int image);
    void DefinitTexte(int ligne, int colonne, const std::string &texte);
    void DefinitCoche(int ligne, bool coche);

    bool EtapesFermeture();
    // After the closing steps: a cycle waiting further down the stack is asked to end; true when none is.
    bool Arrete();
    // The episodes still open are queued for the outage history, with no end and their length so far.
    void AjouteEpisodesOuverts();
    // The episode that a success has just ended is queued for the outage history, written at the next hand-over.
    void AjouteEpisodeTermine(const TTourLigne &tour);
    // Runs a cycle and then, when a stop was asked during it, tells the host that nothing waits any more.
    void LanceCycle();
    // One server's turn in the watch cycle, asked and recorded at once.
    void SurveilleLigne(int ligne);
    // A row whose query has ended and that was unchecked meanwhile gets the image of an unchecked row and nothing
    // else: no column, no line, no restart. True in that case.
    [[nodiscard]] bool DecocheeDepuis(const TTourLigne &tour);
    // The watch cycle that asks up to Simultanes servers at a time and records their results in row order.
    void CycleSimultane();
    // The start of a row's turn: its image. False when the row is not asked in this cycle (not checked, no
    // monitor, or its restart thread still busy).
    [[nodiscard]] bool DebuteTour(int ligne, TTourLigne &tour);
    // With /maintenance, a checked row whose server is under maintenance: not asked, its image and "Date service" say
    // so, its entry and its end journaled once; an open episode ends. True in that case. A row whose maintenance is
    // over gets its end journaled and false.
    [[nodiscard]] bool SousMaintenance(const TTourLigne &tour);
    // At the start of a cycle: the maintenance file read again when it changed, and what it has wrong journaled.
    // aJour: before the restarts kept for the cycle's end, the file as it stands now (TMaintenanceConsole::RelitAJour).
    void RelitMaintenance(bool aJour = false);
    // The outcomes of maintenance changes already posted to the watch, handled now (and nothing else of the queue but
    // messages sent by other threads).
    void PrendMaintenancesEcrites();
    // The outcome of a maintenance change asked for a row.
    void MaintenanceEcrite(const TResultatMaintenance &resultat);
    // Collects the row's restart thread once it has finished: its result is journaled and the thread dismissed.
    void CollecteThread(const TTourLigne &tour);
    // Records a query's result in the row, the monitor's bookkeeping and the journal; the restart switch is read
    // now.
    void EnregistreResultat(const TTourLigne &tour, uint32_t code, const std::string &dateService);
    // A restart found due: started now, or with /panne-generale kept for the cycle's end.
    void DecideRedemarrage(const TTourLigne &tour);
    // Starts the restart and journals it.
    void LanceRedemarrage(const TTourLigne &tour);
    // With /panne-generale, at the end of a cycle that ran to its end: the hold judged on what the cycle saw, then
    // the restarts it kept started unless held, each row's check box and the restart switch read again.
    void TermineCycleRedemarrages();
    // Handles the messages already queued; false when the cycle must stop (a stop was asked, or the session ends).
    [[nodiscard]] bool ServiceFenetre();
    // Writes the outage history at the close, and journals what it could not take.
    void JournaliseFinHistorique();
    // With /frise, once the rows exist: the history's read started.
    void LanceHistoriqueFrise();
    // What a row's turn saw, in its strip; the host is told when its colour changed.
    void NoteFrise(const TTourLigne &tour, TEtatFrise etat, int32_t code = 0, bool compte = true);
    // The row is not watched in this cycle (unchecked): its strip's next observation covers its own slot only.
    void InterromptFrise(int ligne);
    // At a cycle's start: the strips move on by a slot when the clock has.
    void AvanceFrise();
    // At a cycle's end: the pace of the cycles measured, for the rows that have none of their own yet.
    void TermineCycleFrise();
    // The history's episodes shown as failures in the strips of the rows they name.
    void AppliqueHistoriqueFrise(const TLectureHistorique &lecture);

    TObservateurSurveillance &Observateur;
    // The journal pane's lines, the log file and the event log; its timer hands a cycle's batch over while the cycle
    // waits.
    TJournalSurveillance Journal;
    TArgumentsConsole Arguments;
    std::string LigneHote;
    std::vector<TLigneSurveillance> Lignes;
    // False after a failed start-up: nothing is monitored, so no monitoring duration is shown.
    bool DemarrageReussi = false;
    // With /frise: the strips' grain.
    std::optional<TEchelleFrise> Frise;
    // The UTC time the current cycle compares maintenance end times with.
    int64_t UtcCycle = 0;
    // What the current cycle saw, and the restarts it decided, for the general outage rule.
    TBilanCycle BilanCycle;
    std::vector<TTourLigne> RedemarragesDifferes;
    // Set when a stop was asked while a cycle waited for a server.
    bool FermetureDemandee = false;
    // The closing steps have run (at a close or at the end of the session).
    bool FermetureFaite = false;
    // The strips' newest slot when the host was last told that every strip changed.
    int64_t CaseFriseAffichee = 0;
    // With /frise, on the monotonic clock: when the current cycle started, and the pace at which cycles follow each
    // other (the period, or the last cycle's length when longer; 0 before the first ended).
    int64_t DebutCycleMs = 0;
    int64_t EcartCyclesMs = 0;
    // What the current cycle has to tell in a balloon.
    TAvisCycle AvisCycle;
};
