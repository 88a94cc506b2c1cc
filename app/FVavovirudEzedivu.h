#pragma once
// The console's main window: the server list, the journal pane, the selection buttons, the restart switch and
// the status bar; start-up, the watch cycle and the selection are its handlers.
#include "watch/AvisCycle.h"
#include "watch/EcritureMaintenance.h"
#include "watch/EtatGlobal.h"
#include "watch/Frise.h"
#include "app/JournalConsole.h"
#include "watch/MaintenanceConsole.h"
#include "watch/PanneGenerale.h"
#include "env/GenreEvenement.h"
#include "platform/UiBarreDesTaches.h"
#include "platform/UiBarreEtat.h"
#include "platform/UiBouton.h"
#include "platform/UiDessinFrise.h"
#include "platform/UiFenetre.h"
#include "platform/UiIcone.h"
#include "platform/UiImageList.h"
#include "platform/UiInfoBulle.h"
#include "platform/UiListView.h"
#include "platform/UiMemo.h"
#include "platform/UiMinuterie.h"
#include "platform/UiPanneau.h"
#include "platform/UiPolice.h"
#include "platform/UiSeparateur.h"
#include "platform/UiZoneNotification.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSurveilleUnServeur;
struct TLectureHistorique;

class TForm1 : public TUiFenetre
{
  public:
    // The start message the window posts itself at the end of a successful start-up.
    static constexpr UINT MessageDebutSurveillance = WM_USER + 1;
    // A change of the maintenance file asked from a row's menu has been made, or has failed.
    static constexpr UINT MessageMaintenanceEcrite = WM_USER + 2;
    // The outage history's episodes for the timeline strips, read at start-up away from this thread.
    static constexpr UINT MessageHistoriqueFrise = WM_USER + 3;
    // What the mouse did on the notification-area icon (lParam: the mouse message).
    static constexpr UINT MessageZoneNotification = WM_USER + 4;
    static constexpr const char *NomClasse = "TForm1";

    // arguments: the command-line arguments after the program's own name.
    explicit TForm1(std::vector<std::string> arguments);
    ~TForm1() override;

    // Creates the window, which runs FormCreate, and shows it; 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(int affichage);

    // Journals the line: it reaches the journal pane and then the log file with the lines journaled with it. Outside
    // a watch cycle at once; in the one-after-the-other cycle at the end of each step of the row's turn, before
    // anything that may hold this thread; in the cycle that asks several servers at once, in batches, at most
    // TJournalConsole::PeriodeMaxMs after the previous hand-over, and at the cycle's end.
    void Journalise(const std::string &ligne);
    // The same, and the line goes to the Windows event log as an event of its kind.
    void Journalise(const std::string &ligne, TGenreEvenement genre);

    // Handlers, named after their component and event.
    void FormCreate();
    void DebutSurveillance();
    [[nodiscard]] bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void ListViewServeursDeletion(LPARAM donnee);
    void TimerDogTimer();
    void ButtonToutCocherClick();
    void ButtonRienCocherClick();
    void CheckBoxRedemarrerClick();

    // Selection of the monitored servers.
    // Per server of the list, in its order: checked at start-up or not, as the saved selection says.
    [[nodiscard]] std::vector<bool> SelectionRestauree() const;
    void CocheServeur(const std::string &nom);
    [[nodiscard]] std::vector<std::string> LibellesLignes() const;
    // Checks the first row whose caption (among those given, in row order) matches the name.
    void CocheServeurParmi(const std::vector<std::string> &libelles, const std::string &nom);
    void SauveSelection();

    // The monitor kept in a row's data slot, or nullptr.
    [[nodiscard]] TSurveilleUnServeur *Surveillant(int ligne) const noexcept;

    // The watch cycle's period (test seam: 10000 ms unless replaced before the window is created).
    static UINT PeriodeCycleMs;

    // The screen's dots per inch, read when the window is created (test seam: the system's unless replaced).
    using TSourceDpi = int (*)();
    static TSourceDpi SourceDpi;
    // A size given for 96 dpi, at the screen's scale.
    [[nodiscard]] int Echelle(int taille96) const noexcept;
    // The work area of the window's monitor, which the window widened by /frise stays within (test seam: the
    // system's unless replaced); false when unknown.
    using TSourceZoneTravail = bool (*)(HWND fenetre, RECT &zone);
    static TSourceZoneTravail SourceZoneTravail;

