#pragma once
// The shell as the console's tests see it: a taskbar object and a notification area of the test's own, recording
// what the console asks of them, put in place through the owners' seams for one test.
#include "platform/UiBarreDesTaches.h"
#include "platform/UiZoneNotification.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <string>
#include <vector>

// One SetOverlayIcon: with a picture or none (its centre's colour), and its text.
struct TPastillePosee
{
    bool AvecIcone = false;
    COLORREF Centre = CLR_INVALID;
    std::string Texte;
};

// One Shell_NotifyIconA.
struct TAppelShell
{
    DWORD Message = 0;
    UINT Drapeaux = 0;
    COLORREF CentreIcone = CLR_INVALID;
    std::string InfoBulle, TitreInfo, Info;
};

struct TFauxShell
{
    // What the taskbar object's creation, and then SetOverlayIcon, return.
    HRESULT Creation = S_OK;
    HRESULT Pose = S_OK;
    // What the user's state is for balloons.
    QUERY_USER_NOTIFICATION_STATE EtatUtilisateur = QUNS_ACCEPTS_NOTIFICATIONS;
    int ObjetsCrees = 0;
    std::vector<TPastillePosee> Pastilles;
    std::vector<TAppelShell> Appels;
};
extern TFauxShell FauxShell;

// The centre pixel's colour of an icon.
[[nodiscard]] COLORREF CentreIcone(HICON icone);

// Puts the fakes in place, emptied, and the real shell back when it goes.
class TShellSimule
{
  public:
    TShellSimule();
    ~TShellSimule();
    TShellSimule(const TShellSimule &) = delete;
    TShellSimule &operator=(const TShellSimule &) = delete;

  private:
    TUiBarreDesTaches::TCreateur Createur;
    TUiZoneNotification::TAppel Appel;
    TUiZoneNotification::TEtatUtilisateur Etat;
};
