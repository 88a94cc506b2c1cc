#include "watch/DiffusionSurveillance.h"

#include "common/CodesResultat.h"
#include "common/Textes.h"
#include "platform/AppelsDifferes.h"
#include "watch/EtatConsole.h"
#include "watch/EtatGlobal.h"
#include "watch/Surveillance.h"

#include <exception>
#include <new>
#include <utility>

namespace {
TOptionsServeurTuyau OptionsDiffusion()
{
    TOptionsServeurTuyau options;
    const TRefusTuyau refus{VersionTuyau, TRaisonRefus::TropDeConsoles,
                            TexteAnsi("Le service sert déjà autant de consoles qu'il en accepte.")};
    // Without it, a console beyond the limit only sees its pipe close.
    (void)EncodeMessage(refus, options.OctetsRefus);
    return options;
}

// Why a console's bytes could not be read, for the journal (UTF-8).
const char *RaisonErreur(TErreurTuyau erreur) noexcept
{
    switch (erreur) {
    case TErreurTuyau::Magique:
        return "octets étrangers au tuyau";
    case TErreurTuyau::Version:
        return "autre version";
    case TErreurTuyau::TypeInconnu:
        return "message de type inconnu";
    case TErreurTuyau::TropGrand:
        return "message trop long";
    case TErreurTuyau::ContenuInvalide:
        return "message illisible";
    case TErreurTuyau::Memoire:
        return "mémoire insuffisante";
    case TErreurTuyau::Aucune:
        break;
    }
    return "erreur inconnue";
}

// A reader's error as a code for the server's report.
uint32_t CodeErreur(TErreurTuyau erreur) noexcept
{
    return erreur == TErreurTuyau::Memoire ? Code::MemoireInsuffisante : Code::DonneesInvalides;
}
} // namespace

std::string TexteParametres(const TArgumentsConsole &a)
{
    std::string texte;
    const auto ajoute = [&texte](const std::string &s) {
        if (!texte.empty())
            texte += ' ';
        texte += s;
    };
    if (a.Simultanes > 1)
        ajoute("/simultanes:" + std::to_string(a.Simultanes));
    if (a.RedemarrerSiMuet)
        ajoute("/redemarrer-si-muet");
    if (a.PanneGenerale != 0)
        ajoute("/panne-generale:" + std::to_string(a.PanneGenerale));
    if (a.Tentatives != 0)
        ajoute("/tentatives:" + std::to_string(a.Tentatives));
    if (a.Maintenance)
        ajoute(a.CheminMaintenance.empty() ? std::string("/maintenance") : "/maintenance:" + a.CheminMaintenance);
    if (a.FriseHeures != 0)
        ajoute("/frise:" + std::to_string(a.FriseHeures));
    if (a.ZoneNotification)
        ajoute("/zone-notification");
    return texte;
}

TDiffusionSurveillance::TDiffusionSurveillance(TSurveillance &surveillance, std::string nomTuyau,
                                               HWND recepteurSurveillance, std::string compte)
    : Surveillance(surveillance), Recepteur(recepteurSurveillance ? recepteurSurveillance : RecepteurAppelsDuThread()),
      Compte(std::move(compte)), Vivant(std::make_shared<char>(0)), Temoin(Vivant),
      Serveur(std::move(nomTuyau), OptionsDiffusion(), *this)
{
}

TDiffusionSurveillance::~TDiffusionSurveillance()
{
    Arrete();
}

uint32_t TDiffusionSurveillance::Demarre() noexcept
{
    if (!Recepteur)
        return ERROR_INVALID_WINDOW_HANDLE;
    return Serveur.Demarre();
}

void TDiffusionSurveillance::Arrete() noexcept
{
    Serveur.Arrete();
    // The server's thread is gone: its readers are ours now.
    Lecteurs.clear();
    Pretes.clear();
    Lot.clear();
}

bool TDiffusionSurveillance::Poste(std::function<void()> appel) noexcept
{
    try {
        return PosteAppel(Recepteur, [temoin = Temoin, appel = std::move(appel)] {
            if (temoin.lock())
                appel();
        });
    } catch (const std::exception &) {
        return false;
    }
}

// Server's thread.
void TDiffusionSurveillance::ClientConnecte(uint32_t client, DWORD pid) noexcept
{
    try {
        Lecteurs[client] = std::make_unique<TLecteurClient>(pid);
    } catch (const std::exception &) {
        // Its first bytes find no reader and break it.
    }
}

