#pragma once
// The small picture over the window's taskbar button (red: servers in error, orange: restarts held by the general
// outage rule), through the shell's taskbar object. Lives on the window's thread.
#include "platform/UiIcone.h"

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <string>

class TUiBarreDesTaches
{
  public:
    enum class TPastille
    {
        Aucune,
        Rouge,
        Orange,
        Grise, // the state is not known (the service a console shows has stopped)
    };
    static constexpr COLORREF CouleurRouge = RGB(0xD0, 0x10, 0x10);
    static constexpr COLORREF CouleurOrange = RGB(0xF0, 0x90, 0x00);
    static constexpr COLORREF CouleurGrise = RGB(0x96, 0x96, 0x96);

    TUiBarreDesTaches() = default;
    ~TUiBarreDesTaches();
    TUiBarreDesTaches(const TUiBarreDesTaches &) = delete;
    TUiBarreDesTaches &operator=(const TUiBarreDesTaches &) = delete;

    // Registers "TaskbarButtonCreated" and "TaskbarCreated" and lets both through the window's message filter: an
    // elevated console must receive them from an Explorer running with fewer rights. Draws the two pictures at the
    // size of a small icon. Makes no taskbar call. 0 or the Windows error code.
    [[nodiscard]] uint32_t Prepare(HWND fenetre) noexcept;
    // True when the message is TaskbarButtonCreated: the taskbar object is made anew (Explorer may have restarted),
    // and the picture wanted so far is set again. What came of it in Resultat().
    bool TraiteMessage(UINT message) noexcept;
    // The window was hidden, which takes its button away: the picture wanted is only kept until TaskbarButtonCreated
    // says the button is back.
    void BoutonRetire() noexcept;
    // The picture wanted, with its accessible text (ANSI code page). Before the button exists it is only kept.
    // S_OK when shown or kept for the button to come; S_FALSE when this system has no taskbar object or the object
    // has no overlays (nothing failed); otherwise the failure, which is a fault. The same picture and text again make
    // no call.
    HRESULT DefinitPastille(TPastille pastille, const std::string &texte) noexcept;
    // What the last TaskbarButtonCreated gave: S_OK, S_FALSE (no taskbar object here) or the failure.
    [[nodiscard]] HRESULT Resultat() const noexcept { return DernierResultat; }
    // A taskbar object is held.
    [[nodiscard]] bool Disponible() const noexcept { return Objet != nullptr; }
    [[nodiscard]] UINT MessageBoutonCree() const noexcept { return MsgBoutonCree; }
    [[nodiscard]] UINT MessageBarreCreee() const noexcept { return MsgBarreCreee; }

    // How the taskbar object is made, and the window's message filter; tests put functions of their own here.
    using TCreateur = HRESULT (*)(ITaskbarList3 **objet);
    static TCreateur Createur;
    using TFiltreMessage = BOOL(WINAPI *)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
    static TFiltreMessage FiltreMessage;

  private:
    HRESULT CreeObjet() noexcept;
    HRESULT Pose() noexcept;
    void LibereObjet() noexcept;

    HWND Fenetre = nullptr;
    UINT MsgBoutonCree = 0;
    UINT MsgBarreCreee = 0;
    TUiIcone IconeRouge;
    TUiIcone IconeOrange;
    TUiIcone IconeGrise;
    ITaskbarList3 *Objet = nullptr;
    bool ComInitialise = false;
    bool ComEssaye = false;
    // The button exists (TaskbarButtonCreated came, and the window was not hidden since).
    bool BoutonCree = false;
    // This system has no taskbar object with overlays: every call is S_FALSE until the next TaskbarButtonCreated.
    bool Absent = false;
    TPastille Voulue = TPastille::Aucune;
    std::string TexteVoulu;
    // The taskbar shows what is wanted.
    bool AJour = true;
    HRESULT DernierResultat = S_OK;
};
