#pragma once
// The shell as the tests see it: a taskbar object and a notification area of the test's own, recording what the
// owners ask of them, put in place through the owners' seams for one test.
#include "platform/UiBarreDesTaches.h"
#include "platform/UiZoneNotification.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <string>
#include <utility>
#include <vector>

// One SetOverlayIcon: which object (numbered from 1 as created), on which window, with a picture or none (its
// centre's colour), and its text, wide as given and in the ANSI code page.
struct TPastillePosee
{
    int Objet = 0;
    HWND Fenetre = nullptr;
    bool AvecIcone = false;
    COLORREF Centre = CLR_INVALID;
    bool AvecTexte = false;
    std::wstring Texte;
    std::string TexteAnsi;
};

// One Shell_NotifyIconA. The texts and the icon's colour are kept only when their flag is set.
struct TAppelShell
{
    DWORD Message = 0;
    DWORD Taille = 0;
    HWND Fenetre = nullptr;
    UINT Id = 0;
    UINT Drapeaux = 0;
    UINT Rappel = 0;
    HICON Icone = nullptr;
    COLORREF CentreIcone = CLR_INVALID;
    std::string InfoBulle, TitreInfo, Info;
    DWORD DrapeauxInfo = 0;
};

struct TFauxShell
{
    // What the taskbar object's creation, its HrInit and SetOverlayIcon return.
    HRESULT Creation = S_OK;
    HRESULT Init = S_OK;
    HRESULT Pose = S_OK;
    int ObjetsCrees = 0;
    int Inits = 0;
    int Liberes = 0;
    std::vector<TPastillePosee> Pastilles;

    // What Shell_NotifyIconA answers, and the last error it leaves when it refuses: a shell that does not answer
    // in time refuses everything.
    BOOL Reponse = TRUE;
    DWORD Erreur = 0;
    // An add refused that way is done all the same, as by a shell that answered too late.
    bool AjouteMalgreRefus = false;
    // The icons the shell holds (window, id). As the real shell, it refuses to add one it holds and to modify or
    // delete one it does not, with last error 0. A new Explorer holds none.
    std::vector<std::pair<HWND, UINT>> Icones;
    // What the question of the user's state for balloons returns, and the state it writes when it succeeds.
    HRESULT EtatHr = S_OK;
    QUERY_USER_NOTIFICATION_STATE EtatUtilisateur = QUNS_ACCEPTS_NOTIFICATIONS;
    int Questions = 0;
    std::vector<TAppelShell> Appels;

    // ChangeWindowMessageFilterEx: each call, what it answers and the last error it leaves when it refuses.
    struct TFiltre
    {
        HWND Fenetre;
        UINT Message;
        DWORD Action;
        bool AvecStructure;
    };
    std::vector<TFiltre> Filtres;
    BOOL FiltreReponse = TRUE;
    DWORD FiltreErreur = 0;
};
extern TFauxShell FauxShell;

// A square bitmap's pixels as 32-bit BGRA, top row first; empty when Windows gives back fewer rows.
[[nodiscard]] std::vector<DWORD> PixelsBitmap(HBITMAP bitmap, int taille);

// The centre pixel's colour of a square icon, CLR_INVALID when it cannot be read.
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
    TUiBarreDesTaches::TFiltreMessage FiltreBarre;
    TUiZoneNotification::TAppel Appel;
    TUiZoneNotification::TEtatUtilisateur Etat;
    TUiZoneNotification::TFiltreMessage FiltreZone;
};