uint32_t TDiffusionSurveillance::OctetsRecus(uint32_t client, std::span<const uint8_t> octets) noexcept
{
    const auto trouve = Lecteurs.find(client);
    if (trouve == Lecteurs.end() || !trouve->second)
        return Code::MemoireInsuffisante;
    TLecteurClient &lecteur = *trouve->second;
    // Refused: what it sends until its pipe closes is not read.
    if (lecteur.Refuse)
        return 0;
    while (!octets.empty()) {
        TMessageTuyau message;
        switch (lecteur.Lecteur.Prend(octets, message)) {
        case TLecteurTrames::TLecture::Incomplet:
            return 0;
        case TLecteurTrames::TLecture::Erreur: {
            const TErreurTuyau erreur = lecteur.Lecteur.Erreur();
            if (erreur == TErreurTuyau::Version) {
                // Breaking it here would clear its queue: the refusal is written first, then its pipe closes.
                lecteur.Refuse = true;
                try {
                    std::vector<uint8_t> refus;
                    const std::string texte =
                        TexteAnsi("Version ") + std::to_string(lecteur.Lecteur.VersionAnnoncee()) +
                        TexteAnsi(" de la console, ") + std::to_string(VersionTuyau) + TexteAnsi(" du service.");
                    if (EncodeMessage(TRefusTuyau{VersionTuyau, TRaisonRefus::AutreVersion, texte}, refus) == 0 &&
                        Serveur.Congedie(client, std::move(refus), Code::DonneesInvalides) == 0) {
                        (void)Poste([this, client, pid = lecteur.Pid] {
                            Surveillance.Journalise(TexteAnsi("Console n°") + std::to_string(client) +
                                                    TexteAnsi(" (processus ") + std::to_string(pid) +
                                                    TexteAnsi(") refusée : autre version"));
                        });
                        return 0;
                    }
                } catch (const std::exception &) {
                }
            }
            return Rompt(client, lecteur, RaisonErreur(erreur), CodeErreur(erreur));
        }
        case TLecteurTrames::TLecture::Trame:
            if (const uint32_t code = MessageRecu(client, lecteur, message))
                return code;
            break;
        }
    }
    return 0;
}

uint32_t TDiffusionSurveillance::MessageRecu(uint32_t client, TLecteurClient &lecteur, TMessageTuyau &message) noexcept
{
    if (std::holds_alternative<TBonjourConsoleTuyau>(message)) {
        if (lecteur.Bonjour)
            return Rompt(client, lecteur, "second bonjour", Code::DonneesInvalides);
        lecteur.Bonjour = true;
        lecteur.Compte = Serveur.CompteClient(client);
        if (!Poste([this, client] { EnvoieInstantane(client); }))
            return Rompt(client, lecteur, "instantané impossible à demander", Code::MemoireInsuffisante);
        return 0;
    }
    if (const TActionTuyau *action = std::get_if<TActionTuyau>(&message)) {
        if (!lecteur.Bonjour)
            return Rompt(client, lecteur, "action avant le bonjour", Code::DonneesInvalides);
        if (!Poste([this, client, a = *action, compte = lecteur.Compte] { Applique(client, a, compte); }))
            return Rompt(client, lecteur, "action impossible à transmettre", Code::MemoireInsuffisante);
        return 0;
    }
    // The reader takes only the console's types.
    return Rompt(client, lecteur, "message inattendu", Code::DonneesInvalides);
}

uint32_t TDiffusionSurveillance::Rompt(uint32_t client, const TLecteurClient &lecteur, const std::string &raison,
                                       uint32_t code) noexcept
{
    try {
        const std::string ligne = TexteAnsi("Console n°") + std::to_string(client) + TexteAnsi(" (processus ") +
                                  std::to_string(lecteur.Pid) + TexteAnsi(") déconnectée : ") + TexteAnsi(raison);
        (void)Poste([this, ligne] { Surveillance.Journalise(ligne); });
    } catch (const std::exception &) {
        // The console goes all the same; only the line is lost.
    }
    return code;
}