    TUiListView ListViewServeurs;
    TUiSeparateur Splitter1;
    TUiPanneau Panel1;
    TUiMemo Memo1;
    TUiPanneau Panel2;
    TUiBouton ButtonToutCocher;
    TUiBouton ButtonRienCocher;
    TUiCaseACocher CheckBoxRedemarrer;
    TUiBarreEtat StatusBar1;
    TUiMinuterie TimerDog;
    TUiImageList ImageListEtat;
    // The journal pane's lines, the log file and the event log; its timer hands a cycle's batch over while the cycle
    // waits.
    TJournalConsole Journal{Memo1};

    // Server names of the server list file, in file order; exists from FormCreate to FormDestroy.
    std::unique_ptr<std::vector<std::string>> ListeServeurs;
    // Full path of the selection file; empty when the Personal folder is unknown.
    std::string FichierSelection;
    // The monotonic clock at the end of a successful start-up: the monitoring duration is measured from it, and never
    // starts again from 0, however many months the watch lasts.
    uint64_t TickDebut = 0;
    // False after a failed start-up: nothing is monitored, so no monitoring duration is shown.
    bool DemarrageReussi = false;

    // Row state images.
    enum EImage : int
    {
        ImageNonCoche = 0,
        ImageEnCours = 1,
        ImageOk = 2,
        ImageAvertissement = 3,
        ImageErreur = 4,
        ImageMaintenance = 5,
    };
    // Columns of the server list.
    enum EColonne : int
    {
        ColonneNom = 0,
        ColonneDateService = 1,
        ColonneNbErreurs = 2,
        ColonneDateErreur = 3,
        ColonneTypeErreur = 4,
        ColonneDureeErreur = 5,
        ColonneFrise = 6, // with /frise
    };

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

    // With /frise: the strips' grain; each row's strip is kept by its monitor and drawn in the seventh column.
    std::optional<TEchelleFrise> Frise;
    // The buckets a row's strip draws in its cell now, oldest first, as state numbers (TEtatFrise).
    [[nodiscard]] std::vector<uint8_t> EtatsFrise(int ligne) const;
    // The tooltip of the strip's bucket under a point of the list: the bucket's place and its text (ANSI); false
    // when the point is on no strip.
    [[nodiscard]] bool InfoBulleFrise(POINT point, RECT &zone, std::string &texte) const;
    TUiInfoBulle BulleFrise;

    // The taskbar button's overlay: red while a checked server fails, orange while the general outage rule holds the
    // restarts, none when all is well. Always on.
    TUiBarreDesTaches BarreDesTaches;
    // With /zone-notification: the icon, its four colours (grey, green, red, orange, in TEtatGlobal's order), and the
    // window hidden there when minimized.
    std::optional<TUiZoneNotification> Zone;
    static constexpr COLORREF CouleursZone[4] = {RGB(150, 150, 150), RGB(0, 170, 0), RGB(220, 0, 0),
                                                 RGB(255, 140, 0)};
    TUiIcone IconesZone[4];
    // The state shown outside the window, as the last cycle left it.
    TEtatGlobal EtatAffiche = TEtatGlobal::RienSurveille;
    // The notification-area icon's menu.
    enum EIdMenuZone : UINT
    {
        IdMenuOuvrir = 10,
        IdMenuQuitter = 11,
    };
    // A command of the icon's menu.
    void CommandeZone(UINT id);
    // The window comes back from the notification area.
    void RestaureFenetre();

    // A row's context menu (with /maintenance): its two commands.
    enum EIdMenu : UINT
    {
        IdMenuMaintenanceHeure = 1,
        IdMenuFinMaintenance = 2,
    };
    // The menu of a row; the caller destroys it.
    [[nodiscard]] HMENU CreeMenuLigne() const;
    // Puts the row's server under maintenance for that many minutes, or ends its maintenance (0), in the file,
    // away from this thread; the outcome is journaled when it comes back.
    void DemandeMaintenance(int ligne, uint32_t minutes);

    // Control ids; the timer's too.
    enum EIdControle : UINT_PTR
    {
        IdListViewServeurs = 100,
        IdSplitter1,
        IdPanel1,
        IdMemo1,
        IdPanel2,
        IdButtonToutCocher,
        IdButtonRienCocher,
        IdCheckBoxRedemarrer,
        IdStatusBar1,
        IdTimerDog,
        IdTimerJournal,
    };

