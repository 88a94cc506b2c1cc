// The console's state outside its window: the taskbar button's overlay (always) and, with /zone-notification, an icon
// in the notification area with its tooltip, its menu and a balloon for a cycle's news.
#include "app/FVavovirudEzedivu.h"
#include "common/Textes.h"

#include <cstdio>

namespace {
size_t IndexEtat(TEtatGlobal etat) noexcept
{
    return static_cast<size_t>(etat);
}
} // namespace

void TForm1::PrepareEtatExterieur(bool zoneNotification)
{
    // The overlay is an extra: a taskbar that cannot be reached never keeps the console from starting.
    (void)BarreDesTaches.Prepare(Handle());
    if (!zoneNotification)
        return;
    const int taille = ::GetSystemMetrics(SM_CXSMICON) > 0 ? ::GetSystemMetrics(SM_CXSMICON) : 16;
    for (size_t i = 0; i < 4; ++i)
        (void)IconesZone[i].CreeDisque(CouleursZone[i], taille);
    Zone.emplace();
    EtatAffiche = TEtatGlobal::RienSurveille;
    if (const uint32_t code = Zone->Ajoute(Handle(), MessageZoneNotification,
                                           IconesZone[IndexEtat(EtatAffiche)].Handle(),
                                           TexteAnsi(TexteInfoBulleZone(TBilanCycle{}))))
        Memo1.AjouteLigne(TexteAnsi("Icône de la zone de notification non ajoutée : ") +
                          (TexteErreurSysteme(code).empty() ? "Erreur " + std::to_string(code)
                                                            : TexteErreurSysteme(code)));
}

void TForm1::SignaleBarreDesTaches(HRESULT resultat)
{
    if (SUCCEEDED(resultat)) {
        EchecBarreSignale = 0;
        return;
    }
    if (resultat == EchecBarreSignale)
        return;
    EchecBarreSignale = resultat;
    char code[16]{};
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(resultat));
    if (Surveillance)
        Surveillance->Journalise(TexteAnsi("Barre des tâches : pastille d'état non posée (") + code + ")");
}

bool TForm1::MessageBarreDesTaches(UINT message)
{
    if (message == 0)
        return false;
    if (BarreDesTaches.TraiteMessage(message)) {
        SignaleBarreDesTaches(BarreDesTaches.Resultat());
        return true;
    }
    return Zone && Zone->TraiteMessage(message);
}

void TForm1::AfficheEtatExterieur(const TFinCycle &fin)
{
    const TEtatGlobal etat = EtatGlobal(fin.Bilan, fin.Suspendu);
    EtatAffiche = etat;
    const TUiBarreDesTaches::TPastille pastille = etat == TEtatGlobal::Erreur     ? TUiBarreDesTaches::TPastille::Rouge
                                                 : etat == TEtatGlobal::Suspendu ? TUiBarreDesTaches::TPastille::Orange
                                                                                  : TUiBarreDesTaches::TPastille::Aucune;
    SignaleBarreDesTaches(BarreDesTaches.DefinitPastille(pastille, TexteServeursEnErreur(fin.Bilan)));
    if (!Zone)
        return;
    (void)Zone->Modifie(IconesZone[IndexEtat(etat)].Handle(), TexteAnsi(TexteInfoBulleZone(fin.Bilan)));
    if (!fin.Avis.Vide())
        (void)Zone->Bulle(TexteAnsi("Surveille les services VESK"), TexteAvis(fin.Avis, TexteAnsi));
}

void TForm1::CacheDansLaZone()
{
    ::ShowWindow(Handle(), SW_HIDE);
    // No button, no overlay to set: the button the taskbar makes when the window is shown again says so.
    BarreDesTaches.BoutonRetire();
}

void TForm1::RestaureFenetre()
{
    ::ShowWindow(Handle(), SW_RESTORE);
    ::ShowWindow(Handle(), SW_SHOW);
    ::SetForegroundWindow(Handle());
}

void TForm1::CommandeZone(UINT id)
{
    if (id == IdMenuOuvrir)
        RestaureFenetre();
    else if (id == IdMenuQuitter)
        // As the window's close button: the selection saved and the end line written by the usual close.
        ::PostMessageA(Handle(), WM_CLOSE, 0, 0);
}

void TForm1::SurZoneNotification(LPARAM evenement)
{
    switch (static_cast<UINT>(evenement)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        RestaureFenetre();
        break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: {
        const HMENU menu = ::CreatePopupMenu();
        if (!menu)
            break;
        ::AppendMenuA(menu, MF_STRING, IdMenuOuvrir, "Ouvrir");
        ::AppendMenuA(menu, MF_STRING, IdMenuQuitter, "Quitter");
        ::SetMenuDefaultItem(menu, IdMenuOuvrir, FALSE);
        POINT p{};
        ::GetCursorPos(&p);
        // The menu closes when the user clicks elsewhere only if the window is in the foreground.
        ::SetForegroundWindow(Handle());
        const UINT choix = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                               p.x, p.y, 0, Handle(), nullptr));
        ::DestroyMenu(menu);
        ::PostMessageA(Handle(), WM_NULL, 0, 0);
        if (choix != 0)
            CommandeZone(choix);
        break;
    }
    default:
        break;
    }
}
