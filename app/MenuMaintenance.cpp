// A row's context menu with /maintenance: its two commands, forwarded to the watch, which writes the maintenance file
// away from this thread.
#include "app/FVavovirudEzedivu.h"
#include "common/Textes.h"

HMENU TForm1::CreeMenuLigne() const
{
    const HMENU menu = ::CreatePopupMenu();
    if (menu) {
        ::AppendMenuA(menu, MF_STRING, IdMenuMaintenanceHeure, TexteAnsi("Maintenance 1 heure").c_str());
        ::AppendMenuA(menu, MF_STRING, IdMenuFinMaintenance, TexteAnsi("Fin de maintenance").c_str());
    }
    return menu;
}

void TForm1::MenuLigne(int ligne)
{
    const HMENU menu = CreeMenuLigne();
    if (!menu)
        return;
    POINT p{};
    ::GetCursorPos(&p);
    const UINT choix = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0, Handle(), nullptr));
    ::DestroyMenu(menu);
    if (choix != IdMenuMaintenanceHeure && choix != IdMenuFinMaintenance)
        return;
    const bool debut = choix == IdMenuMaintenanceHeure;
    if (Surveillance)
        Surveillance->DemandeMaintenance(ligne, debut ? 60 : 0);
    else if (EtatServiceMontre != 0)
        (void)EnvoieAction(debut ? TGenreAction::Maintenance : TGenreAction::FinMaintenance, ligne, debut ? 60 : 0);
}
