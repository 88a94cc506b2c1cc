#pragma once
// A queue that never empties, for the tests of what must not wait for it to empty.
#include <windows.h>

#include <atomic>

// A window of this thread that keeps its own messages queued: `enFile` of them posted at once, each taking `msParMessage`
// to handle, each handled one posting another until the flood is stopped. Whatever is queued behind them waits its
// turn, and passes over the queue are cut short, as behind a peer that floods the thread's queue.
class TFileInondee
{
  public:
    TFileInondee(int enFile, DWORD msParMessage) : Pause(msParMessage)
    {
        WNDCLASSA classe{};
        classe.lpfnWndProc = &Procedure;
        classe.hInstance = ::GetModuleHandleA(nullptr);
        classe.lpszClassName = "TestFileInondeeReseau";
        ::RegisterClassA(&classe);
        Fenetre = ::CreateWindowExA(0, "TestFileInondeeReseau", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
        ::SetWindowLongPtrA(Fenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        for (int i = 0; i < enFile; ++i)
            ::PostMessageA(Fenetre, MessageFlot, 0, 0);
    }
    ~TFileInondee()
    {
        Arrete();
        ::DestroyWindow(Fenetre);
    }
    TFileInondee(const TFileInondee &) = delete;
    TFileInondee &operator=(const TFileInondee &) = delete;
    // No message handled from now on posts another, nor takes any time.
    void Arrete() noexcept { Arret = true; }
    std::atomic<uint32_t> Traites{0};

  private:
    static constexpr UINT MessageFlot = WM_APP + 9;
    static LRESULT CALLBACK Procedure(HWND f, UINT m, WPARAM w, LPARAM l)
    {
        auto *moi = reinterpret_cast<TFileInondee *>(::GetWindowLongPtrA(f, GWLP_USERDATA));
        if (m != MessageFlot || moi == nullptr)
            return ::DefWindowProcA(f, m, w, l);
        ++moi->Traites;
        if (moi->Arret)
            return 0;
        ::Sleep(moi->Pause);
        ::PostMessageA(f, MessageFlot, 0, 0);
        return 0;
    }
    HWND Fenetre = nullptr;
    DWORD Pause;
    std::atomic<bool> Arret{false};
};
