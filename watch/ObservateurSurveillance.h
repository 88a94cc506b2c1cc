#pragma once
// What the watch tells its host (the console's window, or the service): each call comes on the watch's thread, at the
// moment the change is made, so that a host that shows it at once shows what the watch has decided so far. A host
// reads whatever else it needs from the watch (a row's texts, its strip) while it is called.
#include "watch/AvisCycle.h"
#include "watch/PanneGenerale.h"

#include <cstdint>
#include <string>
#include <vector>

// What a cycle left at its end, for the state shown outside the window and the status bar.
struct TFinCycle
{
    const TBilanCycle &Bilan;
    bool Suspendu = false; // the general outage rule holds the restarts
    const TAvisCycle &Avis;
    // Seconds since the watch started; only when it started.
    bool DemarrageReussi = false;
    uint32_t SecondesSurveillance = 0;
};

class TObservateurSurveillance
{
  public:
    // A line for the journal pane alone (start-up's words, before the log file is known or about it).
    virtual void LigneVolet(const std::string &ligne) = 0;
    // Journal lines, in order; the watch writes them to the log file right after.
    virtual void LignesJournal(const std::vector<std::string> &lignes) = 0;
    // The rows exist now, with their names, check marks and images.
    virtual void LignesCreees() = 0;
    // One row changed (ChangementLigne bits).
    virtual void LigneModifiee(int ligne, uint32_t changements) = 0;
    // The strips moved on by a slot, or the history filled them: every strip changed.
    virtual void FrisesModifiees() = 0;
    // What the rows have become is to be shown now: the watch is about to wait for a server.
    virtual void Affiche() = 0;
    // The restart switch was turned on or off.
    virtual void RedemarrageModifie(bool actif) = 0;
    // A cycle ended (not when it was cut by a stop).
    virtual void FinCycle(const TFinCycle &fin) = 0;
    // A stop asked during a cycle: the cycle has unwound, and the host may end the watch now.
    virtual void ArretPret() = 0;

  protected:
    ~TObservateurSurveillance() = default;
};
