#pragma once
// The program's one icon in the notification area, kept there when Explorer restarts.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

class TUiZoneNotification
{
  public:
    // The icon's id among the window's icons: it has only one.
    static constexpr UINT Identifiant = 1;
    // What Ajoute and Modifie return when the shell refused without telling why.
    static constexpr uint32_t ErreurRefus = ERROR_GEN_FAILURE;

    TUiZoneNotification() = default;
    ~TUiZoneNotification() { Retire(); }
    TUiZoneNotification(const TUiZoneNotification &) = delete;
    TUiZoneNotification &operator=(const TUiZoneNotification &) = delete;

    // Shows the icon with its tooltip (ANSI code page, cut to what the shell holds); the shell sends messageRappel
    // to the window with the mouse message in lParam. Registers "TaskbarCreated" and lets it through the window's
    // message filter. The icon stays wanted even when the shell refused, to be shown when the taskbar comes.
    // 0, ErreurRefus or the Windows error code.
    [[nodiscard]] uint32_t Ajoute(HWND fenetre, UINT messageRappel, HICON icone, const std::string &infoBulle) noexcept;
    // New icon and tooltip; no call when neither changed. 0, ErreurRefus or the Windows error code.
    [[nodiscard]] uint32_t Modifie(HICON icone, const std::string &infoBulle) noexcept;
    // A balloon over the icon, unless the user is not to be disturbed (busy, presenting, full screen, quiet time).
    // True when it was asked of the shell and the shell took it.
    bool Bulle(const std::string &titre, const std::string &texte) noexcept;
    // Takes the icon away; again is harmless.
    void Retire() noexcept;
    // True when the message is TaskbarCreated: a new Explorer has an empty notification area, so the icon still
    // wanted is added again with its current picture and tooltip.
    bool TraiteMessage(UINT message) noexcept;
    // The shell shows the icon.
    [[nodiscard]] bool Presente() const noexcept { return Affichee; }
    [[nodiscard]] UINT MessageBarreCreee() const noexcept { return MsgBarreCreee; }

    // The shell's calls; tests put functions of their own here.
    using TAppel = BOOL(WINAPI *)(DWORD, PNOTIFYICONDATAA);
    static TAppel Appel;
    using TEtatUtilisateur = HRESULT(WINAPI *)(QUERY_USER_NOTIFICATION_STATE *);
    static TEtatUtilisateur EtatUtilisateur;

  private:
    [[nodiscard]] NOTIFYICONDATAA Donnees(UINT drapeaux) const noexcept;
    [[nodiscard]] uint32_t Envoie(DWORD message, UINT drapeaux) noexcept;

    HWND Fenetre = nullptr;
    UINT MessageRappel = 0;
    UINT MsgBarreCreee = 0;
    HICON Icone = nullptr;
    std::string InfoBulle;
    // Ajoute was called and Retire was not.
    bool Voulue = false;
    bool Affichee = false;
    // The shell holds the current icon and tooltip.
    bool AJour = false;
};
