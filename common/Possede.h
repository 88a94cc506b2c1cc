#pragma once
// One owner per Windows resource: a move-only holder that closes what it holds, with one named type per kind.
#include <winsock2.h>
#include <windows.h>

#include <utility>

template <typename Traits> class TPossede
{
  public:
    using Type = typename Traits::Type;

    TPossede() noexcept = default;
    explicit TPossede(Type valeur) noexcept : Valeur(valeur) {}
    ~TPossede() { reset(); }
    TPossede(const TPossede &) = delete;
    TPossede &operator=(const TPossede &) = delete;
    TPossede(TPossede &&autre) noexcept : Valeur(autre.release()) {}
    TPossede &operator=(TPossede &&autre) noexcept
    {
        if (this != &autre)
            reset(autre.release());
        return *this;
    }

    [[nodiscard]] Type get() const noexcept { return Valeur; }
    [[nodiscard]] bool valide() const noexcept { return Valeur != Traits::Invalide(); }
    explicit operator bool() const noexcept { return valide(); }
    // Closes what is held and hands out the slot for an API that fills it.
    [[nodiscard]] Type *put() noexcept
    {
        reset();
        return &Valeur;
    }
    [[nodiscard]] Type release() noexcept { return std::exchange(Valeur, Traits::Invalide()); }
    void reset(Type nouvelle = Traits::Invalide()) noexcept
    {
        const Type ancienne = std::exchange(Valeur, nouvelle);
        if (ancienne != Traits::Invalide())
            Traits::Ferme(ancienne);
    }

  private:
    Type Valeur = Traits::Invalide();
};

struct TraitsHandleNul
{
    using Type = HANDLE;
    static Type Invalide() noexcept { return nullptr; }
    static void Ferme(Type h) noexcept { ::CloseHandle(h); }
};
struct TraitsHandleFichier
{
    using Type = HANDLE;
    static Type Invalide() noexcept { return INVALID_HANDLE_VALUE; }
    static void Ferme(Type h) noexcept { ::CloseHandle(h); }
};
struct TraitsHandleService
{
    using Type = SC_HANDLE;
    static Type Invalide() noexcept { return nullptr; }
    static void Ferme(Type h) noexcept { ::CloseServiceHandle(h); }
};
struct TraitsSocket
{
    using Type = SOCKET;
    static Type Invalide() noexcept { return INVALID_SOCKET; }
    static void Ferme(Type s) noexcept { ::closesocket(s); }
};
struct TraitsCleRegistre
{
    using Type = HKEY;
    static Type Invalide() noexcept { return nullptr; }
    static void Ferme(Type k) noexcept { ::RegCloseKey(k); }
};
struct TraitsFenetre
{
    using Type = HWND;
    static Type Invalide() noexcept { return nullptr; }
    static void Ferme(Type w) noexcept { ::DestroyWindow(w); }
};

struct TraitsMemoireLocale
{
    using Type = HLOCAL;
    static Type Invalide() noexcept { return nullptr; }
    static void Ferme(Type m) noexcept { ::LocalFree(m); }
};

// OpenProcess, CreateThread, CreateEvent and the like: NULL on failure.
using THandle = TPossede<TraitsHandleNul>;
// CreateFile and CreateToolhelp32Snapshot: INVALID_HANDLE_VALUE on failure.
using THandleFichier = TPossede<TraitsHandleFichier>;
using TSnapshot = TPossede<TraitsHandleFichier>;
using THandleService = TPossede<TraitsHandleService>;
using TSocket = TPossede<TraitsSocket>;
using TCleRegistre = TPossede<TraitsCleRegistre>;
using TFenetre = TPossede<TraitsFenetre>;
// What the security calls hand back to be freed with LocalFree (descriptors, SID texts).
using TMemoireLocale = TPossede<TraitsMemoireLocale>;

// Both handles that CreateProcess returns.
struct TInfoProcessus
{
    THandle Processus;
    THandle Thread;
    DWORD Pid = 0;

    // Takes ownership of what CreateProcess filled in.
    void Prend(const PROCESS_INFORMATION &pi) noexcept
    {
        Processus.reset(pi.hProcess);
        Thread.reset(pi.hThread);
        Pid = pi.dwProcessId;
    }
};
