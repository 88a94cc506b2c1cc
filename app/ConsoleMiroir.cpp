// The console as the service's window: while the service runs, its watch is read from the service's local pipe
// (a snapshot, then every change) and shown as the console's own would be; the user's actions go to the service,
// which applies them and says so. The pipe's server must be the service's own process: another program that took the
// name while the service was stopped could show a false state or take the actions.
#include "app/FVavovirudEzedivu.h"
#include "common/CodesResultat.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "platform/AppelsDifferes.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>

// What the pipe's thread hands the window: bytes gathered until the window takes them, with one call posted at a time
// whatever their pace (a window that lags never fills its thread's queue, and no byte is dropped by a refused post).
struct TForm1::TEntreeService
{
    std::mutex Verrou;
    std::string Octets;
    bool Annonce = false;  // a call to take them is posted
    bool Rompue = false;   // the pipe broke once the bytes are taken
    uint32_t Raison = 0;
    bool Debordee = false; // the window lagged past the bound: the link is to be taken afresh
};

namespace {
// Bytes from the service that a lagging window may hold before the link is taken afresh (a snapshot of 10 000 rows
// with their strips is a few megabytes).
constexpr size_t BorneEntreeService = 64 * 1024 * 1024;
// Bytes taken per turn of the window's loop: painting and input go on between turns.
constexpr size_t TrancheEntreeService = 256 * 1024;

std::string TexteErreur(uint32_t code)
{
    const std::string texte = TexteErreurSysteme(code);
    return texte.empty() ? "Erreur " + std::to_string(code) : texte;
}
} // namespace

const char *TForm1::NomTuyauService = NomTuyauSurveillance;
TAppelsTuyau TForm1::AppelsTuyauService = AppelsTuyauWin32();

void TForm1::ConnecteService(const TEtatServiceSurveillance &etat)
{
    if (LiaisonService || etat.Etat != SERVICE_RUNNING || etat.Pid == 0 || etat.Pid == PidSansRetour)
        return;
    const HWND recepteur = RecepteurAppelsDuThread();
    if (!recepteur)
        return;
    auto liaison = std::make_unique<TClientTuyau>(AppelsTuyauService);
    const uint32_t numero = ++NumeroLiaison;
    TRappelsTuyau rappels;
    const std::weak_ptr<char> temoin = Vivant;
    std::shared_ptr<TEntreeService> entree;
    try {
        entree = std::make_shared<TEntreeService>();
    } catch (const std::bad_alloc &) {
        return;
    }
    // Posts the call that takes the bytes, unless one is already on its way; under the lock.
    const auto annonce = [this, recepteur, numero, temoin](TEntreeService &e) {
        if (e.Annonce)
            return;
        e.Annonce = PosteAppel(recepteur, [this, numero, temoin] {
            if (temoin.lock())
                PrendEntreeService(numero);
        });
    };
    rappels.SurOctets = [entree, annonce](std::string octets) {
        const std::lock_guard<std::mutex> garde(entree->Verrou);
        if (entree->Debordee)
            return;
        try {
            if (entree->Octets.size() + octets.size() > BorneEntreeService)
                entree->Debordee = true;
            else
                entree->Octets += octets;
        } catch (const std::bad_alloc &) {
            entree->Debordee = true;
        }
        if (entree->Debordee)
            entree->Octets.clear();
        annonce(*entree);
    };
    rappels.SurRupture = [entree, annonce](uint32_t raison) {
        const std::lock_guard<std::mutex> garde(entree->Verrou);
        entree->Rompue = true;
        entree->Raison = raison;
        annonce(*entree);
    };
    const uint32_t code = liaison->Connecte(NomTuyauService, etat.Pid, std::move(rappels), 1000);
    if (code != 0) {
        // The service may not have opened its pipe yet: only a new reason is worth a line.
        if (code == EchecLiaisonSignale || code == ERROR_FILE_NOT_FOUND || code == ERROR_PIPE_BUSY)
            return;
        EchecLiaisonSignale = code;
        if (code == ERROR_ACCESS_DENIED)
            Memo1.AjouteLigne(TexteAnsi("Service de surveillance : accès réservé aux administrateurs"));
        else if (code == CodeServeurTuyauUsurpe)
            Memo1.AjouteLigne(TexteAnsi("Service de surveillance : le tuyau ") + NomTuyauService +
                              TexteAnsi(" n'est pas tenu par le service (processus ") + std::to_string(etat.Pid) +
                              TexteAnsi(" attendu) : rien n'en est montré ni ne lui est envoyé."));
        else
            Memo1.AjouteLigne(TexteAnsi("Service de surveillance : tuyau non ouvert (") + TexteErreur(code) + ")");
        return;
    }
    std::vector<uint8_t> bonjour;
    if (EncodeMessage(TBonjourConsoleTuyau{}, bonjour) != 0 ||
        liaison->Envoie(std::string(bonjour.begin(), bonjour.end())) != 0) {
        (void)liaison->Ferme();
        return;
    }
    LecteurService.emplace(TSensTuyau::VersConsole);
    PidLiaison = etat.Pid;
    EntreeService = std::move(entree);
    LiaisonService = std::move(liaison);
}