  protected:
    LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    [[nodiscard]] uint32_t CreeComposants();
    void Dispose() noexcept;
    static void SurSplitter1(void *fenetre, int deplacement);
    void OnCommand(UINT id, UINT notification);
    LRESULT OnNotify(const NMHDR &entete);
    void OnClose();
    // The closing steps (selection saved, end line journaled), done once whether the window is closed or the
    // session ends first; false when FormCloseQuery refused.
    bool EtapesFermeture();
    // The session ends (logoff, shutdown, restart): the process may be ended as soon as this returns.
    void FinDeSession();
    // After the closing steps: the window goes now, or once the cycle waiting further down the stack has unwound.
    void TermineFenetre();
    // The episodes still open are queued for the outage history, with no end and their length so far.
    void AjouteEpisodesOuverts();
    // The episode that a success has just ended is queued for the outage history, written at the next hand-over.
    void AjouteEpisodeTermine(const TTourLigne &tour);
    // Runs a cycle and then, when the window was closed during it, destroys the window now that nothing
    // waits on it any more.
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
    // The outcomes of the row's menu already posted to the window, handled now (and nothing else of the queue but
    // messages sent by other threads).
    void PrendMaintenancesEcrites();
    // Shows a row's menu at the cursor and runs the command chosen.
    void MenuLigne(int ligne);
    // The outcome of a change asked from a row's menu.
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
    // Handles the messages already queued; false when the cycle must stop (the window is closing, or the session
    // ends).
    [[nodiscard]] bool ServiceFenetre();
    // Writes the outage history at the close, and journals what it could not take.
    void JournaliseFinHistorique();
    // With /frise: the column added and the window widened for it; then, once the rows exist, the history's read
    // started.
    void PrepareFrise(uint32_t heures);
    void LanceHistoriqueFrise();
    // What a row's turn saw, in its strip; the cell is painted again when its colour changed.
    void NoteFrise(const TTourLigne &tour, TEtatFrise etat, int32_t code = 0, bool compte = true);
    // The row is not watched in this cycle (unchecked): its strip's next observation covers its own slot only.
    void InterromptFrise(int ligne);
    // At a cycle's start: the strips move on by a slot when the clock has, so the column is painted again.
    void AvanceFrise();
    // At a cycle's end: the pace of the cycles measured, for the rows that have none of their own yet.
    void TermineCycleFrise();
    // The history's episodes shown as failures in the strips of the rows they name.
    void AppliqueHistoriqueFrise(const TLectureHistorique &lecture);
    LRESULT DessineFrise(NMLVCUSTOMDRAW &dessin);
    // The buckets of a row's strip in a cell of that rectangle (with /frise).
    [[nodiscard]] std::vector<uint8_t> EtatsCellule(const TSurveilleUnServeur &surveillant, const RECT &cellule) const;
    // The taskbar's messages and, with /zone-notification, the icon: made ready when the window is created.
    void PrepareEtatExterieur(bool zoneNotification);
    // At a cycle's end: the overlay, the icon and its tooltip from what the cycle saw, and its news in one balloon.
    void AfficheEtatExterieur();
    // What the mouse did on the icon.
    void SurZoneNotification(LPARAM evenement);
    // Minimized with the icon shown: the window hides there, off the taskbar.
    void CacheDansLaZone();
    // A registered message of the taskbar; true when it was one.
    bool MessageBarreDesTaches(UINT message);
    // A failure of the taskbar (other than its interface missing) is journaled once until it works again.
    void SignaleBarreDesTaches(HRESULT resultat);
    static bool RechercheInfoBulle(void *fenetre, POINT point, RECT &zone, std::string &texte);

    const std::vector<std::string> Arguments;
    TUiPolice Police;
    int Dpi = 96;
    int HauteurPanel1 = 189;
    // The UTC time the current cycle compares maintenance end times with.
    int64_t UtcCycle = 0;
    // What the current cycle saw, and the restarts it decided, for the general outage rule.
    TBilanCycle BilanCycle;
    std::vector<TTourLigne> RedemarragesDifferes;
    // Set when the window was asked to close while a cycle waited for a server.
    bool FermetureDemandee = false;
    // The closing steps have run (at a close or at the end of the session).
    bool FermetureFaite = false;
    TUiDessinFrise DessinFrise;
    // The strips' newest slot when the column was last painted whole.
    int64_t CaseFriseAffichee = 0;
    // With /frise, on the monotonic clock: when the current cycle started, and the pace at which cycles follow each
    // other (the period, or the last cycle's length when longer; 0 before the first ended).
    int64_t DebutCycleMs = 0;
    int64_t EcartCyclesMs = 0;
    // What the current cycle has to tell in a balloon.
    TAvisCycle AvisCycle;
    // The taskbar failure last journaled (0: none since it last worked).
    HRESULT EchecBarreSignale = 0;
};