void TDiffusionSurveillance::ClientDeconnecte(uint32_t client, TRaisonDeconnexion raison, uint32_t code) noexcept
{
    // A console that closes, or the service's stop, is the ordinary end; these two are worth a line.
    const auto trouve = Lecteurs.find(client);
    if (trouve != Lecteurs.end() && trouve->second) {
        if (raison == TRaisonDeconnexion::FileDebordee)
            (void)Rompt(client, *trouve->second, "elle ne lit plus ce que le service lui envoie", 0);
        else if (raison == TRaisonDeconnexion::ErreurES)
            (void)Rompt(client, *trouve->second, "erreur n°" + std::to_string(code) + " du tuyau", 0);
    }
    Lecteurs.erase(client);
    // Ids are never reused: a late removal cannot touch another console.
    (void)Poste([this, client] { Pretes.erase(client); });
}

// Watch's thread.
std::vector<uint8_t> TDiffusionSurveillance::OctetsFrise(int ligne) const
{
    std::vector<uint8_t> octets;
    if (Surveillance.EchelleFrise())
        if (const TSurveilleUnServeur *s = Surveillance.Surveillant(ligne))
            s->Frise.VersOctets(octets);
    return octets;
}

TLigneTuyau TDiffusionSurveillance::LigneActuelle(int ligne) const
{
    const TLigneSurveillance &l = Surveillance.Ligne(ligne);
    TLigneTuyau t;
    t.Nom = l.Nom;
    t.Coche = l.Coche;
    t.Image = static_cast<uint8_t>(l.Image);
    for (int c = 0; c < TRepereLignes::NombreColonnesTexte; ++c)
        t.Textes[static_cast<size_t>(c)] = l.Textes[c];
    t.Frise = OctetsFrise(ligne);
    return t;
}

void TDiffusionSurveillance::EnvoieInstantane(uint32_t client) noexcept
{
    // The changes gathered so far are older than the snapshot: they go to the consoles that had theirs, not to this one.
    Envoie();
    try {
        std::vector<uint8_t> octets;
        uint32_t code = EncodeMessage(TAccueilTuyau{}, octets);
        const int n = Surveillance.NombreLignes();
        TDebutInstantane debut;
        debut.NombreLignes = static_cast<uint32_t>(n);
        debut.Redemarrage = RedemarrageActif;
        debut.HeuresFrise = Surveillance.EchelleFrise() ? Surveillance.EchelleFrise()->Heures() : 0;
        debut.Parametres = TexteParametres(Surveillance.Parametres());
        debut.Compte = Compte;
        if (code == 0)
            code = EncodeMessage(debut, octets);
        std::vector<TLigneTuyau> lignes;
        lignes.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            lignes.push_back(LigneActuelle(i));
        if (code == 0)
            code = EncodeLignesInstantane(0, lignes, octets);
        if (code == 0 && !Queue.empty()) {
            const std::vector<std::string> queue(Queue.begin(), Queue.end());
            code = EncodeJournalInstantane(queue, octets);
        }
        if (code == 0)
            code = EncodeMessage(TFinInstantane{}, octets);
        if (code != 0)
            return;
        // Outside the bound, so that a large watch does not drop a console still attaching; later changes follow
        // it in the same queue.
        if (Serveur.Envoie(client, std::move(octets), true) == 0)
            Pretes.insert(client);
    } catch (const std::exception &) {
        // Not ready: it gets no live change, and its user sees no snapshot come.
    }
}

