#pragma once
// The watch's journal: each line goes to the host's journal pane and then to the log file with the lines journaled
// with it, and, when it has a kind, to the Windows event log. Outside a watch cycle a line is handed over at once; during a
// cycle the cycle hands the lines over (the one-after-the-other cycle after each step of a row's turn, the cycle that
// asks several servers at once in batches, through VideSiDu and the timer). The outage history is written right after
// the lines it goes with.
#include "env/GenreEvenement.h"
#include "platform/UiMinuterie.h"
#include "watch/ObservateurSurveillance.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TJournalSurveillance
{
  public:
    // A batch waits at least this long after the previous hand-over, longer while a hand-over costs much (see
    // VideSiDu), never more than the maximum: a pane and a log file updated once for many lines cost the window far
    // less than once per line.
    static constexpr uint32_t PeriodeMs = 100;
    static constexpr uint32_t PeriodeMaxMs = 250;

    explicit TJournalSurveillance(TObservateurSurveillance &volet) noexcept : Volet(volet) {}
    TJournalSurveillance(const TJournalSurveillance &) = delete;
    TJournalSurveillance &operator=(const TJournalSurveillance &) = delete;

    // The window whose timer (idMinuterie) hands a cycle's batch over while the cycle waits.
    void DefinitFenetre(HWND fenetre, UINT_PTR idMinuterie) noexcept;

    // Journals the line; enCycle: a watch cycle is running, and hands the lines over itself.
    void Journalise(const std::string &ligne, bool enCycle);
    // The same, and the line goes to the Windows event log as an event of its kind.
    void Journalise(const std::string &ligne, TGenreEvenement genre, bool enCycle);
    // The lines journaled since the last hand-over go to the pane and the log file, together; then, in one opening of
    // the file, the episodes that ended meanwhile go to the outage history, unless avecHistorique is false.
    void Vide(bool avecHistorique = true);
    // The same once PeriodeMs have passed since the last hand-over, or twice the time the last one took when that is
    // longer, but never more than PeriodeMaxMs.
    void VideSiDu();
    // Episodes have ended: the outage history is written with the next hand-over, even when no line comes with them
    // (outside a cycle at once; during a cycle, as a line would be).
    void HistoriqueAEcrire(bool enCycle);
    // The close writes the history itself.
    void OublieHistorique() noexcept { HistoriqueEnAttente = false; }
    // The timer that hands a batch over (the window's WM_TIMER with the id given to DefinitFenetre).
    [[nodiscard]] bool MinuterieActive() const noexcept { return Minuterie.Actif(); }

  private:
    // During a cycle: the timer hands over what waits, unless it already runs.
    void AttendRemise() noexcept;

    // The host, whose pane takes the lines before the log file does.
    TObservateurSurveillance &Volet;
    HWND Fenetre = nullptr;
    UINT_PTR IdMinuterie = 0;
    TUiMinuterie Minuterie;
    // Journaled lines not yet in the pane and the log file, and when they were last handed over.
    std::vector<std::string> EnAttente;
    bool HistoriqueEnAttente = false;
    uint32_t DernierVidage = 0;
    uint32_t DureeDernierVidage = 0; // ms the last hand-over took
};
