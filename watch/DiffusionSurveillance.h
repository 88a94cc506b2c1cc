#pragma once
// The service's side of the pipe to its consoles: each console that says hello gets a snapshot of the watch as it
// stands, then every change the watch reports, in one queue so that a change is neither lost nor applied twice; its
// actions reach the watch through the watch's own calls, in arrival order, each acknowledged by its id. Everything
// about the watch happens on the watch's thread; the pipe server's thread only reads frames and posts what they ask.
#include "platform/ServeurTuyau.h"
#include "watch/ArgumentsConsole.h"
#include "watch/MessagesTuyau.h"
#include "watch/ObservateurSurveillance.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TSurveillance;

// The switches in force, as a command line would give them ("/simultanes:4 /frise:24"); empty when none is.
[[nodiscard]] std::string TexteParametres(const TArgumentsConsole &arguments);

class TDiffusionSurveillance : private TObservateurServeurTuyau
{
  public:
    // recepteurSurveillance: the receiver of calls (RecepteurAppelsDuThread) of the watch's thread, where the work
    // posted by the pipe server's thread runs; nullptr takes the constructing thread's, which must be the watch's.
    // compte: the account the service runs under, as the snapshot names it.
    TDiffusionSurveillance(TSurveillance &surveillance, std::string nomTuyau, HWND recepteurSurveillance,
                           std::string compte = {});
    ~TDiffusionSurveillance();
    TDiffusionSurveillance(const TDiffusionSurveillance &) = delete;
    TDiffusionSurveillance &operator=(const TDiffusionSurveillance &) = delete;

    // Opens the pipe: 0 or the Windows error (a name already held, no receiver of calls).
    [[nodiscard]] uint32_t Demarre() noexcept;
    // Drops every console and closes the pipe. On the watch's thread.
    void Arrete() noexcept;

    // What the host's TObservateurSurveillance is told, forwarded on the watch's thread to every console that has
    // its snapshot.
    void LignesJournal(const std::vector<std::string> &lignes) noexcept;
    // A line for the pane alone (the watch's start-up words): consoles show it as the journal's.
    void LigneVolet(const std::string &ligne) noexcept;
    void LigneModifiee(int ligne, uint32_t changements) noexcept;
    void FrisesModifiees() noexcept;
    void RedemarrageModifie(bool actif) noexcept;
    void FinCycle(const TFinCycle &fin) noexcept;
    // The watch is about to wait: the changes gathered go now.
    void Affiche() noexcept;

    // Consoles that have their snapshot (tests).
    [[nodiscard]] size_t ConsolesPretes() const noexcept { return Pretes.size(); }

  private:
    // What the server's thread alone knows of a console.
    struct TLecteurClient
    {
        explicit TLecteurClient(DWORD pid) noexcept : Pid(pid), Lecteur(TSensTuyau::VersService) {}
        DWORD Pid = 0;
        TLecteurMessages Lecteur;
        bool Bonjour = false; // its hello came: actions may follow
        bool Refuse = false;  // another version: told so, then closed; nothing more of it is read
        std::string Compte;   // its user, read at its hello: named in the journal for what it changes
    };
    // The journal pane's tail a console is given on attaching, bounded as the pane is.
    static constexpr size_t BorneQueueJournal = 512000;

    void ClientConnecte(uint32_t client, DWORD pid) noexcept override;
    [[nodiscard]] uint32_t OctetsRecus(uint32_t client, std::span<const uint8_t> octets) noexcept override;
    void ClientDeconnecte(uint32_t client, TRaisonDeconnexion raison, uint32_t code) noexcept override;

    // One message read from a console (server's thread): 0, or the code that breaks it.
    [[nodiscard]] uint32_t MessageRecu(uint32_t client, TLecteurClient &lecteur, TMessageTuyau &message) noexcept;
    // The console is broken for this reason: one line in the watch's journal; the code to return.
    [[nodiscard]] uint32_t Rompt(uint32_t client, const TLecteurClient &lecteur, const std::string &raison,
                                 uint32_t code) noexcept;
    // Runs on the watch's thread, unless this object is gone by then. False when it could not be posted.
    [[nodiscard]] bool Poste(std::function<void()> appel) noexcept;

    // On the watch's thread.
    void EnvoieInstantane(uint32_t client) noexcept;
    void Applique(uint32_t client, const TActionTuyau &action, const std::string &compte) noexcept;
    // The action through the watch's own calls: 0 or why it was not done. May throw std::bad_alloc.
    [[nodiscard]] uint32_t Execute(const TActionTuyau &action, const std::string &compte);
    // Keeps the lines in the tail, dropping its oldest ones past the bound.
    void GardeQueue(const std::vector<std::string> &lignes);
    // The selection saved after a console's change; one that cannot be written is tried again at each cycle's end.
    void SauveSelection();
    // Live bytes for every console that has its snapshot, gathered until Envoie (or past TailleLot).
    void EnvoiePretes(const std::vector<uint8_t> &octets) noexcept;
    void Envoie() noexcept;
    static constexpr size_t TailleLot = 64 * 1024;
    [[nodiscard]] TLigneTuyau LigneActuelle(int ligne) const;
    [[nodiscard]] std::vector<uint8_t> OctetsFrise(int ligne) const;

    TSurveillance &Surveillance;
    HWND Recepteur = nullptr;
    const std::string Compte;
    // Alive as long as this object: a call posted to the watch's thread runs only while it is.
    std::shared_ptr<char> Vivant;
    std::weak_ptr<char> Temoin;
    // The server's thread alone.
    std::map<uint32_t, std::unique_ptr<TLecteurClient>> Lecteurs;
    // The watch's thread alone: the consoles whose snapshot is queued.
    std::set<uint32_t> Pretes;
    std::deque<std::string> Queue;
    size_t CaracteresQueue = 0;
    bool SelectionEnAttente = false;
    std::vector<uint8_t> Lot;
    TServeurTuyau Serveur;
};