uint32_t TDiffusionSurveillance::Execute(const TActionTuyau &action, const std::string &compte)
{
    const bool ligneValide = action.Ligne < static_cast<uint32_t>(Surveillance.NombreLignes());
    const int ligne = static_cast<int>(action.Ligne);
    // What lessens the watch is journaled with whoever asked it, before it is done.
    const std::string depuis =
        TexteAnsi(" depuis la console de ") + (compte.empty() ? TexteAnsi("compte inconnu") : compte);
    switch (action.Genre) {
    case TGenreAction::Coche:
    case TGenreAction::Decoche:
        if (!ligneValide)
            return Code::ParametreInvalide;
        if (action.Genre == TGenreAction::Decoche && Surveillance.Ligne(ligne).Coche)
            Surveillance.Journalise(TexteAnsi("Serveur ") + Surveillance.Ligne(ligne).Nom + TexteAnsi(" décoché") +
                                    depuis);
        Surveillance.CocheLigne(ligne, action.Genre == TGenreAction::Coche);
        // A console's change outlives a crash of the service: kept at once, not only at its stop.
        SauveSelection();
        return 0;
    case TGenreAction::ToutCocher:
        Surveillance.ToutCocher();
        SauveSelection();
        return 0;
    case TGenreAction::RienCocher:
        Surveillance.Journalise(TexteAnsi("Tous les serveurs décochés") + depuis);
        Surveillance.RienCocher();
        SauveSelection();
        return 0;
    case TGenreAction::RedemarrageActif:
    case TGenreAction::RedemarrageInactif:
        if (action.Genre == TGenreAction::RedemarrageInactif && RedemarrageActif)
            Surveillance.Journalise(TexteAnsi("Redémarrage du service désactivé") + depuis);
        Surveillance.DefinitRedemarrage(action.Genre == TGenreAction::RedemarrageActif);
        return 0;
    case TGenreAction::Maintenance:
    case TGenreAction::FinMaintenance:
        // The file's change is made away from this thread; its outcome is journaled when it comes back.
        if (!ligneValide || !Surveillance.AvecMaintenance())
            return Code::ParametreInvalide;
        if (action.Genre == TGenreAction::Maintenance)
            Surveillance.Journalise(TexteAnsi("Maintenance de ") + Surveillance.Ligne(ligne).Nom +
                                    TexteAnsi(" pour ") + std::to_string(action.Minutes) + TexteAnsi(" min demandée") +
                                    depuis);
        else
            Surveillance.Journalise(TexteAnsi("Fin de maintenance de ") + Surveillance.Ligne(ligne).Nom +
                                    TexteAnsi(" demandée") + depuis);
        Surveillance.DemandeMaintenance(ligne, action.Genre == TGenreAction::Maintenance ? action.Minutes : 0);
        return 0;
    }
    return Code::ParametreInvalide;
}

void TDiffusionSurveillance::Applique(uint32_t client, const TActionTuyau &action, const std::string &compte) noexcept
{
    uint32_t resultat = 0;
    try {
        resultat = Execute(action, compte);
    } catch (const std::exception &) {
        // The watch ran short of memory on the way: the console is told the action may not be done.
        resultat = Code::MemoireInsuffisante;
    }
    try {
        std::vector<uint8_t> octets;
        // After the changes the action made.
        Envoie();
        if (EncodeMessage(TAccuseTuyau{action.Id, resultat}, octets) == 0)
            (void)Serveur.Envoie(client, std::move(octets));
    } catch (const std::exception &) {
    }
}

void TDiffusionSurveillance::EnvoiePretes(const std::vector<uint8_t> &octets) noexcept
{
    // Gathered, then sent to each console at once: a cycle of many thousand rows makes as many changes, and a send
    // per change and console would slow the watch's own thread.
    try {
        Lot.insert(Lot.end(), octets.begin(), octets.end());
    } catch (const std::exception &) {
        Envoie();
        try {
            Lot = octets;
        } catch (const std::exception &) {
            // Short of memory: this change is missed.
        }
    }
    // Outside a cycle nothing else would send them soon.
    if (Lot.size() >= TailleLot || !Surveillance.EnCycle())
        Envoie();
}

void TDiffusionSurveillance::Envoie() noexcept
{
    if (Lot.empty())
        return;
    for (const uint32_t client : Pretes) {
        try {
            (void)Serveur.Envoie(client, Lot);
        } catch (const std::exception &) {
            // This console misses the changes; short of memory, the others may not.
        }
    }
    Lot.clear();
}

void TDiffusionSurveillance::Affiche() noexcept
{
    Envoie();
}

void TDiffusionSurveillance::GardeQueue(const std::vector<std::string> &lignes)
{
    for (const std::string &ligne : lignes) {
        Queue.push_back(ligne);
        CaracteresQueue += ligne.size() + 2;
    }
    while (CaracteresQueue > BorneQueueJournal && !Queue.empty()) {
        CaracteresQueue -= Queue.front().size() + 2;
        Queue.pop_front();
    }
}

void TDiffusionSurveillance::LigneVolet(const std::string &ligne) noexcept
{
    try {
        LignesJournal(std::vector<std::string>{ligne});
    } catch (const std::exception &) {
    }
}

