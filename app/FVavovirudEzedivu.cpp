#include "app/FVavovirudEzedivu.h"

#include "watch/ArgumentsConsole.h"
#include "app/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "app/ImagesEtat.h"
#include "watch/LectureFrise.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/FichierHistorique.h"
#include "env/FichierLog.h"
#include "env/FichierMaintenance.h"
#include "env/FichierPartage.h"
#include "env/JournalEvenements.h"
#include "env/LitDomaines.h"
#include "env/RecherchesSysteme.h"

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
// How long a close waits at most for the last lines to reach the Windows event log.
constexpr uint32_t DelaiFinEvenementsMs = 1000;
// How long a close tries at most to write the outage history before its lines go to a dated file beside it.
constexpr uint32_t DelaiFinHistoriqueMs = 1000;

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
UINT TForm1::PeriodeCycleMs = 10000;

TForm1::TForm1(std::vector<std::string> arguments) : Arguments(std::move(arguments)) {}

int TForm1::Echelle(int taille96) const noexcept
{
    return ::MulDiv(taille96, Dpi, 96);
}

TForm1::~TForm1()
{
    // Here, while the handlers still belong to this class: the rows' monitors are freed by them.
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
    Journal.DefinitFenetre(h, IdTimerJournal);
    return TimerDog.Demarre(h, IdTimerDog, PeriodeCycleMs);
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

void TForm1::Journalise(const std::string &ligne)
{
    Journal.Journalise(ligne, CycleEnCours);
}

void TForm1::Journalise(const std::string &ligne, TGenreEvenement genre)
{
    Journal.Journalise(ligne, genre, CycleEnCours);
}

void TForm1::FormCreate()
{
    ListeServeurs = std::make_unique<std::vector<std::string>>();
    StatusBar1.DefinitTexte(0, TexteAnsi("Surveillance du service VESK"));
    StatusBar1.DefinitTexte(1, TexteAnsi("Version 1.01"));

    const TArgumentsConsole parametres = AnalyseArguments(Arguments);
    for (const TArgumentsConsole::TArgumentRefuse &refuse : parametres.Refuses) {
        if (refuse.Refus == TArgumentsConsole::TRefus::SimultanesInvalide)
            Memo1.AjouteLigne(TexteAnsi("Argument \"") + refuse.Argument +
                              TexteAnsi("\" ignoré : le nombre de serveurs interrogés à la fois va de 1 à 1024 ; "
                                        "la valeur ") +
                              std::to_string(parametres.Simultanes) + TexteAnsi(" est gardée."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::PanneGeneraleInvalide)
            Memo1.AjouteLigne(TexteAnsi("Argument \"") + refuse.Argument +
                              TexteAnsi("\" ignoré : le seuil de panne générale va de 10 à 100 %."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::MaintenanceInvalide)
            Memo1.AjouteLigne(TexteAnsi("Argument \"") + refuse.Argument +
                              TexteAnsi("\" ignoré : le chemin du fichier de maintenance manque."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::FriseInvalide)
            Memo1.AjouteLigne(TexteAnsi("Argument \"") + refuse.Argument +
                              TexteAnsi("\" ignoré : le nombre d'heures de la frise va de 1 à 168."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::TentativesInvalide)
            Memo1.AjouteLigne(TexteAnsi("Argument \"") + refuse.Argument +
                              TexteAnsi("\" ignoré : le nombre de tentatives de redémarrage va de 1 à 100."));
        else
            Memo1.AjouteLigne(TexteAnsi("Argument \"") + refuse.Argument +
                              TexteAnsi("\" inconnu : ignoré, les réglages par défaut sont gardés."));
    }
    Simultanes = parametres.Simultanes;
    RedemarrerSiMuet = parametres.RedemarrerSiMuet;
    if (parametres.PanneGenerale != 0)
        Panne.emplace(parametres.PanneGenerale);
    if (parametres.FriseHeures != 0)
        PrepareFrise(parametres.FriseHeures);
    PrepareEtatExterieur(parametres.ZoneNotification);

    std::string chemin;
    if (parametres.CheminDonne) {
        chemin = parametres.Chemin;
    } else {
        const std::string partage = CheminPartage("NETLOGON");
        if (partage.empty()) {
            Memo1.AjouteLigne(TexteAnsi("Dossier partagé sous le nom NETLOGON non trouvé"));
            return;
        }
        chemin = partage + "\\Domaines.xml";
    }

    if (!FichierOrdinaireExiste(chemin)) {
        Memo1.AjouteLigne(TexteAnsi("Fichier \"") + chemin + TexteAnsi("\" non trouvé."));
        Memo1.AjouteLigne(TexteAnsi("Si vous n'êtes pas sur un serveur, vous pouvez passez comme paramètre le "
                                    "chemin complet vers Domaines.xml"));
        Memo1.AjouteLigne(TexteAnsi("Vous devez cependant avoir être administrateur du domaine afin de pouvoir "
                                    "redémarrer les services."));
        return;
    }

    if (const uint32_t code = LitDomaines(chemin, *ListeServeurs)) {
        Memo1.AjouteLigne(TexteAnsi("Erreur en lisant le fichier ") + chemin);
        Memo1.AjouteLigne(TexteErreurSysteme(code));
        return;
    }

    std::string personnel;
    (void)LitChaineRegistre(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            "Personal", personnel);
    if (personnel.empty()) {
        Memo1.AjouteLigne(TexteAnsi("La liste des serveurs cochés ne sera pas retenue"));
        FichierLog.clear();
        FichierSelection.clear();
        FichierHistorique.clear();
    } else {
        const std::string dossier = AjouteAntislash(personnel);
        FichierLog = dossier + "VavovirudEzedivu.log";
        FichierSelection = dossier + "VavovirudEzedivu.dat";
        FichierHistorique = dossier + "VavovirudEzedivu.csv";
        Memo1.AjouteLigne(TexteAnsi("Fichier LOG : ") + FichierLog);
    }
    if (parametres.Maintenance) {
        // Beside the log file unless a path is given: the same file MaintenanceServeur.exe writes by default.
        const std::string fichier =
            !parametres.CheminMaintenance.empty() ? parametres.CheminMaintenance : CheminMaintenanceParDefaut();
        if (fichier.empty()) {
            Memo1.AjouteLigne(TexteAnsi("Fichier de maintenance inconnu : donnez son chemin avec /maintenance:chemin"));
        } else {
            Maintenance.emplace(fichier);
            Memo1.AjouteLigne(TexteAnsi("Fichier de maintenance : ") + fichier);
        }
    }

    // Each row is created checked or not, with its image, as the saved selection says: setting them afterwards
    // would cost two more window messages per row.
    const std::vector<bool> cochees = SelectionRestauree();
    ListViewServeurs.SuspendDessin(true);
    for (size_t i = 0; i < ListeServeurs->size(); ++i) {
        const std::string &nom = (*ListeServeurs)[i];
        std::unique_ptr<TSurveilleUnServeur> surveillant;
        try {
            surveillant = std::make_unique<TSurveilleUnServeur>(nom);
            surveillant->RedemarreSiMuet = RedemarrerSiMuet;
            surveillant->Limite = TLimiteTentatives(parametres.Tentatives);
        } catch (const std::bad_alloc &) {
            // The row still shows the server; without a monitor the cycle passes it by.
        }
        // Its five columns are empty: a row's sub-items are until something is written to them.
        if (ListViewServeurs.AjouteLigne(nom, cochees[i] ? ImageEnCours : ImageNonCoche, cochees[i],
                                         reinterpret_cast<LPARAM>(surveillant.get())) >= 0)
            (void)surveillant.release(); // the row owns it now: see ListViewServeursDeletion
    }

    // Drawn once, after the rows and their check marks are all in place.
    ListViewServeurs.SuspendDessin(false);
    LanceHistoriqueFrise();
    CheckBoxRedemarrer.DefinitCochee(true);
    RedemarrageActif = true;
    TickDebut = TicksMonotones();
    DemarrageReussi = true;
    // Where an event viewer finds the texts of our events; quietly left as it is when this user may not write it.
    (void)EnregistreSourceEvenements();
    ::PostMessageA(Handle(), MessageDebutSurveillance, 0, 0);
}

void TForm1::DebutSurveillance()
{
    Journalise(TexteAnsi("Début de la surveillance : ") + TexteDateHeure(DateHeureLocale()),
               TGenreEvenement::DebutSurveillance);
    LanceCycle();
}

bool TForm1::FormCloseQuery()
{
    SauveSelection();
    return true;
}

void TForm1::FormClose()
{
    const std::string fin = TexteAnsi("Fin de la surveillance : ") + TexteDateHeure(DateHeureLocale());
    // Its event is queued first, so that the count of the lines the event log had to drop includes it; the count
    // comes before it in the journal.
    SignaleEvenement(TGenreEvenement::FinSurveillance, fin);
    if (const uint32_t perdus = EvenementsPerdus())
        Journalise(std::to_string(perdus) +
                   TexteAnsi(" ligne(s) du journal n'ont pas pu être envoyée(s) au journal des événements Windows"));
    Journalise(fin);
}

void TForm1::FormDestroy()
{
    ListeServeurs.reset();
}

void TForm1::ListViewServeursDeletion(LPARAM donnee)
{
    // Only monitors are ever put in a row's data slot.
    delete reinterpret_cast<TSurveilleUnServeur *>(donnee);
}

TSurveilleUnServeur *TForm1::Surveillant(int ligne) const noexcept
{
    return reinterpret_cast<TSurveilleUnServeur *>(ListViewServeurs.Donnee(ligne));
}

void TForm1::LanceCycle()
{
    TimerDogTimer();
    if (FermetureDemandee && !CycleEnCours)
        Detruit();
}

bool TForm1::EtapesFermeture()
{
    if (FermetureFaite)
        return true;
    if (!FormCloseQuery())
        return false;
    FermetureFaite = true;
    // Windows may end the process at any moment now: the journal's waiting lines go first, then the outage history
    // in one opening of its file, then the end line.
    Journal.Vide(false);
    AjouteEpisodesOuverts();
    JournaliseFinHistorique();
    FormClose();
    Journal.Vide(false);
    // The icon goes with the console, even when Windows ends the process right after.
    if (Zone)
        Zone->Retire();
    // The end line reaches the event log before the process goes, unless the event log hangs.
    (void)TermineEvenements(DelaiFinEvenementsMs);
    return true;
}

void TForm1::JournaliseFinHistorique()
{
    Journal.OublieHistorique();
    const TClotureHistorique cloture = TermineHistorique(DelaiFinHistoriqueMs);
    if (cloture.LignesDatees != 0)
        Journalise(TexteAnsi("Historique des pannes inaccessible : ") + std::to_string(cloture.LignesDatees) +
                   TexteAnsi(" épisode(s) écrit(s) dans ") + cloture.FichierDate);
    if (cloture.Perdues != 0) {
        std::string ligne =
            TexteAnsi("Historique des pannes : ") + std::to_string(cloture.Perdues) + TexteAnsi(" épisode(s) perdu(s)");
        if (cloture.Erreur != 0) {
            const std::string texte = TexteErreurSysteme(cloture.Erreur);
            ligne += " (" + (texte.empty() ? "Erreur " + std::to_string(cloture.Erreur) : texte) + ")";
        }
        Journalise(ligne);
    }
}

void TForm1::AjouteEpisodesOuverts()
{
    const int n = ListViewServeurs.Handle() ? ListViewServeurs.NombreLignes() : 0;
    for (int ligne = 0; ligne < n; ++ligne) {
        const TSurveilleUnServeur *s = Surveillant(ligne);
        if (!s || s->DebutErreur == 0)
            continue;
        try {
            TEpisodePanne e;
            e.Serveur = ListViewServeurs.Texte(ligne, ColonneNom);
            e.Debut = TexteDateHeure(s->DebutErreur);
            e.DureeSecondes = s->DureeEpisodeEnCours();
            e.CodePremiereErreur = s->CodePremiereErreur;
            e.TexteErreur = s->TextePremiereErreur;
            e.Tentatives = s->TentativesEpisode;
            e.ResultatDerniereTentative = s->ResultatDerniereTentative;
            AjouteEpisode(e);
        } catch (const std::exception &) {
            // The history goes without this episode; closing goes on.
        }
    }
}

void TForm1::FinDeSession()
{
    // Windows may end the process as soon as this returns: what a close keeps is kept now, and the cycle ends as
    // at a close, so that nothing more is recorded, journaled or started.
    if (FermetureDemandee)
        return;
    (void)EtapesFermeture();
    TermineFenetre();
}

void TForm1::OnClose()
{
    if (FermetureDemandee)
        return; // already closed, the window only waits for the cycle to unwind
    if (!EtapesFermeture())
        return;
    TermineFenetre();
}

void TForm1::TermineFenetre()
{
    if (CycleEnCours) {
        // A cycle is waiting for a server further down the stack: the quit request ends that wait and those
        // of the rows that follow at once, and the window is destroyed once the cycle has unwound.
        FermetureDemandee = true;
        ::PostQuitMessage(0);
        return;
    }
    Detruit();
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
    default:
        break;
    }
}

LRESULT TForm1::OnNotify(const NMHDR &entete)
{
    if (entete.idFrom == IdListViewServeurs && entete.code == LVN_DELETEITEM) {
        const auto &nm = reinterpret_cast<const NMLISTVIEW &>(entete);
        ListViewServeursDeletion(nm.lParam);
    } else if (entete.idFrom == IdListViewServeurs && entete.code == NM_RCLICK) {
        const auto &nm = reinterpret_cast<const NMITEMACTIVATE &>(entete);
        if (Maintenance && nm.iItem >= 0)
            MenuLigne(nm.iItem);
    } else if (entete.idFrom == IdListViewServeurs && entete.code == NM_CUSTOMDRAW && Frise) {
        return DessineFrise(*reinterpret_cast<NMLVCUSTOMDRAW *>(const_cast<NMHDR *>(&entete)));
    } else if (entete.idFrom == IdListViewServeurs && entete.code == LVN_ITEMCHANGED) {
        const auto &nm = reinterpret_cast<const NMLISTVIEW &>(entete);
        // A row ticked (again): its restart limit counts afresh.
        if ((nm.uChanged & LVIF_STATE) != 0 && nm.iItem >= 0 &&
            (nm.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) &&
            (nm.uOldState & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(2))
            if (TSurveilleUnServeur *const s = Surveillant(nm.iItem))
                s->RemetTentatives();
    }
    // LVN_DELETEALLITEMS answered 0: one LVN_DELETEITEM per row follows.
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
        if (Frise && reinterpret_cast<HWND>(wParam) == ListViewServeurs.Handle() && HIWORD(lParam) == WM_MOUSEMOVE) {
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
    case WM_TIMER:
        if (wParam == IdTimerDog)
            LanceCycle();
        else if (wParam == IdTimerJournal)
            Journal.Vide();
        return 0;
    case MessageDebutSurveillance:
        DebutSurveillance();
        return 0;
    case MessageZoneNotification:
        SurZoneNotification(lParam);
        return 0;
    case MessageHistoriqueFrise: {
        const std::unique_ptr<TLectureHistorique> lecture(reinterpret_cast<TLectureHistorique *>(lParam));
        if (lecture)
            AppliqueHistoriqueFrise(*lecture);
        return 0;
    }
    case MessageMaintenanceEcrite: {
        const std::unique_ptr<TResultatMaintenance> resultat(reinterpret_cast<TResultatMaintenance *>(lParam));
        if (resultat)
            MaintenanceEcrite(*resultat);
        return 0;
    }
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
        TimerDog.Arrete();
        if (Zone)
            Zone->Retire();
        Journal.Vide();
        // The rows go first, each freeing its monitor through ListViewServeursDeletion.
        if (ListViewServeurs.Handle())
            ListViewServeurs.SupprimeTout();
        FormDestroy();
        ::PostQuitMessage(0);
        return 0;
    default:
        // The taskbar's registered messages have no fixed number.
        if (MessageBarreDesTaches(message))
            return 0;
        return TUiFenetre::GereMessage(message, wParam, lParam);
    }
}
