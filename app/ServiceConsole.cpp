// One watch per computer: while the watch's service is installed and not disabled, the console starts no watch of its
// own (two watchers would restart every server twice) and says what the service does; a console already watching when
// the service starts ends its own watch.
#include "app/FVavovirudEzedivu.h"
#include "common/Textes.h"
#include "recovery/OperationsService.h"
#include "watch/ArgumentsConsole.h"

namespace {
uint32_t EtatServiceReel(TEtatServiceSurveillance &etat)
{
    return LitEtatServiceSurveillance(etat);
}

uint32_t DemarreServiceReel()
{
    return DemarreService(NomServiceSurveillance, nullptr);
}

std::string TexteEtat(uint32_t etat)
{
    switch (etat) {
    case SERVICE_STOPPED:
        return TexteAnsi("arrêté");
    case SERVICE_START_PENDING:
        return TexteAnsi("en cours de démarrage");
    case SERVICE_STOP_PENDING:
        return TexteAnsi("en cours d'arrêt");
    case SERVICE_RUNNING:
        return TexteAnsi("en cours d'exécution");
    case SERVICE_PAUSED:
    case SERVICE_PAUSE_PENDING:
    case SERVICE_CONTINUE_PENDING:
        return TexteAnsi("en pause");
    default:
        return TexteAnsi("état inconnu");
    }
}

std::string TexteErreur(uint32_t code)
{
    const std::string texte = TexteErreurSysteme(code);
    return texte.empty() ? "Erreur " + std::to_string(code) : texte;
}
} // namespace

TForm1::TSourceEtatService TForm1::SourceEtatService = &EtatServiceReel;
TForm1::TDemarreService TForm1::DemarreServiceSurveillance = &DemarreServiceReel;

void TForm1::AfficheService(const TEtatServiceSurveillance &etat)
{
    StatusBar1.DefinitTexte(0, TexteAnsi("Surveillance assurée par le service"));
    // Nothing to tick or switch until the service's rows are shown: then the controls act on the service.
    for (const HWND controle : {ButtonToutCocher.Handle(), ButtonRienCocher.Handle(), CheckBoxRedemarrer.Handle()})
        ::EnableWindow(controle, FALSE);
    // The overlay and, with the console's own /zone-notification, the icon show the service's state.
    if (!BarreDesTaches.MessageBoutonCree())
        PrepareEtatExterieur(AnalyseArguments(Arguments).ZoneNotification);
    const std::string dossier = DossierServiceSurveillance();
    Memo1.AjouteLigne(TexteAnsi("Le service ") + NomServiceSurveillance +
                      TexteAnsi(" surveille les serveurs depuis cet ordinateur (") + TexteEtat(etat.Etat) +
                      TexteAnsi(") : cette console ne surveille pas elle-même. Journal du service : ") +
                      (dossier.empty() ? std::string("?") : dossier + "\\" + NomFichierLogService));
    MontreEtatService(etat.Etat);
    ConnecteService(etat);
}

void TForm1::MontreEtatService(uint32_t etat)
{
    EtatServiceMontre = etat != 0 ? etat : SERVICE_STOPPED;
    StatusBar1.DefinitTexte(2, TexteAnsi("Service ") + TexteEtat(etat));
    const bool arrete = etat == SERVICE_STOPPED;
    if (arrete && !ButtonDemarrerService.Handle()) {
        (void)ButtonDemarrerService.Cree(Panel2.Handle(), IdButtonDemarrerService, TexteAnsi("Démarrer le service"),
                                         Echelle(490), Echelle(6), Echelle(140), Echelle(29));
        Police.Applique(ButtonDemarrerService.Handle());
    }
    if (ButtonDemarrerService.Handle())
        ::ShowWindow(ButtonDemarrerService.Handle(), arrete ? SW_SHOW : SW_HIDE);
    if (arrete)
        Memo1.AjouteLigne(TexteAnsi("Le service est arrêté : « Démarrer le service » le démarre."));
}

void TForm1::ButtonDemarrerServiceClick()
{
    if (!DemarreServiceSurveillance)
        return;
    if (const uint32_t code = DemarreServiceSurveillance())
        Memo1.AjouteLigne(TexteAnsi("Le service ") + NomServiceSurveillance +
                          TexteAnsi(" n'a pas pu être démarré : ") + TexteErreur(code));
    else
        Memo1.AjouteLigne(TexteAnsi("Démarrage du service ") + NomServiceSurveillance + TexteAnsi(" demandé."));
    TimerServiceTimer();
}

void TForm1::TimerServiceTimer()
{
    TEtatServiceSurveillance etat;
    if (!SourceEtatService || SourceEtatService(etat) != 0)
        return; // the manager could not be asked: nothing changes on a guess
    if (Surveillance) {
        // Watching: only a service that runs, or is starting, takes the watch over.
        if (ServiceSurveillanceEnPlace(etat) &&
            (etat.Etat == SERVICE_RUNNING || etat.Etat == SERVICE_START_PENDING) && !FinPourService)
            CedeAuService();
        return;
    }
    if (FinPourService || EtatServiceMontre == 0)
        return;
    if (!ServiceSurveillanceEnPlace(etat)) {
        if (EtatServiceMontre != 0xFFFFFFFFu) {
            EtatServiceMontre = 0xFFFFFFFFu;
            StatusBar1.DefinitTexte(2, TexteAnsi("Service retiré ou désactivé"));
            Memo1.AjouteLigne(TexteAnsi("Le service ") + NomServiceSurveillance +
                              TexteAnsi(" est retiré ou désactivé : relancez la console pour qu'elle surveille "
                                        "elle-même."));
        }
        return;
    }
    const uint32_t maintenant = etat.Etat != 0 ? etat.Etat : SERVICE_STOPPED;
    if (maintenant != EtatServiceMontre) {
        Memo1.AjouteLigne(TexteAnsi("Service ") + NomServiceSurveillance + " : " + TexteEtat(maintenant));
        MontreEtatService(maintenant);
    }
    // Back, or not yet reached: the pipe is tried at each look.
    ConnecteService(etat);
}

void TForm1::CedeAuService()
{
    FinPourService = true;
    Surveillance->Journalise(TexteAnsi("Le service ") + NomServiceSurveillance +
                             TexteAnsi(" a démarré : cette console arrête sa propre surveillance."));
    switch (Surveillance->Ferme()) {
    case TSurveillance::TFermeture::Faite:
        ::PostMessageA(Handle(), MessageSurveillanceFinie, 0, 0);
        break;
    case TSurveillance::TFermeture::ApresCycle:
        break; // ArretPret follows once the cycle has unwound
    default:
        FinPourService = false;
        break;
    }
}
