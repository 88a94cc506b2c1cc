#include "app/HoteService.h"

#include "common/SortieConsole.h"
#include "common/Textes.h"
#include "env/FichierLog.h"
#include "env/JournalEvenements.h"
#include "env/ServiceSurveillance.h"
#include "platform/MessagesRetenus.h"
#include "watch/EtatConsole.h"
#include "watch/FichierEntier.h"

#include <new>

namespace {
// The service's exit code when the watch could not start (no server list): a stop with an error, which the
// recovery actions count, so the Service Control Manager starts it again later (a share not yet up at boot).
constexpr uint32_t CodeDemarrageImpossible = ERROR_FILE_NOT_FOUND;

// The arguments of the binary path, handed from main to the service's main, which the Service Control Manager calls
// on a thread of its own with the start's parameters instead.
std::vector<std::string> ArgumentsService;

// Exactly THoteService::TRapporte: a cast between calling conventions would unbalance the 32-bit stack at every
// report.
void RapporteSCM(void *contexte, const SERVICE_STATUS &etat)
{
    SERVICE_STATUS copie = etat;
    (void)::SetServiceStatus(static_cast<SERVICE_STATUS_HANDLE>(contexte), &copie);
}

DWORD WINAPI Controle(DWORD code, DWORD, LPVOID, LPVOID contexte)
{
    auto *hote = static_cast<THoteService *>(contexte);
    switch (code) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_PRESHUTDOWN:
    case SERVICE_CONTROL_SHUTDOWN:
        hote->DemandeArret();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// The account the service runs under, as its configuration names it ("LocalSystem" when it names none).
std::string CompteConfigure()
{
    TEtatServiceSurveillance etat;
    if (LitEtatServiceSurveillance(etat) != 0 || etat.Compte.empty())
        return "LocalSystem";
    return etat.Compte;
}

void WINAPI ServiceMain(DWORD, LPSTR *)
{
    THoteService hote(ArgumentsService, DossierServiceSurveillance(), CompteConfigure(), NomTuyauSurveillance);
    const SERVICE_STATUS_HANDLE etat =
        ::RegisterServiceCtrlHandlerExA(NomServiceSurveillance, &Controle, static_cast<THoteService *>(&hote));
    if (!etat)
        return; // the Service Control Manager will see the process end
    (void)hote.Execute(&RapporteSCM, etat);
}
} // namespace

int ExecuteServiceSurveillance(std::vector<std::string> arguments)
{
    ArgumentsService = std::move(arguments);
    char nom[sizeof NomServiceSurveillance];
    std::copy(std::begin(NomServiceSurveillance), std::end(NomServiceSurveillance), nom);
    const SERVICE_TABLE_ENTRYA table[] = {{nom, &ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherA(table)) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
            // A GUI program has no console of its own: the line goes to the one it was started from, if any.
            if (::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetStdHandle(STD_OUTPUT_HANDLE))
                EcritSortie(
                    TexteAnsi("VavovirudEzedivu.exe /service n'est démarré que par le Gestionnaire de "
                              "contrôle des services : installez le service avec ServiceSurveillance.exe.\r\n"));
        }
        return 1;
    }
    return 0;
}

THoteService::THoteService(std::vector<std::string> arguments, std::string dossier, std::string compte,
                           std::string nomTuyau)
    : Arguments(std::move(arguments)), Dossier(std::move(dossier)), Compte(std::move(compte)),
      NomTuyau(std::move(nomTuyau))
{
    Etat.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    Etat.dwCurrentState = SERVICE_START_PENDING;
}

THoteService::~THoteService()
{
    if (FilPointsControle) {
        ::SetEvent(FinPointsControle.get());
        ::WaitForSingleObject(FilPointsControle.get(), INFINITE);
    }
    Consoles.reset();
    Surveillance.reset();
    Detruit();
}

