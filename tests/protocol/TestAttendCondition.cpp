#include "protocol/AttendCondition.h"

#include "common/CodesResultat.h"
#include "tests/Chronometre.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <thread>

namespace {
constexpr UINT MessageFin = WM_USER + 5;

// A window that counts the messages dispatched to it.
class FenetreComptee
{
  public:
    FenetreComptee()
    {
        WNDCLASSA classe{};
        classe.lpfnWndProc = &Procedure;
        classe.hInstance = ::GetModuleHandleA(nullptr);
        classe.lpszClassName = "TestAttenteFenetre";
        ::RegisterClassA(&classe);
        Fenetre = ::CreateWindowExA(0, "TestAttenteFenetre", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
        ::SetWindowLongPtrA(Fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~FenetreComptee() { ::DestroyWindow(Fenetre); }

    HWND Fenetre = nullptr;
    std::map<UINT, int> Recus;

  private:
    static LRESULT CALLBACK Procedure(HWND f, UINT m, WPARAM w, LPARAM l)
    {
        auto *moi = reinterpret_cast<FenetreComptee *>(::GetWindowLongPtrA(f, GWLP_USERDATA));
        if (moi != nullptr && m >= 0x00FF && m <= MessageFin) {
            ++moi->Recus[m];
            return 0;
        }
        return ::DefWindowProcA(f, m, w, l);
    }
};

void VideFile()
{
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}
} // namespace

TEST(AttendCondition, ConditionDejaVraieNePrendAucunMessage)
{
    VideFile();
    ::PostThreadMessageA(::GetCurrentThreadId(), WM_USER + 1, 0, 0);
    EXPECT_EQ(AttendCondition(1000, 0, [] { return true; }), Code::Succes);
    MSG m;
    EXPECT_TRUE(::PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
}

TEST(AttendCondition, DelaiDepasseStrictementApres)
{
    for (uint32_t delai : {0u, 1u, 60u}) {
        // The wait's own clock, read around its readings: its rule holds for this difference as it is.
        const DWORD debut = ::GetTickCount();
        EXPECT_EQ(AttendCondition(delai, 0, nullptr), Code::DelaiDepasse);
        EXPECT_GT(::GetTickCount() - debut, delai);
    }
    EXPECT_EQ(AttendCondition(30, 0, [] { return false; }), Code::DelaiDepasse);
}

TEST(AttendCondition, SansLimiteAttendLaCondition)
{
    std::atomic<bool> fait{false};
    // Timed from before the thread starts, so that its 300 ms are all inside.
    const TChronometre chrono;
    std::thread t([&] {
        ::Sleep(300);
        fait = true;
    });
    EXPECT_EQ(AttendCondition(AttenteIllimitee, 3, [&] { return fait.load(); }), Code::Succes);
    EXPECT_GE(chrono.EcouleMs(), 300 - PasTicksMs);
    t.join();
}

TEST(AttendCondition, MessagesDistribuesPendantLAttente)
{
    FenetreComptee f;
    ::SetTimer(f.Fenetre, 1, 20, nullptr);
    EXPECT_EQ(AttendCondition(1000, 0, nullptr), Code::DelaiDepasse);
    ::KillTimer(f.Fenetre, 1);
    // Timer ticks reach the window in the middle of the wait.
    EXPECT_GE(f.Recus[WM_TIMER], 3);
}

TEST(AttendCondition, QuitterRenduEtRemisDansLaFile)
{
    VideFile();
    ::PostQuitMessage(7);
    EXPECT_EQ(AttendCondition(1000, 0, [] { return false; }), Code::Quitter);
    MSG m;
    ASSERT_TRUE(::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);

    // Arriving in the middle of the wait, from another thread.
    const DWORD moi = ::GetCurrentThreadId();
    std::thread t([moi] {
        ::Sleep(100);
        ::PostThreadMessageA(moi, WM_QUIT, 3, 0);
    });
    EXPECT_EQ(AttendCondition(AttenteIllimitee, 0, nullptr), Code::Quitter);
    t.join();
    ASSERT_TRUE(::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST(AttendCondition, FiltresClavierEtSouris)
{
    const UINT clavier[] = {0x0100, 0x0109};
    const UINT souris[] = {0x0200, 0x020A};
    const UINT autres[] = {0x00FF, 0x010A, 0x020B};
    for (uint32_t filtres : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(filtres);
        VideFile();
        FenetreComptee f;
        for (UINT m : clavier)
            ::PostMessageA(f.Fenetre, m, VK_SHIFT, 0);
        for (UINT m : souris)
            ::PostMessageA(f.Fenetre, m, 0, 0);
        for (UINT m : autres)
            ::PostMessageA(f.Fenetre, m, 0, 0);
        ::PostMessageA(f.Fenetre, MessageFin, 0, 0);
        EXPECT_EQ(AttendCondition(2000, filtres, [&] { return f.Recus[MessageFin] > 0; }), Code::Succes);
        for (UINT m : clavier)
            EXPECT_EQ(f.Recus[m], (filtres & 1) ? 0 : 1) << std::hex << m;
        for (UINT m : souris)
            EXPECT_EQ(f.Recus[m], (filtres & 2) ? 0 : 1) << std::hex << m;
        for (UINT m : autres)
            EXPECT_EQ(f.Recus[m], 1) << std::hex << m;
    }
}
