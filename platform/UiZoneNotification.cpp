#include "platform/UiZoneNotification.h"

#include <algorithm>
#include <cstring>

namespace {
// Copies a text into one of the shell's fixed buffers: cut to fit with its terminator, never between the two bytes
// of a double-byte character.
template <size_t N> void Copie(char (&tampon)[N], const std::string &texte) noexcept
{
    size_t n = std::min(texte.size(), N - 1);
    if (n < texte.size()) {
        size_t i = 0;
        while (i < n) {
            const size_t largeur = ::IsDBCSLeadByte(static_cast<BYTE>(texte[i])) ? 2 : 1;
            if (i + largeur > n)
                break;
            i += largeur;
        }
        n = i;
    }
    std::memcpy(tampon, texte.data(), n);
    tampon[n] = '\0';
}
} // namespace

TUiZoneNotification::TAppel TUiZoneNotification::Appel = ::Shell_NotifyIconA;
TUiZoneNotification::TEtatUtilisateur TUiZoneNotification::EtatUtilisateur = ::SHQueryUserNotificationState;
TUiZoneNotification::TFiltreMessage TUiZoneNotification::FiltreMessage = ::ChangeWindowMessageFilterEx;

NOTIFYICONDATAA TUiZoneNotification::Donnees(UINT drapeaux) const noexcept
{
    // The whole structure of this version, and no NIM_SETVERSION: the callback keeps the classic mouse messages.
    NOTIFYICONDATAA d{};
    d.cbSize = sizeof d;
    d.hWnd = Fenetre;
    d.uID = Identifiant;
    d.uFlags = drapeaux;
    d.uCallbackMessage = MessageRappel;
    d.hIcon = Icone;
    Copie(d.szTip, InfoBulle);
    return d;
}

uint32_t TUiZoneNotification::Envoie(DWORD message, UINT drapeaux) noexcept
{
    NOTIFYICONDATAA d = Donnees(drapeaux);
    // The shell often fails without setting an error: what is read must be its own, not an older one.
    ::SetLastError(0);
    if (!Appel(message, &d)) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ErreurRefus;
    }
    return 0;
}

uint32_t TUiZoneNotification::Ajoute(HWND fenetre, UINT messageRappel, HICON icone,
                                     const std::string &infoBulle) noexcept
{
    Retire();
    MsgBarreCreee = ::RegisterWindowMessageW(L"TaskbarCreated");
    if (MsgBarreCreee == 0) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    // An elevated console must hear a new Explorer, which runs with fewer rights.
    if (!FiltreMessage(fenetre, MsgBarreCreee, MSGFLT_ALLOW, nullptr)) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_ACCESS_DENIED;
    }
    try {
        InfoBulle = infoBulle;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    Fenetre = fenetre;
    MessageRappel = messageRappel;
    Icone = icone;
    Voulue = true;
    return Montre();
}

uint32_t TUiZoneNotification::Montre() noexcept
{
    const UINT drapeaux = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    uint32_t err = Envoie(NIM_ADD, drapeaux);
    // The shell refuses to add an icon it holds: a TaskbarCreated that did not empty the area, or an add that ran
    // out of time and was done after all. A shell that did not answer in time would not answer a modify either.
    if (err != 0 && err != ERROR_TIMEOUT && Envoie(NIM_MODIFY, drapeaux) == 0)
        err = 0;
    Affichee = AJour = err == 0;
    return err;
}

uint32_t TUiZoneNotification::Modifie(HICON icone, const std::string &infoBulle) noexcept
{
    if (AJour && icone == Icone && infoBulle == InfoBulle)
        return 0;
    try {
        InfoBulle = infoBulle;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    Icone = icone;
    AJour = false;
    // Removed: kept for a later Ajoute.
    if (!Voulue)
        return 0;
    if (!Affichee)
        return Montre();
    const uint32_t err = Envoie(NIM_MODIFY, NIF_ICON | NIF_TIP);
    AJour = err == 0;
    return err;
}

bool TUiZoneNotification::Bulle(const std::string &titre, const std::string &texte) noexcept
{
    if (!Affichee)
        return false;
    // Wine answers S_OK without writing the state: a shell that says nothing does not forbid. When the question
    // itself fails, the balloon is shown as well.
    QUERY_USER_NOTIFICATION_STATE etat = QUNS_ACCEPTS_NOTIFICATIONS;
    if (EtatUtilisateur && SUCCEEDED(EtatUtilisateur(&etat)) && etat != QUNS_ACCEPTS_NOTIFICATIONS)
        return false;
    NOTIFYICONDATAA d = Donnees(NIF_INFO);
    d.dwInfoFlags = NIIF_INFO;
    Copie(d.szInfoTitle, titre);
    Copie(d.szInfo, texte);
    return Appel(NIM_MODIFY, &d) != FALSE;
}

void TUiZoneNotification::Retire() noexcept
{
    if (Voulue)
        (void)Envoie(NIM_DELETE, 0);
    Voulue = Affichee = AJour = false;
}

bool TUiZoneNotification::TraiteMessage(UINT message) noexcept
{
    if (message == 0 || message != MsgBarreCreee)
        return false;
    if (Voulue)
        (void)Montre();
    return true;
}