void TDiffusionSurveillance::LignesJournal(const std::vector<std::string> &lignes) noexcept
{
    try {
        GardeQueue(lignes);
    } catch (const std::exception &) {
        // Short of memory, the tail is cut: a console attaching later sees less of the past.
        Queue.clear();
        CaracteresQueue = 0;
    }
    if (Pretes.empty())
        return;
    try {
        std::vector<uint8_t> octets;
        if (EncodeMessage(TLignesJournalTuyau{lignes}, octets) == 0)
            EnvoiePretes(octets);
        Envoie();
    } catch (const std::exception &) {
    }
}

void TDiffusionSurveillance::LigneModifiee(int ligne, uint32_t changements) noexcept
{
    if (Pretes.empty() || ligne < 0 || ligne >= Surveillance.NombreLignes())
        return;
    try {
        const TLigneSurveillance &l = Surveillance.Ligne(ligne);
        TLigneModifieeTuyau m;
        m.Ligne = static_cast<uint32_t>(ligne);
        m.Changements = changements;
        if (changements & ChangementLigne::Coche)
            m.Coche = l.Coche;
        if (changements & ChangementLigne::Image)
            m.Image = static_cast<uint8_t>(l.Image);
        for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
            if (changements & ChangementLigne::Texte(c))
                m.Textes[static_cast<size_t>(c - 1)] = l.Textes[c - 1];
        if (changements & ChangementLigne::Frise) {
            m.Frise = OctetsFrise(ligne);
            // A row with no strip to give has none changed.
            if (m.Frise.empty())
                m.Changements &= ~ChangementLigne::Frise;
        }
        std::vector<uint8_t> octets;
        if (m.Changements != 0 && EncodeMessage(m, octets) == 0)
            EnvoiePretes(octets);
    } catch (const std::exception &) {
    }
}

void TDiffusionSurveillance::FrisesModifiees() noexcept
{
    if (Pretes.empty() || !Surveillance.EchelleFrise())
        return;
    try {
        std::vector<uint8_t> octets;
        for (int i = 0; i < Surveillance.NombreLignes(); ++i) {
            TLigneModifieeTuyau m;
            m.Ligne = static_cast<uint32_t>(i);
            m.Changements = ChangementLigne::Frise;
            m.Frise = OctetsFrise(i);
            if (!m.Frise.empty())
                (void)EncodeMessage(m, octets);
        }
        if (!octets.empty())
            EnvoiePretes(octets);
    } catch (const std::exception &) {
    }
}

void TDiffusionSurveillance::RedemarrageModifie(bool actif) noexcept
{
    if (Pretes.empty())
        return;
    try {
        std::vector<uint8_t> octets;
        if (EncodeMessage(TRedemarrageModifieTuyau{actif}, octets) == 0)
            EnvoiePretes(octets);
        Envoie();
    } catch (const std::exception &) {
    }
}

void TDiffusionSurveillance::SauveSelection()
{
    const uint32_t code = Surveillance.SauveSelection();
    if (code == 0) {
        SelectionEnAttente = false;
        return;
    }
    // Held by another program (a backup, an antivirus): the change stays in the watch and is written later.
    if (!SelectionEnAttente) {
        const std::string texte = TexteErreurSysteme(code);
        Surveillance.Journalise(TexteAnsi("Sélection non enregistrée (") +
                                (texte.empty() ? "Erreur " + std::to_string(code) : texte) +
                                TexteAnsi(") : nouvel essai à la fin de chaque cycle"));
    }
    SelectionEnAttente = true;
}

void TDiffusionSurveillance::FinCycle(const TFinCycle &fin) noexcept
{
    if (SelectionEnAttente) {
        try {
            SauveSelection();
        } catch (const std::exception &) {
        }
    }
    if (Pretes.empty())
        return;
    try {
        TFinCycleTuyau m;
        m.Etat = EtatGlobal(fin.Bilan, fin.Suspendu);
        m.Bilan = fin.Bilan;
        m.Avis = fin.Avis;
        m.DemarrageReussi = fin.DemarrageReussi;
        m.SecondesSurveillance = fin.DemarrageReussi ? fin.SecondesSurveillance : 0;
        std::vector<uint8_t> octets;
        if (EncodeMessage(m, octets) == 0)
            EnvoiePretes(octets);
        Envoie();
    } catch (const std::exception &) {
    }
}