void TForm1::PrendEntreeService(uint32_t numero)
{
    if (numero != NumeroLiaison || !EntreeService)
        return;
    const std::shared_ptr<TEntreeService> entree = EntreeService;
    std::string octets;
    bool rompue = false, debordee = false;
    uint32_t raison = 0;
    {
        const std::lock_guard<std::mutex> garde(entree->Verrou);
        debordee = entree->Debordee;
        if (entree->Octets.size() <= TrancheEntreeService) {
            octets.swap(entree->Octets);
        } else {
            try {
                octets.assign(entree->Octets, 0, TrancheEntreeService);
                entree->Octets.erase(0, TrancheEntreeService);
            } catch (const std::bad_alloc &) {
                octets.swap(entree->Octets);
            }
        }
        rompue = entree->Rompue && entree->Octets.empty();
        raison = entree->Raison;
        entree->Annonce = false;
        // More than a turn's worth: the rest is taken at the next turn, after what else the window has to do.
        if (!entree->Octets.empty() && !debordee) {
            const std::weak_ptr<char> temoin = Vivant;
            entree->Annonce = PosteAppel(RecepteurAppelsDuThread(), [this, numero, temoin] {
                if (temoin.lock())
                    PrendEntreeService(numero);
            });
        }
    }
    if (debordee) {
        FinLiaison(TexteAnsi("Service de surveillance : cette console ne suit plus ce que le service envoie, "
                             "liaison reprise"));
        return;
    }
    OctetsService(numero, octets);
    if (rompue)
        RuptureService(numero, raison);
}

void TForm1::OctetsService(uint32_t numero, const std::string &octets)
{
    if (numero != NumeroLiaison || !LiaisonService || !LecteurService)
        return;
    std::span<const uint8_t> reste(reinterpret_cast<const uint8_t *>(octets.data()), octets.size());
    bool vues = false;
    // The journal's lines of these bytes go to the pane in one append: an edit control takes long per append.
    GroupeLignesService = true;
    while (!reste.empty() && LiaisonService) {
        TMessageTuyau message;
        const TLecteurTrames::TLecture lecture = LecteurService->Prend(reste, message);
        if (lecture == TLecteurTrames::TLecture::Incomplet)
            break;
        if (lecture == TLecteurTrames::TLecture::Erreur) {
            PidSansRetour = PidLiaison;
            GroupeLignesService = false;
            if (LecteurService->Erreur() == TErreurTuyau::Version)
                FinLiaison(TexteAnsi("Service de surveillance : version ") +
                           std::to_string(LecteurService->VersionAnnoncee()) + TexteAnsi(" du service, ") +
                           std::to_string(VersionTuyau) + TexteAnsi(" de cette console : rien n'en est montré."));
            else
                FinLiaison(TexteAnsi("Service de surveillance : message illisible, liaison fermée"));
            return;
        }
        MessageService(message);
        vues = true;
    }
    GroupeLignesService = false;
    VideLignesService();
    // What the bytes changed is painted once they are all applied.
    if (vues && ListViewServeurs.Handle())
        ::UpdateWindow(ListViewServeurs.Handle());
}

