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
    // message filter. The icon stays wanted even when the shell refused: Modifie and a new taskbar add it again.
    // 0, ErreurRefus or the Windows error code.
    [[nodiscard]] uint32_t Ajoute(HWND fenetre, UINT messageRappel, HICON icone, const std::string &infoBulle) noexcept;
    // New icon and tooltip; no call when neither changed. An icon wanted that the shell does not show yet is added
    // again, with them: a shell busy at the session's start refuses for a while. 0, ErreurRefus or the Windows error
    // code.
    [[nodiscard]] uint32_t Modifie(HICON icone, const std::string &infoBulle) noexcept;
    // A balloon over the icon, unless the user is not to be disturbed (busy, presenting, full screen, quiet time).
    // True when it was asked of the shell and the shell took it.
    bool Bulle(const std::string &titre, const std::string &texte) noexcept;
    // Takes the icon away, whatever the shell answered before (an add it refused may have been done after all);
    // again is harmless.
    void Retire() noexcept;
    // True when the message is TaskbarCreated: a new Explorer has an empty notification area, so the icon still
    // wanted is added again with its current picture and tooltip.
    bool TraiteMessage(UINT message) noexcept;
    // The shell shows the icon.
    [[nodiscard]] bool Presente() const noexcept { return Affichee; }
    [[nodiscard]] UINT MessageBarreCreee() const noexcept { return MsgBarreCreee; }

    // The shell's calls and the window's message filter; tests put functions of their own here.
    using TAppel = BOOL(WINAPI *)(DWORD, PNOTIFYICONDATAA);
    static TAppel Appel;
    using TFiltreMessage = BOOL(WINAPI *)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
    static TFiltreMessage FiltreMessage;
    using TEtatUtilisateur = HRESULT(WINAPI *)(QUERY_USER_NOTIFICATION_STATE *);
    static TEtatUtilisateur EtatUtilisateur;

  private:
    [[nodiscard]] NOTIFYICONDATAA Donnees(UINT drapeaux) const noexcept;
    [[nodiscard]] uint32_t Envoie(DWORD message, UINT drapeaux) noexcept;
    // NIM_ADD of the icon as it stands, or NIM_MODIFY when the shell holds it already.
    [[nodiscard]] uint32_t Montre() noexcept;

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