void THoteService::Rapporte(DWORD etat, DWORD codeSortie, DWORD attente)
{
    std::lock_guard<std::mutex> garde(VerrouEtat);
    Etat.dwCurrentState = etat;
    // Our own reasons as the service's, so that the Service Control Manager shows the code itself.
    Etat.dwWin32ExitCode = codeSortie != 0 ? ERROR_SERVICE_SPECIFIC_ERROR : 0;
    Etat.dwServiceSpecificExitCode = codeSortie;
    Etat.dwWaitHint = attente;
    Etat.dwControlsAccepted =
        etat == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PRESHUTDOWN | SERVICE_ACCEPT_SHUTDOWN : 0;
    Etat.dwCheckPoint = (etat == SERVICE_RUNNING || etat == SERVICE_STOPPED) ? 0 : Etat.dwCheckPoint + 1;
    if (RapporteEtat)
        RapporteEtat(ContexteRapport, Etat);
}

DWORD WINAPI THoteService::PointsControle(void *hote)
{
    auto *soi = static_cast<THoteService *>(hote);
    while (::WaitForSingleObject(soi->FinPointsControle.get(), PeriodePointsControleMs) == WAIT_TIMEOUT)
        soi->Rapporte(SERVICE_STOP_PENDING, 0, AttenteArretMs);
    return 0;
}

void THoteService::DemandeArret() noexcept
{
    if (ArretDemande.exchange(true))
        return;
    Rapporte(SERVICE_STOP_PENDING, 0, AttenteArretMs);
    // The checkpoints go on while the watch closes, however long a step of it takes.
    FinPointsControle.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (FinPointsControle)
        FilPointsControle.reset(::CreateThread(nullptr, 0, &THoteService::PointsControle, this, 0, nullptr));
    if (const HWND h = FenetreHote.load())
        ::PostMessageA(h, MessageArret, 0, 0);
}

