#pragma once
// The console's main window: it shows what the watch reports (the server list's rows, the journal pane, the restart
// switch, the status bar, the strips, the taskbar button and the notification area) and forwards the user's actions
// to it. The watch runs on this window's thread, through a message-only window of its own.
#include "app/ImagesEtat.h"
#include "platform/UiBarreDesTaches.h"
#include "platform/UiBarreEtat.h"
#include "platform/ClientTuyau.h"
#include "platform/UiBouton.h"
#include "platform/UiDessinFrise.h"
#include "platform/UiFenetre.h"
#include "platform/UiIcone.h"
#include "platform/UiImageList.h"
#include "env/ServiceSurveillance.h"
#include "platform/UiInfoBulle.h"
#include "platform/UiListView.h"
#include "platform/UiMemo.h"
#include "platform/UiMinuterie.h"
#include "platform/UiPanneau.h"
#include "platform/UiPolice.h"
#include "platform/UiSeparateur.h"
#include "platform/UiZoneNotification.h"
#include "watch/EtatGlobal.h"
#include "watch/LigneSurveillance.h"
#include "watch/MessagesTuyau.h"
#include "watch/MiroirSurveillance.h"
#include "watch/ObservateurSurveillance.h"
#include "watch/Surveillance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSurveilleUnServeur;

class TForm1 : public TUiFenetre, public TRepereLignes, private TObservateurSurveillance
{
  public:
    // What the mouse did on the notification-area icon (lParam: the mouse message).
    static constexpr UINT MessageZoneNotification = WM_USER + 4;
    // The console's own watch has ended for the service's: it goes, now that nothing of it is on the stack.
    static constexpr UINT MessageSurveillanceFinie = WM_USER + 5;
    static constexpr const char *NomClasse = "TForm1";

    // arguments: the command-line arguments after the program's own name.
    explicit TForm1(std::vector<std::string> arguments);
    ~TForm1() override;

    // Creates the window, which runs FormCreate, and shows it; 0 or the Windows error code.
    [[nodiscard]] uint32_t Cree(int affichage);

    // Handlers, named after their component and event.
    void FormCreate();
    void FormDestroy();
    void ButtonToutCocherClick();
    void ButtonRienCocherClick();
    void CheckBoxRedemarrerClick();

    // The watch this window shows and that runs on its thread; it exists from the window's creation on, unless the
    // watch's service is in place on this computer (installed and not disabled): one watch per computer, or every
    // restart would be made twice.
    std::unique_ptr<TSurveillance> Surveillance;

    // The watch's service as the console looks at it, at its start and then every cycle's period (test seams: the
    // Service Control Manager's answer for the real service, and its start, unless replaced).
    using TSourceEtatService = uint32_t (*)(TEtatServiceSurveillance &etat);
    static TSourceEtatService SourceEtatService;
    using TDemarreService = uint32_t (*)();
    static TDemarreService DemarreServiceSurveillance;
    // Shown while the service is stopped: the console runs with its user's highest rights, and may start it.
    TUiBouton ButtonDemarrerService;
    void ButtonDemarrerServiceClick();
    TUiMinuterie TimerService;
    void TimerServiceTimer();
    // The monitor behind a row, or nullptr.
    [[nodiscard]] TSurveilleUnServeur *Surveillant(int ligne) const noexcept;

    // While the service is in place, the console shows the service's watch from its pipe, and sends it the user's
    // actions (test seams: the pipe's name, and the calls that open it and name its server).
    static const char *NomTuyauService;
    static TAppelsTuyau AppelsTuyauService;
    TMiroirSurveillance Miroir;
    // The pipe is open and the service's snapshot shown (tests).
    [[nodiscard]] bool AttacheAuService() const noexcept
    {
        return LiaisonService != nullptr && Miroir.Etape() == TMiroirSurveillance::TEtape::Attache;
    }
    // What a row shows, from the console's own watch or from the service's.
    struct TLigneVue
    {
        const std::string *Nom = nullptr;
        bool Coche = false;
        int Image = 0;
        const std::string *Textes = nullptr; // columns 1 to 5
        const TFrise *Frise = nullptr;       // nullptr: no strip to draw
    };
    [[nodiscard]] int NombreLignesVues() const noexcept;
    [[nodiscard]] TLigneVue LigneVue(int ligne) const;
    [[nodiscard]] const std::optional<TEchelleFrise> &EchelleVue() const noexcept;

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
    TUiImageList ImageListEtat;

    // With /frise: the buckets a row's strip draws in its cell now, oldest first, as state numbers (TEtatFrise).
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

