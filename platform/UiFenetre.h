#pragma once
// One class per window: the static window procedure stores the object at WM_NCCREATE and forwards every
// message to the object's GereMessage.
#include <windows.h>

#include <cstdint>

class TUiFenetre
{
  public:
    TUiFenetre() = default;
    // A derived class must call Detruit in its own destructor: messages sent while the window goes away
    // must still reach its handlers.
    virtual ~TUiFenetre();
    TUiFenetre(const TUiFenetre &) = delete;
    TUiFenetre &operator=(const TUiFenetre &) = delete;

    [[nodiscard]] HWND Handle() const noexcept { return Fenetre; }
    // Destroys the window now when it still exists.
    void Detruit() noexcept;

  protected:
    // Registers the class on first use (arrow cursor, button-face background) and creates the window;
    // 0 or the Windows error code.
    [[nodiscard]] uint32_t CreeFenetre(const char *classe, DWORD style, DWORD styleEtendu, const char *titre, int x,
                                       int y, int largeur, int hauteur, HWND parent, UINT_PTR id) noexcept;
    // Everything not handled goes to DefWindowProcA.
    virtual LRESULT GereMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK ProcedureFenetre(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND Fenetre = nullptr;
};
