#include "watch/JournalSurveillance.h"

#include "common/Ticks.h"
#include "env/FichierHistorique.h"
#include "env/FichierLog.h"
#include "env/JournalEvenements.h"

#include <algorithm>
#include <exception>

void TJournalSurveillance::DefinitFenetre(HWND fenetre, UINT_PTR idMinuterie) noexcept
{
    Fenetre = fenetre;
    IdMinuterie = idMinuterie;
}

void TJournalSurveillance::Journalise(const std::string &ligne, bool enCycle)
{
    try {
        EnAttente.push_back(ligne);
    } catch (const std::exception &) {
        // Out of memory: the lines already waiting go now, this one goes alone.
        Vide();
        try {
            Volet.LignesJournal({ligne});
        } catch (const std::exception &) {
            // Not even one line fits: the log file still has it.
        }
        EcritLog(ligne);
        return;
    }
    if (!enCycle) {
        Vide();
        return;
    }
    AttendRemise();
}

void TJournalSurveillance::HistoriqueAEcrire(bool enCycle)
{
    HistoriqueEnAttente = true;
    if (!enCycle)
        Vide();
    else
        AttendRemise();
}

void TJournalSurveillance::AttendRemise() noexcept
{
    // During a cycle, the one-after-the-other cycle hands the lines over after each step of a row's turn; during a
    // cycle that waits for many servers at once, the timer hands them over meanwhile.
    if (!Minuterie.Actif() && Fenetre)
        (void)Minuterie.Demarre(Fenetre, IdMinuterie, PeriodeMs);
}

void TJournalSurveillance::Journalise(const std::string &ligne, TGenreEvenement genre, bool enCycle)
{
    Journalise(ligne, enCycle);
    SignaleEvenement(genre, ligne);
}

void TJournalSurveillance::Vide(bool avecHistorique)
{
    Minuterie.Arrete();
    const uint32_t debut = ::GetTickCount();
    if (!EnAttente.empty()) {
        Volet.LignesJournal(EnAttente);
        EcritLignesLog(EnAttente);
        EnAttente.clear();
    }
    // The history as soon as the journal: a crash or a forced logoff must not lose an episode that the log has.
    if (avecHistorique && HistoriqueEnAttente) {
        HistoriqueEnAttente = false;
        (void)EcritHistoriqueEnAttente();
    }
    DernierVidage = ::GetTickCount();
    DureeDernierVidage = EcartTicks(debut, DernierVidage);
}

void TJournalSurveillance::VideSiDu()
{
    // A long pane costs more to update (much more under Wine): while results pour in, it is updated less often, so
    // that its updates take at most about a third of the window's time, yet often enough that each stays short.
    const uint32_t periode = std::min(std::max(PeriodeMs, 2 * DureeDernierVidage), PeriodeMaxMs);
    if ((!EnAttente.empty() || HistoriqueEnAttente) && EcartTicks(DernierVidage, ::GetTickCount()) >= periode)
        Vide();
}
