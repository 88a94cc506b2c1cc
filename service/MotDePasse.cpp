#include "service/MotDePasse.h"

#include "common/Textes.h"

#include <vector>

namespace {
// Puts the console's mode back as it was, echo included, on every way out.
class TModeConsole
{
  public:
    TModeConsole(HANDLE console, DWORD mode) noexcept : Console(console), Mode(mode) {}
    ~TModeConsole() { ::SetConsoleMode(Console, Mode); }
    TModeConsole(const TModeConsole &) = delete;
    TModeConsole &operator=(const TModeConsole &) = delete;

  private:
    HANDLE Console;
    DWORD Mode;
};

template <typename T> void Essuie(std::vector<T> &tampon) noexcept
{
    if (!tampon.empty())
        ::SecureZeroMemory(tampon.data(), tampon.size() * sizeof(T));
}

// Wipes the buffer it owns when it goes, whatever the way out.
template <typename T> struct TTamponEssuye
{
    std::vector<T> Tampon;
    ~TTamponEssuye() { Essuie(Tampon); }
};

void EcritConsole(const std::string &ansi) noexcept
{
    // The console itself, even when standard output goes to a file: the prompt is for the person typing.
    const HANDLE sortie = ::CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (sortie == INVALID_HANDLE_VALUE)
        return;
    DWORD ecrits = 0;
    ::WriteFile(sortie, ansi.data(), static_cast<DWORD>(ansi.size()), &ecrits, nullptr);
    ::CloseHandle(sortie);
}

uint32_t LitConsole(HANDLE entree, DWORD mode, const std::string &invite, TMotDePasse &motDePasse)
{
    EcritConsole(invite);
    const TModeConsole retablit(entree, mode);
    if (!::SetConsoleMode(entree,
                          (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)))
        return DerniereErreurOu(ERROR_INVALID_HANDLE);
    TTamponEssuye<wchar_t> large;
    large.Tampon.resize(1024);
    DWORD lus = 0;
    const BOOL lu = ::ReadConsoleW(entree, large.Tampon.data(), static_cast<DWORD>(large.Tampon.size()), &lus, nullptr);
    const DWORD erreur = ::GetLastError();
    // Echo was off: the Enter typed did not move to the next line.
    EcritConsole("\r\n");
    if (!lu)
        return erreur != 0 ? erreur : ERROR_READ_FAULT;
    size_t n = lus;
    while (n > 0 && (large.Tampon[n - 1] == L'\n' || large.Tampon[n - 1] == L'\r'))
        --n;
    if (n == 0 && lus == 0)
        return ERROR_HANDLE_EOF;
    TTamponEssuye<char> ansi;
    if (n > 0) {
        const int taille = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, large.Tampon.data(), static_cast<int>(n),
                                                 nullptr, 0, nullptr, nullptr);
        if (taille <= 0)
            return DerniereErreurOu(ERROR_NO_UNICODE_TRANSLATION);
        ansi.Tampon.resize(static_cast<size_t>(taille));
        BOOL remplace = FALSE;
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, large.Tampon.data(), static_cast<int>(n),
                              ansi.Tampon.data(), taille, nullptr, &remplace);
        // A character the code page lacks would silently become another password.
        if (remplace)
            return ERROR_NO_UNICODE_TRANSLATION;
    }
    return motDePasse.Prend(ansi.Tampon.data(), ansi.Tampon.size()) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
}

uint32_t LitFlux(HANDLE entree, TMotDePasse &motDePasse)
{
    // One byte at a time, so that nothing after the line's end is taken from the input.
    TTamponEssuye<char> ligne;
    ligne.Tampon.reserve(256);
    bool finLigne = false;
    for (;;) {
        char c = 0;
        DWORD lus = 0;
        const BOOL lu = ::ReadFile(entree, &c, 1, &lus, nullptr);
        const DWORD erreur = ::GetLastError();
        if (!lu && erreur != ERROR_BROKEN_PIPE)
            return erreur != 0 ? erreur : ERROR_READ_FAULT;
        if (!lu || lus == 0)
            break;
        if (c == '\n') {
            finLigne = true;
            break;
        }
        if (ligne.Tampon.size() == ligne.Tampon.capacity()) {
            // Grown by hand so that no copy is left behind unwiped.
            TTamponEssuye<char> plus;
            plus.Tampon.reserve(ligne.Tampon.capacity() * 2);
            plus.Tampon.assign(ligne.Tampon.begin(), ligne.Tampon.end());
            ligne.Tampon.swap(plus.Tampon);
        }
        ligne.Tampon.push_back(c);
        ::SecureZeroMemory(&c, sizeof c);
    }
    if (!finLigne && ligne.Tampon.empty())
        return ERROR_HANDLE_EOF;
    if (!ligne.Tampon.empty() && ligne.Tampon.back() == '\r')
        ligne.Tampon.pop_back();
    return motDePasse.Prend(ligne.Tampon.data(), ligne.Tampon.size()) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
}
} // namespace

bool TMotDePasse::Prend(const char *octets, size_t taille) noexcept
{
    Efface();
    try {
        // Room made while empty: no reallocation later leaves a copy behind.
        Octets.reserve(taille + 1);
        Octets.assign(octets, octets + taille);
        Octets.push_back('\0');
        return true;
    } catch (...) {
        Efface();
        return false;
    }
}

void TMotDePasse::Efface() noexcept
{
    if (!Octets.empty())
        ::SecureZeroMemory(Octets.data(), Octets.size());
    Octets.clear();
}

uint32_t LitMotDePasse(HANDLE entree, const std::string &invite, TMotDePasse &motDePasse) noexcept
{
    motDePasse.Efface();
    try {
        if (entree == nullptr || entree == INVALID_HANDLE_VALUE)
            return ERROR_INVALID_HANDLE;
        DWORD mode = 0;
        if (::GetConsoleMode(entree, &mode))
            return LitConsole(entree, mode, invite, motDePasse);
        return LitFlux(entree, motDePasse);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