void TForm1::MessageService(const TMessageTuyau &message)
{
    if (std::holds_alternative<TAccueilTuyau>(message))
        return;
    if (const auto *refus = std::get_if<TRefusTuyau>(&message)) {
        // Too many consoles may be fewer later: tried again, told once. Any other refusal holds for this process.
        const uint32_t signale = 0xFFFF0000u | static_cast<uint32_t>(refus->Raison);
        if (refus->Raison != TRaisonRefus::TropDeConsoles)
            PidSansRetour = PidLiaison;
        const bool dejaDit = EchecLiaisonSignale == signale;
        EchecLiaisonSignale = signale;
        FinLiaison(dejaDit ? std::string()
                           : TexteAnsi("Service de surveillance : console refusée (") + refus->Texte + ")");
        return;
    }
    if (const auto *accuse = std::get_if<TAccuseTuyau>(&message)) {
        const auto trouve = ActionsEnAttente.find(accuse->Id);
        if (trouve == ActionsEnAttente.end())
            return;
        const TActionTuyau action = trouve->second;
        ActionsEnAttente.erase(trouve);
        if (accuse->Code != 0) {
            VideLignesService();
            Memo1.AjouteLigne(TexteAnsi("Action refusée par le service : ") + TexteAction(action, Miroir) + " (" +
                              TexteErreur(accuse->Code) + ")");
            RetablitControles();
        }
        return;
    }
    const bool avant = Miroir.Etape() == TMiroirSurveillance::TEtape::Attache;
    if (const uint32_t code = Miroir.Applique(message, *this)) {
        PidSansRetour = PidLiaison;
        FinLiaison(TexteAnsi("Service de surveillance : message hors de propos (") + TexteErreur(code) +
                   TexteAnsi("), liaison fermée"));
        return;
    }
    if (!avant && Miroir.Etape() == TMiroirSurveillance::TEtape::Attache) {
        // Caught up: the rows are the service's. The controls act on it from now on.
        StatusBar1.DefinitTexte(0, TexteAnsi("Service affiché, compte ") + Miroir.Compte());
        for (const HWND controle :
             {ButtonToutCocher.Handle(), ButtonRienCocher.Handle(), CheckBoxRedemarrer.Handle()})
            ::EnableWindow(controle, TRUE);
        EchecLiaisonSignale = 0;
        VideLignesService();
        Memo1.AjouteLigne(TexteAnsi("Service de surveillance affiché : ") + std::to_string(Miroir.NombreLignes()) +
                          TexteAnsi(" serveur(s)"));
    }
}

void TForm1::RuptureService(uint32_t numero, uint32_t raison)
{
    if (numero != NumeroLiaison || !LiaisonService)
        return;
    (void)raison;
    FinLiaison(TexteAnsi("Service de surveillance : liaison perdue (service arrêté ou redémarré)"));
}

