// The watch's start-up, its rows as they are shown, its message-only window and its stop.
#include "watch/Surveillance.h"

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
#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/LectureFrise.h"
#include "watch/SurveilleUnServeur.h"

#include <new>

namespace {
// How long a close waits at most for the last lines to reach the Windows event log.
constexpr uint32_t DelaiFinEvenementsMs = 1000;
// How long a close tries at most to write the outage history before its lines go to a dated file beside it.
constexpr uint32_t DelaiFinHistoriqueMs = 1000;

const std::string TexteVide;
} // namespace

UINT TSurveillance::PeriodeCycleMs = 10000;

TSurveillance::TSurveillance(TObservateurSurveillance &observateur) : Observateur(observateur), Journal(observateur)
{
}

TSurveillance::~TSurveillance()
{
    Libere();
}

uint32_t TSurveillance::Cree()
{
    if (const uint32_t code = CreeFenetre(NomClasse, 0, 0, "", 0, 0, 0, 0, HWND_MESSAGE, 0))
        return code;
    Journal.DefinitFenetre(Handle(), IdTimerJournal);
    return TimerDog.Demarre(Handle(), IdTimerDog, PeriodeCycleMs);
}

void TSurveillance::Journalise(const std::string &ligne)
{
    Journal.Journalise(ligne, CycleEnCours);
}

void TSurveillance::Journalise(const std::string &ligne, TGenreEvenement genre)
{
    Journal.Journalise(ligne, genre, CycleEnCours);
}