    // Control ids.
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
        IdButtonDemarrerService,
        IdTimerService,
    };

  protected:
    LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // What the watch reports.
    void LigneVolet(const std::string &ligne) override;
    void LignesJournal(const std::vector<std::string> &lignes) override;
    void LignesCreees() override;
    void LigneModifiee(int ligne, uint32_t changements) override;
    void FrisesModifiees() override;
    void Affiche() override;
    void RedemarrageModifie(bool actif) override;
    void FinCycle(const TFinCycle &fin) override;
    void ArretPret() override;

    [[nodiscard]] uint32_t CreeComposants();
    void Dispose() noexcept;
    static void SurSplitter1(void *fenetre, int deplacement);
    void OnCommand(UINT id, UINT notification);
    LRESULT OnNotify(const NMHDR &entete);
    void OnClose();
    // The session ends (logoff, shutdown, restart): the process may be ended as soon as this returns.
    void FinDeSession();
    // Shows a row's menu at the cursor and runs the command chosen.
    void MenuLigne(int ligne);
    // With /frise: the column added and the window widened for it.
    void PrepareFrise();
    LRESULT DessineFrise(NMLVCUSTOMDRAW &dessin);
    // The buckets of a row's strip in a cell of that rectangle (with /frise).
    [[nodiscard]] std::vector<uint8_t> EtatsCellule(const TFrise &frise, const RECT &cellule) const;
    // The taskbar's messages and, with /zone-notification, the icon: made ready when the window is created.
    void PrepareEtatExterieur(bool zoneNotification);
    // At a cycle's end: the overlay, the icon and its tooltip from what the cycle saw, and its news in one balloon.
    void AfficheEtatExterieur(const TFinCycle &fin);
    // What the mouse did on the icon.
    void SurZoneNotification(LPARAM evenement);
    // Minimized with the icon shown: the window hides there, off the taskbar.
    void CacheDansLaZone();
    // A registered message of the taskbar; true when it was one.
    bool MessageBarreDesTaches(UINT message);
    // A failure of the taskbar (other than its interface missing) is journaled once until it works again.
    void SignaleBarreDesTaches(HRESULT resultat);
    static bool RechercheInfoBulle(void *fenetre, POINT point, RECT &zone, std::string &texte);
    [[nodiscard]] bool AvecFrise() const noexcept { return EchelleVue().has_value() && FrisePrete; }
    // The maintenance menu acts: on the console's own watch, or on the service's.
    [[nodiscard]] bool AvecMaintenanceVue() const noexcept;
    // The service in place: the console shows its state in a line, and its start button while it is stopped.
    void AfficheService(const TEtatServiceSurveillance &etat);
    // The service's state, as the status bar and the lines say it.
    void MontreEtatService(uint32_t etat);
    // The console's own watch ends: its closing steps now, the watch itself once no cycle of it is on the stack.
    void CedeAuService();

    // The service's pipe: opened while the service runs, its bytes read into the mirror, the user's actions sent.
    void ConnecteService(const TEtatServiceSurveillance &etat);
    struct TEntreeService;
    void PrendEntreeService(uint32_t liaison);
    void OctetsService(uint32_t liaison, const std::string &octets);
    // The service's journal lines gathered while its bytes are applied, then appended at once.
    void VideLignesService();
    void RuptureService(uint32_t liaison, uint32_t raison);
    // The pipe closed on our side or broke: one line, the rows kept with the question-mark image.
    void FinLiaison(const std::string &ligne);
    void MessageService(const TMessageTuyau &message);
    // 0 when sent; otherwise the user's control goes back to the service's value, with a line.
    uint32_t EnvoieAction(TGenreAction genre, int ligne = 0, uint32_t minutes = 0);
    // The controls the user may have moved, back to what the service holds.
    void RetablitControles();
    [[nodiscard]] static std::string TexteAction(const TActionTuyau &action, const TMiroirSurveillance &miroir);

    const std::vector<std::string> Arguments;
    TUiPolice Police;
    int Dpi = 96;
    int HauteurPanel1 = 189;
    TUiDessinFrise DessinFrise;
    // The taskbar failure last journaled (0: none since it last worked).
    HRESULT EchecBarreSignale = 0;
    // The service's state last shown (0: the console watches itself).
    uint32_t EtatServiceMontre = 0;
    // The watch ends for the service's, not for a close: the window stays, unless it was closed meanwhile.
    bool FinPourService = false;
    bool FermerApresService = false;
    // The strip's column is in the list.
    bool FrisePrete = false;
    std::unique_ptr<TClientTuyau> LiaisonService;
    std::shared_ptr<TEntreeService> EntreeService;
    bool GroupeLignesService = false;
    std::vector<std::string> LignesService;
    std::optional<TLecteurMessages> LecteurService;
    // Each opening of the pipe is numbered: bytes or a rupture of an earlier one, still queued, are ignored.
    uint32_t NumeroLiaison = 0;
    uint32_t ProchaineAction = 1;
    std::map<uint32_t, TActionTuyau> ActionsEnAttente;
    // The last failure to open the pipe that was told (0: none): the timer's next tries say nothing new.
    uint32_t EchecLiaisonSignale = 0;
    // The rows' check marks are being set from the service's: the list's notifications are not the user's.
    bool MarquesDuService = false;
    // When the service was last seen, for the status bar once it is gone.
    std::string DateDernierEtat;
    // The service's process the pipe is opened to, and one whose pipe refused this console for good (another
    // version, bytes that cannot be read): not tried again until the service runs as another process.
    DWORD PidLiaison = 0;
    DWORD PidSansRetour = 0;
    // Alive as long as the window: calls the pipe's thread posts run only while it is.
    std::shared_ptr<char> Vivant = std::make_shared<char>(0);
};