void TForm1::FinLiaison(const std::string &ligne)
{
    VideLignesService();
    if (LiaisonService)
        (void)LiaisonService->Ferme();
    LiaisonService.reset();
    LecteurService.reset();
    EntreeService.reset();
    ++NumeroLiaison;
    if (!ligne.empty())
        Memo1.AjouteLigne(ligne);
    if (!ActionsEnAttente.empty()) {
        // Perhaps applied, perhaps not: the next snapshot shows what the service holds.
        Memo1.AjouteLigne(std::to_string(ActionsEnAttente.size()) +
                          TexteAnsi(" action(s) sans réponse du service : l'état repris à la reconnexion dira si "
                                    "elles ont été faites."));
        ActionsEnAttente.clear();
    }
    const bool attache = Miroir.Etape() == TMiroirSurveillance::TEtape::Attache;
    Miroir.Detache(*this);
    if (!attache)
        return;
    DateDernierEtat = TexteDateHeure(Maintenant());
    StatusBar1.DefinitTexte(0, TexteAnsi("Service arrêté — état du ") + DateDernierEtat);
    // Nothing known now: neither red nor green.
    EtatAffiche = TEtatGlobal::RienSurveille;
    SignaleBarreDesTaches(BarreDesTaches.DefinitPastille(TUiBarreDesTaches::TPastille::Grise,
                                                         TexteAnsi("État du service inconnu")));
    if (Zone)
        (void)Zone->Modifie(IconesZone[0].Handle(), TexteAnsi("Surveille les services VESK : état inconnu"));
    if (ListViewServeurs.Handle())
        ::UpdateWindow(ListViewServeurs.Handle());
}

uint32_t TForm1::EnvoieAction(TGenreAction genre, int ligne, uint32_t minutes)
{
    TActionTuyau action;
    action.Id = ProchaineAction++;
    action.Genre = genre;
    action.Ligne = static_cast<uint32_t>(ligne);
    action.Minutes = minutes;
    uint32_t code = ERROR_PIPE_NOT_CONNECTED;
    if (LiaisonService && Miroir.Etape() == TMiroirSurveillance::TEtape::Attache) {
        try {
            std::vector<uint8_t> octets;
            code = EncodeMessage(action, octets);
            if (code == 0)
                code = LiaisonService->Envoie(std::string(octets.begin(), octets.end()));
            if (code == 0)
                ActionsEnAttente[action.Id] = action;
        } catch (const std::exception &) {
            code = Code::MemoireInsuffisante;
        }
    }
    if (code == 0)
        return 0;
    Memo1.AjouteLigne(TexteAnsi("Action non transmise au service : ") + TexteAction(action, Miroir) + " (" +
                      TexteErreur(code) + TexteAnsi(") ; rien n'a changé."));
    RetablitControles();
    return code;
}

void TForm1::RetablitControles()
{
    CheckBoxRedemarrer.DefinitCochee(Miroir.Redemarrage());
    MarquesDuService = true;
    const int n = std::min(Miroir.NombreLignes(), ListViewServeurs.NombreLignes());
    for (int i = 0; i < n; ++i)
        ListViewServeurs.DefinitCoche(i, Miroir.Ligne(i).Coche);
    MarquesDuService = false;
}

std::string TForm1::TexteAction(const TActionTuyau &action, const TMiroirSurveillance &miroir)
{
    const std::string serveur = static_cast<int>(action.Ligne) < miroir.NombreLignes()
                                    ? miroir.Ligne(static_cast<int>(action.Ligne)).Nom
                                    : TexteAnsi("ligne ") + std::to_string(action.Ligne + 1);
    switch (action.Genre) {
    case TGenreAction::Coche:
        return TexteAnsi("cocher ") + serveur;
    case TGenreAction::Decoche:
        return TexteAnsi("décocher ") + serveur;
    case TGenreAction::ToutCocher:
        return TexteAnsi("tout cocher");
    case TGenreAction::RienCocher:
        return TexteAnsi("tout décocher");
    case TGenreAction::RedemarrageActif:
        return TexteAnsi("activer le redémarrage");
    case TGenreAction::RedemarrageInactif:
        return TexteAnsi("désactiver le redémarrage");
    case TGenreAction::Maintenance:
        return TexteAnsi("maintenance de ") + serveur;
    case TGenreAction::FinMaintenance:
        return TexteAnsi("fin de maintenance de ") + serveur;
    }
    return TexteAnsi("action");
}