void TSurveillance::Prepare(const std::vector<std::string> &arguments)
{
    Arguments = AnalyseArguments(arguments);
    const TArgumentsConsole &parametres = Arguments;
    for (const TArgumentsConsole::TArgumentRefuse &refuse : parametres.Refuses) {
        if (refuse.Refus == TArgumentsConsole::TRefus::SimultanesInvalide)
            Observateur.LigneVolet(TexteAnsi("Argument \"") + refuse.Argument +
                                   TexteAnsi("\" ignoré : le nombre de serveurs interrogés à la fois va de 1 à 1024 ; "
                                             "la valeur ") +
                                   std::to_string(parametres.Simultanes) + TexteAnsi(" est gardée."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::PanneGeneraleInvalide)
            Observateur.LigneVolet(TexteAnsi("Argument \"") + refuse.Argument +
                                   TexteAnsi("\" ignoré : le seuil de panne générale va de 10 à 100 %."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::MaintenanceInvalide)
            Observateur.LigneVolet(TexteAnsi("Argument \"") + refuse.Argument +
                                   TexteAnsi("\" ignoré : le chemin du fichier de maintenance manque."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::FriseInvalide)
            Observateur.LigneVolet(TexteAnsi("Argument \"") + refuse.Argument +
                                   TexteAnsi("\" ignoré : le nombre d'heures de la frise va de 1 à 168."));
        else if (refuse.Refus == TArgumentsConsole::TRefus::TentativesInvalide)
            Observateur.LigneVolet(TexteAnsi("Argument \"") + refuse.Argument +
                                   TexteAnsi("\" ignoré : le nombre de tentatives de redémarrage va de 1 à 100."));
        else
            Observateur.LigneVolet(TexteAnsi("Argument \"") + refuse.Argument +
                                   TexteAnsi("\" inconnu : ignoré, les réglages par défaut sont gardés."));
    }
    Simultanes = parametres.Simultanes;
    RedemarrerSiMuet = parametres.RedemarrerSiMuet;
    if (parametres.PanneGenerale != 0)
        Panne.emplace(parametres.PanneGenerale);
    if (parametres.FriseHeures != 0) {
        Frise.emplace(parametres.FriseHeures);
        CaseFriseAffichee = Frise->Case(static_cast<int64_t>(TicksMonotones()));
    }
}

void TSurveillance::Demarre(const std::string &dossierFichiers, std::string ligneHote)
{
    LigneHote = std::move(ligneHote);
    ListeServeurs = std::make_unique<std::vector<std::string>>();
    const TArgumentsConsole &parametres = Arguments;

    std::string chemin;
    if (parametres.CheminDonne) {
        chemin = parametres.Chemin;
    } else {
        const std::string partage = CheminPartage("NETLOGON");
        if (partage.empty()) {
            Observateur.LigneVolet(TexteAnsi("Dossier partagé sous le nom NETLOGON non trouvé"));
            return;
        }
        chemin = partage + "\\Domaines.xml";
    }

    if (!FichierOrdinaireExiste(chemin)) {
        Observateur.LigneVolet(TexteAnsi("Fichier \"") + chemin + TexteAnsi("\" non trouvé."));
        Observateur.LigneVolet(TexteAnsi("Si vous n'êtes pas sur un serveur, vous pouvez passez comme paramètre le "
                                         "chemin complet vers Domaines.xml"));
        Observateur.LigneVolet(TexteAnsi("Vous devez cependant avoir être administrateur du domaine afin de pouvoir "
                                         "redémarrer les services."));
        return;
    }

    if (const uint32_t code = LitDomaines(chemin, *ListeServeurs)) {
        Observateur.LigneVolet(TexteAnsi("Erreur en lisant le fichier ") + chemin);
        Observateur.LigneVolet(TexteErreurSysteme(code));
        return;
    }

    if (dossierFichiers.empty()) {
        Observateur.LigneVolet(TexteAnsi("La liste des serveurs cochés ne sera pas retenue"));
        FichierLog.clear();
        FichierSelection.clear();
        FichierHistorique.clear();
    } else {
        const std::string dossier = AjouteAntislash(dossierFichiers);
        FichierLog = dossier + "VavovirudEzedivu.log";
        FichierSelection = dossier + "VavovirudEzedivu.dat";
        FichierHistorique = dossier + "VavovirudEzedivu.csv";
        Observateur.LigneVolet(TexteAnsi("Fichier LOG : ") + FichierLog);
    }
    if (parametres.Maintenance) {
        // Beside the log file unless a path is given: the same file MaintenanceServeur.exe writes by default.
        const std::string fichier =
            !parametres.CheminMaintenance.empty() ? parametres.CheminMaintenance : CheminMaintenanceParDefaut();
        if (fichier.empty()) {
            Observateur.LigneVolet(
                TexteAnsi("Fichier de maintenance inconnu : donnez son chemin avec /maintenance:chemin"));
        } else {
            Maintenance.emplace(fichier);
            Observateur.LigneVolet(TexteAnsi("Fichier de maintenance : ") + fichier);
        }
    }

    // Each row is made checked or not, with its image, as the saved selection says.
    const std::vector<bool> cochees = SelectionRestauree();
    Lignes.reserve(ListeServeurs->size());
    for (size_t i = 0; i < ListeServeurs->size(); ++i) {
        TLigneSurveillance &ligne = Lignes.emplace_back();
        ligne.Nom = (*ListeServeurs)[i];
        ligne.Coche = cochees[i];
        ligne.Image = cochees[i] ? ImageEnCours : ImageNonCoche;
        try {
            ligne.Surveillant = std::make_unique<TSurveilleUnServeur>(ligne.Nom);
            ligne.Surveillant->RedemarreSiMuet = RedemarrerSiMuet;
            ligne.Surveillant->Limite = TLimiteTentatives(parametres.Tentatives);
        } catch (const std::bad_alloc &) {
            // The row still shows the server; without a monitor the cycle passes it by.
        }
    }
    Observateur.LignesCreees();

    LanceHistoriqueFrise();
    RedemarrageActif = true;
    Observateur.RedemarrageModifie(true);
    TickDebut = TicksMonotones();
    DemarrageReussi = true;
    // Where an event viewer finds the texts of our events; quietly left as it is when this user may not write it.
    (void)EnregistreSourceEvenements();
    ::PostMessageA(Handle(), MessageDebutSurveillance, 0, 0);
}

void TSurveillance::DebutSurveillance()
{
    const std::string debut = TexteAnsi("Début de la surveillance : ") + TexteDateHeure(DateHeureLocale());
    if (LigneHote.empty()) {
        Journalise(debut, TGenreEvenement::DebutSurveillance);
    } else {
        // The host's line follows the start line in the journal, and goes with it in the start event.
        Journalise(debut);
        Journalise(LigneHote);
        SignaleEvenement(TGenreEvenement::DebutSurveillance, debut + "\r\n" + LigneHote);
    }
    LanceCycle();
}

void TSurveillance::LanceCycle()
{
    TimerDogTimer();
    if (FermetureDemandee && !CycleEnCours)
        Observateur.ArretPret();
}

bool TSurveillance::EnCycle() const noexcept
{
    return CycleEnCours;
}

const std::string &TSurveillance::Texte(int ligne, int colonne) const
{
    const TLigneSurveillance &l = Ligne(ligne);
    if (colonne == ColonneNom)
        return l.Nom;
    if (colonne >= ColonneDateService && colonne <= ColonneDureeErreur)
        return l.Textes[colonne - ColonneDateService];
    return TexteVide;
}

TSurveilleUnServeur *TSurveillance::Surveillant(int ligne) const noexcept
{
    if (ligne < 0 || ligne >= NombreLignes())
        return nullptr;
    return Lignes[static_cast<size_t>(ligne)].Surveillant.get();
}

void TSurveillance::DefinitImage(int ligne, int image)
{
    Lignes[static_cast<size_t>(ligne)].Image = image;
    Observateur.LigneModifiee(ligne, ChangementLigne::Image);
}

void TSurveillance::DefinitTexte(int ligne, int colonne, const std::string &texte)
{
    if (colonne < ColonneDateService || colonne > ColonneDureeErreur)
        return;
    try {
        Lignes[static_cast<size_t>(ligne)].Textes[colonne - ColonneDateService] = texte;
    } catch (const std::exception &) {
        // Short of memory: the column keeps what it showed.
        return;
    }
    Observateur.LigneModifiee(ligne, ChangementLigne::Texte(colonne));
}

void TSurveillance::DefinitCoche(int ligne, bool coche)
{
    TLigneSurveillance &l = Lignes[static_cast<size_t>(ligne)];
    if (l.Coche == coche)
        return;
    l.Coche = coche;
    // A row ticked (again): its restart limit counts afresh.
    if (coche && l.Surveillant)
        l.Surveillant->RemetTentatives();
    Observateur.LigneModifiee(ligne, ChangementLigne::Coche);
}

bool TSurveillance::EtapesFermeture()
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
    // The end line reaches the event log before the process goes, unless the event log hangs.
    (void)TermineEvenements(DelaiFinEvenementsMs);
    return true;
}

bool TSurveillance::FormCloseQuery()
{
    SauveSelection();
    return true;
}

void TSurveillance::FormClose()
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

void TSurveillance::JournaliseFinHistorique()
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

void TSurveillance::AjouteEpisodesOuverts()
{
    const int n = NombreLignes();
    for (int ligne = 0; ligne < n; ++ligne) {
        const TSurveilleUnServeur *s = Surveillant(ligne);
        if (!s || s->DebutErreur == 0)
            continue;
        try {
            TEpisodePanne e;
            e.Serveur = Texte(ligne, ColonneNom);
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

bool TSurveillance::Arrete()
{
    if (CycleEnCours) {
        // A cycle is waiting for a server further down the stack: the quit request ends that wait and those
        // of the rows that follow at once, and the host is told once the cycle has unwound.
        FermetureDemandee = true;
        ::PostQuitMessage(0);
        return false;
    }
    FermetureDemandee = true;
    TimerDog.Arrete();
    return true;
}

TSurveillance::TFermeture TSurveillance::Ferme()
{
    if (FermetureDemandee)
        return TFermeture::DejaDemandee; // already closed, the host only waits for the cycle to unwind
    if (!EtapesFermeture())
        return TFermeture::Refusee;
    return Arrete() ? TFermeture::Faite : TFermeture::ApresCycle;
}

bool TSurveillance::FinDeSession()
{
    // Windows may end the process as soon as this returns: what a close keeps is kept now, and the cycle ends as
    // at a close, so that nothing more is recorded, journaled or started.
    if (FermetureDemandee)
        return false;
    (void)EtapesFermeture();
    return Arrete();
}

void TSurveillance::Libere()
{
    TimerDog.Arrete();
    Journal.Vide();
    Lignes.clear();
    ListeServeurs.reset();
    Detruit();
}

LRESULT TSurveillance::GereMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == IdTimerDog)
            LanceCycle();
        else if (wParam == IdTimerJournal)
            Journal.Vide();
        return 0;
    case MessageDebutSurveillance:
        DebutSurveillance();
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
    default:
        return TUiFenetre::GereMessage(message, wParam, lParam);
    }
}
