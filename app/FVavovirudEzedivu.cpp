#include "app/FVavovirudEzedivu.h"

#include "common/Textes.h"
#include "env/RecherchesSysteme.h"
#include "watch/EtatConsole.h"
#include "watch/TexteDuree.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

namespace {
// Sizes at 96 dpi; the window scales each of them by the screen's dpi over 96 when it is created.
constexpr int LargeurClient = 908;
constexpr int HauteurClient = 476;
constexpr int Marge = 6;
constexpr int HauteurSplitter = 6;
constexpr int HauteurPanel1Initiale = 189;
constexpr int HauteurPanel2 = 41;
constexpr int HauteurStatusBar1 = 19;
constexpr int HauteurPolice = -11;
// Neither the list nor the journal may be dragged smaller than this.
constexpr int HauteurMinimale = 30;
constexpr int TailleMinimaleFenetre = 300;

int DpiEcranSysteme() noexcept
{
    // The program declares itself aware of the system dpi: this is the dpi its windows are drawn at.
    const HDC ecran = ::GetDC(nullptr);
    if (!ecran)
        return 96;
    const int dpi = ::GetDeviceCaps(ecran, LOGPIXELSY);
    ::ReleaseDC(nullptr, ecran);
    return dpi > 0 ? dpi : 96;
}
} // namespace

TForm1::TSourceDpi TForm1::SourceDpi = &DpiEcranSysteme;

TForm1::TForm1(std::vector<std::string> arguments) : Arguments(std::move(arguments)) {}

int TForm1::Echelle(int taille96) const noexcept
{
    return ::MulDiv(taille96, Dpi, 96);
}

TForm1::~TForm1()
{
    // Here, while the handlers still belong to this class: the watch is told to go by them.
    Detruit();
}

uint32_t TForm1::Cree(int affichage)
{
    const std::string titre = TexteAnsi("Surveille les services VESK");
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    Dpi = SourceDpi ? SourceDpi() : 96;
    if (Dpi <= 0)
        Dpi = 96;
    HauteurPanel1 = Echelle(HauteurPanel1Initiale);
    RECT r{0, 0, Echelle(LargeurClient), Echelle(HauteurClient)};
    ::AdjustWindowRectEx(&r, style, FALSE, 0);
    if (const uint32_t code = CreeFenetre(NomClasse, style, WS_EX_CONTROLPARENT, titre.c_str(), CW_USEDEFAULT,
                                          CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, 0))
        return code;
    ::ShowWindow(Handle(), affichage);
    ::UpdateWindow(Handle());
    return 0;
}

uint32_t TForm1::CreeComposants()
{
    const HWND h = Handle();
    if (const uint32_t code = Police.Cree("Tahoma", Echelle(HauteurPolice)))
        return code;
    if (const uint32_t code = CreeImagesEtat(ImageListEtat))
        return code;

    // The first layout; Dispose gives every control its place from the client area right after.
    const int largeur = Echelle(LargeurClient);
    const int marge = Echelle(Marge);
    uint32_t code = ListViewServeurs.Cree(h, IdListViewServeurs, marge, marge, largeur - 2 * marge, Echelle(215));
    if (code == 0)
        code = Splitter1.Cree(h, IdSplitter1, 0, Echelle(221), largeur, Echelle(HauteurSplitter), &TForm1::SurSplitter1,
                              this);
    if (code == 0)
        code = Panel1.Cree(h, IdPanel1, 0, Echelle(227), largeur, HauteurPanel1);
    if (code == 0)
        code = Memo1.Cree(Panel1.Handle(), IdMemo1, marge, 0, largeur - 2 * marge, HauteurPanel1 - marge);
    if (code == 0)
        code = Panel2.Cree(h, IdPanel2, 0, Echelle(416), largeur, Echelle(HauteurPanel2));
    if (code == 0)
        code = ButtonToutCocher.Cree(Panel2.Handle(), IdButtonToutCocher, TexteAnsi("Tout cocher"), Echelle(8),
                                     Echelle(6), Echelle(105), Echelle(29));
    if (code == 0)
        code = ButtonRienCocher.Cree(Panel2.Handle(), IdButtonRienCocher, TexteAnsi("Tout décocher"), Echelle(124),
                                     Echelle(6), Echelle(105), Echelle(29));
    if (code == 0)
        code = CheckBoxRedemarrer.Cree(Panel2.Handle(), IdCheckBoxRedemarrer, TexteAnsi("Redémarrer service si arrêté"),
                                       Echelle(272), Echelle(12), Echelle(205), Echelle(17));
    if (code == 0)
        code = StatusBar1.Cree(h, IdStatusBar1, Echelle(HauteurStatusBar1));
    if (code != 0)
        return code;

    for (const HWND controle : {ListViewServeurs.Handle(), Memo1.Handle(), ButtonToutCocher.Handle(),
                                ButtonRienCocher.Handle(), CheckBoxRedemarrer.Handle(), StatusBar1.Handle()})
        Police.Applique(controle);
    ListViewServeurs.DefinitImagesPetites(ImageListEtat.Handle());
    ListViewServeurs.AjouteColonne(TexteAnsi("Non serveur"), Echelle(150));
    ListViewServeurs.AjouteColonne(TexteAnsi("Date service"), Echelle(130));
    ListViewServeurs.AjouteColonne(TexteAnsi("Nbr Erreurs"), Echelle(70));
    ListViewServeurs.AjouteColonne(TexteAnsi("Date dernière erreur"), Echelle(130));
    ListViewServeurs.AjouteColonne(TexteAnsi("Type d'erreur"), Echelle(290));
    ListViewServeurs.AjouteColonne(TexteAnsi("Durée en erreur"), Echelle(100));
    StatusBar1.DefinitPanneaux({Echelle(200), Echelle(250), Echelle(50)});
    Dispose();
    // The service's state is looked at again every cycle's period, whoever watches.
    return TimerService.Demarre(h, IdTimerService, TSurveillance::PeriodeCycleMs);
}

