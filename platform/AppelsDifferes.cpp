#include "platform/AppelsDifferes.h"

#include "common/Possede.h"

#include <memory>
#include <new>

namespace {
constexpr char NomClasse[] = "TRecepteurAppels";

LRESULT CALLBACK ProcedureRecepteur(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != MessageAppel)
        return ::DefWindowProcA(fenetre, message, wParam, lParam);
    const std::unique_ptr<std::function<void()>> appel(reinterpret_cast<std::function<void()> *>(lParam));
    if (appel && *appel) {
        try {
            (*appel)();
        } catch (const std::exception &) {
            // A call short of memory is lost; the thread's loop goes on.
        }
    }
    return 0;
}

// One receiver per thread; its window goes with the thread.
struct TRecepteur
{
    TFenetre Fenetre;
    bool Essaye = false;
};
} // namespace

HWND RecepteurAppelsDuThread() noexcept
{
    // A pointer, left to the thread's end: see TAiguillage (ClientSocket.cpp) for why no thread_local object here has
    // a destructor. The window goes with the thread.
    thread_local TRecepteur *recepteurDuThread = nullptr;
    if (!recepteurDuThread)
        recepteurDuThread = new (std::nothrow) TRecepteur;
    if (!recepteurDuThread)
        return nullptr;
    TRecepteur &recepteur = *recepteurDuThread;
    if (recepteur.Fenetre || recepteur.Essaye)
        return recepteur.Fenetre.get();
    recepteur.Essaye = true;
    WNDCLASSEXA classe{};
    classe.cbSize = sizeof classe;
    classe.lpfnWndProc = &ProcedureRecepteur;
    classe.hInstance = ::GetModuleHandleA(nullptr);
    classe.lpszClassName = NomClasse;
    if (::RegisterClassExA(&classe) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    recepteur.Fenetre.reset(::CreateWindowExA(0, NomClasse, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                              ::GetModuleHandleA(nullptr), nullptr));
    return recepteur.Fenetre.get();
}

bool PosteAppel(HWND recepteur, std::function<void()> appel) noexcept
{
    if (!recepteur)
        return false;
    std::unique_ptr<std::function<void()>> copie(new (std::nothrow) std::function<void()>(std::move(appel)));
    if (!copie)
        return false;
    if (!::PostMessageA(recepteur, MessageAppel, 0, reinterpret_cast<LPARAM>(copie.get())))
        return false;
    (void)copie.release(); // the receiver frees it once run
    return true;
}