uint32_t THoteService::Execute(TRapporte rapporte, void *contexte)
{
    RapporteEtat = rapporte;
    ContexteRapport = contexte;
    uint32_t code = 0;
    if (const uint32_t creation = CreeFenetre(NomClasse, 0, 0, "", 0, 0, 0, 0, HWND_MESSAGE, 0)) {
        Rapporte(SERVICE_STOPPED, creation);
        return creation;
    }
    FenetreHote.store(Handle());
    // Before the server list is read, which may take long (a share at boot).
    Rapporte(SERVICE_RUNNING);
    uint32_t creationSurveillance = 0;
    if (!ArretDemande.load()) {
        try {
            Surveillance = std::make_unique<TSurveillance>(static_cast<TObservateurSurveillance &>(*this));
            creationSurveillance = Surveillance->Cree();
        } catch (const std::bad_alloc &) {
            creationSurveillance = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (creationSurveillance != 0) {
        code = creationSurveillance;
    } else if (Surveillance) {
        // The start-up's own words reach the log file even when the watch cannot start.
        FichierLog = Dossier.empty() ? std::string() : Dossier + "\\" + NomFichierLogService;
        // Before the start-up's words, so that a console attaching later finds them in the pane's tail; the pipe
        // itself opens once the rows exist.
        if (!NomTuyau.empty()) {
            try {
                Consoles = std::make_unique<TDiffusionSurveillance>(*Surveillance, NomTuyau, nullptr, Compte);
            } catch (const std::bad_alloc &) {
                Consoles.reset();
            }
        }
        Surveillance->Prepare(Arguments);
        if (Surveillance->Parametres().ZoneNotification)
            LigneVolet(TexteAnsi("Argument \"/zone-notification\" ignoré : le service n'a pas de bureau."));
        std::string garde;
        const bool redemarrage = Dossier.empty() ||
                                 LitFichierEntier(Dossier + "\\" + NomFichierRedemarrage, garde) != 0 ||
                                 garde.rfind('0', 0) != 0;
        Surveillance->Demarre(Dossier,
                              TexteAnsi("Service ") + NomServiceSurveillance + TexteAnsi(", compte ") + Compte);
        if (!Surveillance->Demarree()) {
            SignaleEvenement(TGenreEvenement::DemarrageImpossible,
                             TexteAnsi("La surveillance n'a pas pu démarrer : voir ") + FichierLog);
            (void)TermineEvenements(1000);
            code = CodeDemarrageImpossible;
        } else {
            Surveillance->DefinitRedemarrage(redemarrage);
            GardeRedemarrage = true;
            OuvreTuyau();
            if (ArretDemande.load())
                Arrete();
            MSG msg{};
            DWORD depuis = ::GetTickCount();
            for (;;) {
                if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    depuis = ::GetTickCount();
                    ::MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
                    continue;
                }
                if (msg.message == WM_QUIT)
                    break;
                ::DispatchMessageA(&msg);
                // Timers and the quit request are held back behind posted messages: a flooded queue still gets them.
                if (::GetTickCount() - depuis >= PeriodeMessagesRetenusMs) {
                    if (TraiteMessagesRetenus().Quitter)
                        break;
                    depuis = ::GetTickCount();
                }
            }
        }
    }
    if (Surveillance)
        Surveillance->Libere();
    // After the end line, which the consoles still get.
    Consoles.reset();
    Surveillance.reset();
    if (FilPointsControle) {
        ::SetEvent(FinPointsControle.get());
        ::WaitForSingleObject(FilPointsControle.get(), INFINITE);
        FilPointsControle.reset();
    }
    FenetreHote.store(nullptr);
    Detruit();
    // The last word: the process may be ended as soon as the Service Control Manager has it.
    Rapporte(SERVICE_STOPPED, code);
    return code;
}

void THoteService::Arrete()
{
    if (!Surveillance) {
        ::PostQuitMessage(0);
        return;
    }
    switch (Surveillance->Ferme()) {
    case TSurveillance::TFermeture::Faite:
    case TSurveillance::TFermeture::Refusee:
        ::PostQuitMessage(0);
        break;
    default:
        break; // ArretPret follows once the cycle has unwound
    }
}

void THoteService::OuvreTuyau()
{
    if (NomTuyau.empty() || !Surveillance || TuyauOuvert || !Consoles)
        return;
    const uint32_t code = Consoles->Demarre();
    if (code == 0) {
        TuyauOuvert = true;
        if (EchecTuyauDit)
            Surveillance->Journalise(TexteAnsi("Tuyau des consoles ouvert : les consoles montrent ce service."));
        return;
    }
    if (EchecTuyauDit)
        return;
    EchecTuyauDit = true;
    // Another process holding the name could pose as the service: the consoles are refused rather than misled.
    const std::string texte = TexteErreurSysteme(code);
    Surveillance->Journalise(TexteAnsi("Tuyau des consoles non ouvert (") +
                             (texte.empty() ? "Erreur " + std::to_string(code) : texte) +
                             TexteAnsi(") : aucune console ne montrera ce service."));
}

void THoteService::LignesJournal(const std::vector<std::string> &lignes)
{
    if (Consoles)
        Consoles->LignesJournal(lignes);
}

void THoteService::LigneModifiee(int ligne, uint32_t changements)
{
    if (Consoles)
        Consoles->LigneModifiee(ligne, changements);
}

void THoteService::Affiche()
{
    if (Consoles)
        Consoles->Affiche();
}

void THoteService::FrisesModifiees()
{
    if (Consoles)
        Consoles->FrisesModifiees();
}

void THoteService::FinCycle(const TFinCycle &fin)
{
    if (Consoles)
        Consoles->FinCycle(fin);
    if (!TuyauOuvert)
        OuvreTuyau();
    if (RedemarrageEnAttente)
        EcritRedemarrage(RedemarrageActif);
}

void THoteService::ArretPret()
{
    ::PostQuitMessage(0);
}

void THoteService::LigneVolet(const std::string &ligne)
{
    // No pane: the start-up's words go to the log file, and to the consoles' panes.
    EcritLog(ligne);
    if (Consoles)
        Consoles->LigneVolet(ligne);
}

void THoteService::RedemarrageModifie(bool actif)
{
    if (Consoles)
        Consoles->RedemarrageModifie(actif);
    EcritRedemarrage(actif);
}

void THoteService::EcritRedemarrage(bool actif)
{
    if (!GardeRedemarrage || Dossier.empty())
        return;
    // Held by another program: the previous file stays whole, and the switch is written again at each cycle's end.
    RedemarrageEnAttente = RemplaceFichier(Dossier + "\\" + NomFichierRedemarrage, actif ? "1\r\n" : "0\r\n") != 0;
}

LRESULT THoteService::GereMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MessageArret) {
        Arrete();
        return 0;
    }
    return TUiFenetre::GereMessage(message, wParam, lParam);
}