void TForm1::Dispose() noexcept
{
    const HWND h = Handle();
    if (!h || !StatusBar1.Handle())
        return;
    RECT client{};
    ::GetClientRect(h, &client);
    const int largeur = client.right;
    StatusBar1.Place(largeur, client.bottom);
    const int marge = Echelle(Marge);
    const int hauteurPanel2 = Echelle(HauteurPanel2);
    const int hauteurSplitter = Echelle(HauteurSplitter);
    const int basPanel2 = client.bottom - StatusBar1.Hauteur();
    const int hautPanel2 = basPanel2 - hauteurPanel2;
    const int hautPanel1 = hautPanel2 - HauteurPanel1;
    const int hautSplitter = hautPanel1 - hauteurSplitter;
    const int hauteurListe = hautSplitter - marge;
    const int largeurInterieure = largeur - 2 * marge;
    // One deferred move, so that the controls are repainted once and together.
    HDWP pose = ::BeginDeferWindowPos(5);
    const auto place = [&pose](HWND c, int x, int y, int l, int ht) {
        if (pose)
            pose =
                ::DeferWindowPos(pose, c, nullptr, x, y, l > 0 ? l : 0, ht > 0 ? ht : 0, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(ListViewServeurs.Handle(), marge, marge, largeurInterieure, hauteurListe);
    place(Splitter1.Handle(), 0, hautSplitter, largeur, hauteurSplitter);
    place(Panel1.Handle(), 0, hautPanel1, largeur, HauteurPanel1);
    place(Panel2.Handle(), 0, hautPanel2, largeur, hauteurPanel2);
    if (pose)
        ::EndDeferWindowPos(pose);
    ::MoveWindow(Memo1.Handle(), marge, 0, largeurInterieure > 0 ? largeurInterieure : 0,
                 HauteurPanel1 - marge > 0 ? HauteurPanel1 - marge : 0, TRUE);
}

void TForm1::SurSplitter1(void *fenetre, int deplacement)
{
    auto *soi = static_cast<TForm1 *>(fenetre);
    RECT client{};
    ::GetClientRect(soi->Handle(), &client);
    // Height the list and the journal share between them.
    const int partage = client.bottom - soi->StatusBar1.Hauteur() - soi->Echelle(HauteurPanel2) -
                        soi->Echelle(HauteurSplitter) - soi->Echelle(Marge);
    const int minimale = soi->Echelle(HauteurMinimale);
    int hauteur = soi->HauteurPanel1 - deplacement;
    if (hauteur > partage - minimale)
        hauteur = partage - minimale;
    if (hauteur < minimale)
        hauteur = minimale;
    if (hauteur != soi->HauteurPanel1) {
        soi->HauteurPanel1 = hauteur;
        soi->Dispose();
    }
}

void TForm1::FormCreate()
{
    StatusBar1.DefinitTexte(0, TexteAnsi("Surveillance du service VESK"));
    StatusBar1.DefinitTexte(1, TexteAnsi("Version 1.01"));
    TEtatServiceSurveillance service;
    if (SourceEtatService && SourceEtatService(service) == 0 && ServiceSurveillanceEnPlace(service)) {
        // The service watches, or will: no watch here, no server list read, no selection saved over the
        // administrator's.
        AfficheService(service);
        return;
    }
    try {
        Surveillance = std::make_unique<TSurveillance>(static_cast<TObservateurSurveillance &>(*this));
    } catch (const std::bad_alloc &) {
        Memo1.AjouteLigne(TexteErreurSysteme(ERROR_NOT_ENOUGH_MEMORY));
        return;
    }
    if (const uint32_t code = Surveillance->Cree()) {
        const std::string texte = TexteErreurSysteme(code);
        Memo1.AjouteLigne(texte.empty() ? "Erreur " + std::to_string(code) : texte);
        Surveillance.reset();
        return;
    }
    Surveillance->Prepare(Arguments);
    const TArgumentsConsole &parametres = Surveillance->Parametres();
    if (parametres.FriseHeures != 0)
        PrepareFrise();
    PrepareEtatExterieur(parametres.ZoneNotification);
    std::string personnel;
    (void)LitChaineRegistre(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            "Personal", personnel);
    Surveillance->Demarre(personnel);
}

void TForm1::FormDestroy()
{
    if (Surveillance)
        Surveillance->Libere();
}

TSurveilleUnServeur *TForm1::Surveillant(int ligne) const noexcept
{
    return Surveillance ? Surveillance->Surveillant(ligne) : nullptr;
}

void TForm1::ButtonToutCocherClick()
{
    if (Surveillance)
        Surveillance->ToutCocher();
    else if (EtatServiceMontre != 0)
        (void)EnvoieAction(TGenreAction::ToutCocher);
}

void TForm1::ButtonRienCocherClick()
{
    if (Surveillance)
        Surveillance->RienCocher();
    else if (EtatServiceMontre != 0)
        (void)EnvoieAction(TGenreAction::RienCocher);
}

void TForm1::CheckBoxRedemarrerClick()
{
    if (Surveillance)
        Surveillance->DefinitRedemarrage(CheckBoxRedemarrer.Cochee());
    else if (EtatServiceMontre != 0)
        (void)EnvoieAction(CheckBoxRedemarrer.Cochee() ? TGenreAction::RedemarrageActif
                                                       : TGenreAction::RedemarrageInactif);
}

int TForm1::NombreLignesVues() const noexcept
{
    if (Surveillance)
        return Surveillance->NombreLignes();
    return Miroir.NombreLignes();
}

TForm1::TLigneVue TForm1::LigneVue(int ligne) const
{
    TLigneVue vue;
    if (Surveillance) {
        const TLigneSurveillance &l = Surveillance->Ligne(ligne);
        vue = TLigneVue{&l.Nom, l.Coche, l.Image, l.Textes, l.Surveillant ? &l.Surveillant->Frise : nullptr};
    } else {
        const TLigneMiroir &l = Miroir.Ligne(ligne);
        vue = TLigneVue{&l.Nom, l.Coche, l.Image, l.Textes.data(), Miroir.EchelleFrise() ? &l.Frise : nullptr};
    }
    return vue;
}

const std::optional<TEchelleFrise> &TForm1::EchelleVue() const noexcept
{
    return Surveillance ? Surveillance->EchelleFrise() : Miroir.EchelleFrise();
}

bool TForm1::AvecMaintenanceVue() const noexcept
{
    if (Surveillance)
        return Surveillance->AvecMaintenance();
    return EtatServiceMontre != 0 && Miroir.NombreLignes() > 0 && Miroir.AvecMaintenance();
}

void TForm1::LigneVolet(const std::string &ligne)
{
    Memo1.AjouteLigne(ligne);
}

void TForm1::LignesJournal(const std::vector<std::string> &lignes)
{
    if (GroupeLignesService) {
        try {
            LignesService.insert(LignesService.end(), lignes.begin(), lignes.end());
            return;
        } catch (const std::bad_alloc &) {
            VideLignesService();
        }
    }
    Memo1.AjouteLignes(lignes);
}

void TForm1::VideLignesService()
{
    if (LignesService.empty())
        return;
    std::vector<std::string> lignes;
    lignes.swap(LignesService);
    Memo1.AjouteLignes(lignes);
}

void TForm1::LignesCreees()
{
    // Each row is created checked or not, with its image, as the watch has them: setting them afterwards would
    // cost two more window messages per row. Its five columns are empty, as a row's sub-items are until something is
    // written to them. Drawn once, after the rows and their check marks are all in place.
    // The service's rows replace those it showed before (a reconnection): the list is the snapshot's.
    MarquesDuService = true;
    ListViewServeurs.SuspendDessin(true);
    if (!Surveillance) {
        ListViewServeurs.SupprimeTout();
        if (EchelleVue() && !FrisePrete)
            PrepareFrise();
    }
    const int n = NombreLignesVues();
    for (int i = 0; i < n; ++i) {
        const TLigneVue ligne = LigneVue(i);
        (void)ListViewServeurs.AjouteLigne(*ligne.Nom, ligne.Image, ligne.Coche, 0);
    }
    ListViewServeurs.SuspendDessin(false);
    MarquesDuService = false;
}

void TForm1::LigneModifiee(int ligne, uint32_t changements)
{
    const TLigneVue l = LigneVue(ligne);
    if ((changements & ChangementLigne::Coche) != 0) {
        MarquesDuService = true;
        ListViewServeurs.DefinitCoche(ligne, l.Coche);
        MarquesDuService = false;
    }
    if ((changements & ChangementLigne::Image) != 0)
        ListViewServeurs.DefinitImage(ligne, l.Image);
    for (int colonne = ColonneDateService; colonne <= ColonneDureeErreur; ++colonne)
        if ((changements & ChangementLigne::Texte(colonne)) != 0)
            ListViewServeurs.DefinitTexte(ligne, colonne, l.Textes[colonne - ColonneDateService]);
    if ((changements & ChangementLigne::Frise) != 0)
        ListViewServeurs.InvalideCellule(ligne, ColonneFrise);
}

void TForm1::FrisesModifiees()
{
    if (ListViewServeurs.Handle())
        ListViewServeurs.InvalideColonne(ColonneFrise);
}

void TForm1::Affiche()
{
    // Only the list changed during a row's turn: painting what it has invalidated is enough, and costs far less than
    // repainting the whole window.
    ::UpdateWindow(ListViewServeurs.Handle());
}

void TForm1::RedemarrageModifie(bool actif)
{
    CheckBoxRedemarrer.DefinitCochee(actif);
}

void TForm1::FinCycle(const TFinCycle &fin)
{
    AfficheEtatExterieur(fin);
    if (fin.DemarrageReussi)
        StatusBar1.DefinitTexte(2, TexteAnsi("Durée de la surveillance : ") + TexteDuree(fin.SecondesSurveillance));
}

void TForm1::ArretPret()
{
    if (FinPourService) {
        // The quit request that ended the cycle's waits ends nothing else: the window stays, unless it was closed
        // meanwhile. The watch's own call is still on the stack: it goes once that call has returned.
        MSG quitter;
        if (!FermerApresService)
            while (::PeekMessageA(&quitter, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            }
        ::PostMessageA(Handle(), MessageSurveillanceFinie, 0, 0);
        return;
    }
    // The close came while the watch waited for a server: the window goes now that nothing waits on it any more.
    Detruit();
}

void TForm1::FinDeSession()
{
    if (!Surveillance) {
        Detruit();
        return;
    }
    if (Surveillance->ArretDemande())
        return;
    // The icon goes with the console, even when Windows ends the process right after.
    if (Zone)
        Zone->Retire();
    if (Surveillance->FinDeSession())
        Detruit();
}

void TForm1::OnClose()
{
    if (!Surveillance) {
        Detruit();
        return;
    }
    if (Surveillance->ArretDemande()) {
        // Already closed, the window only waits for the cycle to unwind; or the watch is ending for the service's,
        // and the window goes once it has.
        if (FinPourService)
            FermerApresService = true;
        return;
    }
    switch (Surveillance->Ferme()) {
    case TSurveillance::TFermeture::Faite:
        if (Zone)
            Zone->Retire();
        Detruit();
        break;
    case TSurveillance::TFermeture::ApresCycle:
        if (Zone)
            Zone->Retire();
        break;
    default:
        break;
    }
}

void TForm1::OnCommand(UINT id, UINT notification)
{
    if (notification != BN_CLICKED)
        return;
    switch (id) {
    case IdButtonToutCocher:
        ButtonToutCocherClick();
        break;
    case IdButtonRienCocher:
        ButtonRienCocherClick();
        break;
    case IdCheckBoxRedemarrer:
        CheckBoxRedemarrerClick();
        break;
    case IdButtonDemarrerService:
        ButtonDemarrerServiceClick();
        break;
    default:
        break;
    }
}

LRESULT TForm1::OnNotify(const NMHDR &entete)
{
    if (entete.idFrom == IdListViewServeurs && entete.code == NM_RCLICK) {
        const auto &nm = reinterpret_cast<const NMITEMACTIVATE &>(entete);
        if (AvecMaintenanceVue() && nm.iItem >= 0)
            MenuLigne(nm.iItem);
    } else if (entete.idFrom == IdListViewServeurs && entete.code == NM_CUSTOMDRAW && AvecFrise()) {
        return DessineFrise(*reinterpret_cast<NMLVCUSTOMDRAW *>(const_cast<NMHDR *>(&entete)));
    } else if (entete.idFrom == IdListViewServeurs && entete.code == LVN_ITEMCHANGED) {
        const auto &nm = reinterpret_cast<const NMLISTVIEW &>(entete);
        // A check box clicked (or set from outside): the watch takes it; one the watch set itself changes nothing.
        if ((nm.uChanged & LVIF_STATE) != 0 && nm.iItem >= 0 && nm.iItem < NombreLignesVues() &&
            ((nm.uNewState ^ nm.uOldState) & LVIS_STATEIMAGEMASK) != 0 &&
            (nm.uNewState & LVIS_STATEIMAGEMASK) != 0) {
            const bool coche = (nm.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
            if (Surveillance)
                Surveillance->CocheLigne(nm.iItem, coche);
            else if (!MarquesDuService && EtatServiceMontre != 0 && coche != Miroir.Ligne(nm.iItem).Coche)
                // The service decides: the mark the user set stays only once the service says it holds.
                (void)EnvoieAction(coche ? TGenreAction::Coche : TGenreAction::Decoche, nm.iItem);
        }
    }
    return 0;
}

LRESULT TForm1::GereMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (CreeComposants() != 0)
            return -1;
        FormCreate();
        return 0;
    case WM_SIZE:
        // Minimized with an icon in the notification area: the window hides there, off the taskbar.
        if (wParam == SIZE_MINIMIZED && Zone && Zone->Presente()) {
            CacheDansLaZone();
            return 0;
        }
        Dispose();
        return 0;
    case WM_GETMINMAXINFO: {
        auto *mm = reinterpret_cast<MINMAXINFO *>(lParam);
        mm->ptMinTrackSize.x = Echelle(TailleMinimaleFenetre);
        mm->ptMinTrackSize.y = Echelle(TailleMinimaleFenetre);
        return 0;
    }
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR *>(lParam));
    case WM_SETCURSOR:
        // The list passes the mouse's moves up: the strip's tooltip follows them.
        if (AvecFrise() && reinterpret_cast<HWND>(wParam) == ListViewServeurs.Handle() &&
            HIWORD(lParam) == WM_MOUSEMOVE) {
            POINT p{};
            if (::GetCursorPos(&p) && ::ScreenToClient(ListViewServeurs.Handle(), &p))
                BulleFrise.Suit(p);
        }
        return TUiFenetre::GereMessage(message, wParam, lParam);
    case WM_CTLCOLORSTATIC:
        // The journal is read-only, yet it reads better on the usual text background.
        if (reinterpret_cast<HWND>(lParam) == Memo1.Handle()) {
            ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        return TUiFenetre::GereMessage(message, wParam, lParam);
    case MessageZoneNotification:
        SurZoneNotification(lParam);
        return 0;
    case WM_TIMER:
        if (wParam == IdTimerService)
            TimerServiceTimer();
        return 0;
    case MessageSurveillanceFinie:
        if (Surveillance && FinPourService && !Surveillance->EnCycle()) {
            Surveillance->Libere();
            Surveillance.reset();
            FinPourService = false;
            if (FermerApresService) {
                Detruit();
                return 0;
            }
            TEtatServiceSurveillance etat;
            if (SourceEtatService && SourceEtatService(etat) == 0)
                AfficheService(etat);
        }
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE; // a watchdog never holds the session back
    case WM_ENDSESSION:
        if (wParam != FALSE)
            FinDeSession();
        return 0;
    case WM_DESTROY:
        TimerService.Arrete();
        if (LiaisonService)
            (void)LiaisonService->Ferme();
        LiaisonService.reset();
        if (Zone)
            Zone->Retire();
        // The watch goes first, with its rows, their monitors and connections, then the list's rows.
        FormDestroy();
        if (ListViewServeurs.Handle())
            ListViewServeurs.SupprimeTout();
        ::PostQuitMessage(0);
        return 0;
    default:
        // The taskbar's registered messages have no fixed number.
        if (MessageBarreDesTaches(message))
            return 0;
        return TUiFenetre::GereMessage(message, wParam, lParam);
    }
}
