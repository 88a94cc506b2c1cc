// A queue that posted messages never leave empty, as a peer that floods a socket keeps it: timers, painting, input
// and a quit request still come, in the waits and in the program's own loop.
#include "platform/UiApplication.h"
#include "protocol/AttendCondition.h"

#include "common/CodesResultat.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {
constexpr UINT MessageFlot = WM_APP + 7;
// Far more than any test waits for: a flood that had to end before a held-back message came ends here.
constexpr uint32_t FlotMax = 1500000;

// A visible window that always has one posted message of its own waiting: each one handled posts the next, until
// FlotMax. It counts its timer ticks, its paintings and its keys; at QuitterApres flood messages it asks to quit,
// at QuitterAuxTicks timer ticks too.
class TFenetreInondee
{
  public:
    TFenetreInondee()
    {
        WNDCLASSA classe{};
        classe.lpfnWndProc = &Procedure;
        classe.hInstance = ::GetModuleHandleA(nullptr);
        classe.lpszClassName = "TestFileInondee";
        classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        ::RegisterClassA(&classe);
        Fenetre = ::CreateWindowExA(0, "TestFileInondee", "flot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                    nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        ::SetWindowLongPtrA(Fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // Whatever the window had to do at its creation is done before the flood.
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT)
                ::DispatchMessageA(&m);
        Ticks = Dessins = Touches = 0;
    }
    ~TFenetreInondee()
    {
        Arret = true;
        ::DestroyWindow(Fenetre);
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void Lance() { ::PostMessageA(Fenetre, MessageFlot, 0, 0); }

    HWND Fenetre = nullptr;
    uint32_t Flot = 0;
    int Ticks = 0;
    int Dessins = 0;
    int Touches = 0;
    uint32_t QuitterApres = 0;
    int QuitterAuxTicks = 0;
    bool Arret = false;

  private:
    static LRESULT CALLBACK Procedure(HWND f, UINT m, WPARAM w, LPARAM l)
    {
        auto *moi = reinterpret_cast<TFenetreInondee *>(::GetWindowLongPtrA(f, GWLP_USERDATA));
        if (moi == nullptr)
            return ::DefWindowProcA(f, m, w, l);
        switch (m) {
        case MessageFlot:
            ++moi->Flot;
            if (moi->Flot == moi->QuitterApres)
                ::PostQuitMessage(9);
            if (!moi->Arret && moi->Flot < FlotMax)
                ::PostMessageA(f, MessageFlot, 0, 0);
            return 0;
        case WM_TIMER:
            if (++moi->Ticks == moi->QuitterAuxTicks)
                ::PostQuitMessage(4);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            ::BeginPaint(f, &ps);
            ::EndPaint(f, &ps);
            ++moi->Dessins;
            return 0;
        }
        case WM_KEYDOWN:
            ++moi->Touches;
            return 0;
        default:
            return ::DefWindowProcA(f, m, w, l);
        }
    }
};

// A key pressed on the keyboard, as input, not as a posted message.
void FrappeTouche()
{
    INPUT entrees[2]{};
    for (INPUT &e : entrees) {
        e.type = INPUT_KEYBOARD;
        e.ki.wVk = 'A';
    }
    entrees[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, entrees, sizeof(INPUT));
}
} // namespace

TEST(FileInondee, LAttenteLaisseVenirMinuteriesDessinEtClavier)
{
    TFenetreInondee f;
    ::SetForegroundWindow(f.Fenetre);
    ::SetFocus(f.Fenetre);
    ::SetTimer(f.Fenetre, 1, 20, nullptr);
    f.Lance();
    ::InvalidateRect(f.Fenetre, nullptr, TRUE);
    FrappeTouche();
    EXPECT_EQ(AttendCondition(800, 0, [] { return false; }), Code::DelaiDepasse);
    ::KillTimer(f.Fenetre, 1);
    EXPECT_LT(f.Flot, FlotMax);
    EXPECT_GE(f.Ticks, 3);
    EXPECT_GE(f.Dessins, 1);
    EXPECT_GE(f.Touches, 1);
}

TEST(FileInondee, LAttenteFinitSurUneDemandeDeQuitterPendantLeFlot)
{
    TFenetreInondee f;
    f.QuitterApres = 1000;
    f.Lance();
    EXPECT_EQ(AttendCondition(AttenteIllimitee, 0, [] { return false; }), Code::Quitter);
    // Seen while the flood went on, not once it had ended.
    EXPECT_LT(f.Flot, FlotMax);
    // Posted again for the loop that waits further out.
    f.Arret = true;
    MSG m;
    bool quitter = false;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        quitter = quitter || m.message == WM_QUIT;
    EXPECT_TRUE(quitter);
}

TEST(FileInondee, LaBoucleDuProgrammeServiteMinuteriesDessinEtFermeture)
{
    TFenetreInondee f;
    ::SetTimer(f.Fenetre, 1, 20, nullptr);
    // The third tick asks to quit: the loop must both hand the ticks out and take the quit request during the flood.
    f.QuitterAuxTicks = 3;
    f.Lance();
    ::InvalidateRect(f.Fenetre, nullptr, TRUE);
    TUiApplication application;
    EXPECT_EQ(application.Execute(), 4);
    ::KillTimer(f.Fenetre, 1);
    EXPECT_LT(f.Flot, FlotMax);
    EXPECT_GE(f.Dessins, 1);
}
