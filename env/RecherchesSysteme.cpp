#include "env/RecherchesSysteme.h"

#include "common/Possede.h"

#include <windows.h>
#include <lm.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// Read from the buffer NetShareGetInfo hands back at level 2.
static_assert(sizeof(SHARE_INFO_2) == (sizeof(void *) == 4 ? 32 : 56), "share record of the platform's size");
static_assert(offsetof(SHARE_INFO_2, shi2_path) == (sizeof(void *) == 4 ? 24 : 40), "path where the platform puts it");

namespace {
std::atomic<TNetShareGetInfo> LitPartageRemplace{nullptr};
std::atomic<TNetApiBufferFree> LibereTamponRemplace{nullptr};
std::atomic<TGetSystemDirectoryA> DossierSystemeRemplace{nullptr};

// Never destroyed, on purpose: a restart thread may still be inside DossierSysteme while the process runs its
// static destructors at exit, and must find the cache and its lock whole. The system frees them with the process.
struct TCacheDossierSysteme
{
    std::mutex Verrou;
    std::string Texte;
};
TCacheDossierSysteme &CacheDossierSysteme()
{
    static TCacheDossierSysteme *const cache = new TCacheDossierSysteme;
    return *cache;
}

constexpr char DossierSystemeParDefaut[] = "C:\\Windows\\System32";

// The buffer that NetShareGetInfo hands back, released by the function that goes with it.
class TTamponReseau
{
  public:
    explicit TTamponReseau(TNetApiBufferFree libere) noexcept : Libere(libere) {}
    ~TTamponReseau()
    {
        if (Tampon)
            Libere(Tampon);
    }
    TTamponReseau(const TTamponReseau &) = delete;
    TTamponReseau &operator=(const TTamponReseau &) = delete;
    [[nodiscard]] LPBYTE *put() noexcept { return &Tampon; }
    [[nodiscard]] LPBYTE get() const noexcept { return Tampon; }

  private:
    TNetApiBufferFree Libere;
    LPBYTE Tampon = nullptr;
};

std::string TexteDepuisLarge(const wchar_t *large)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, large, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string texte(static_cast<size_t>(n), '\0');
    const int ecrits = ::WideCharToMultiByte(CP_ACP, 0, large, -1, texte.data(), n, nullptr, nullptr);
    if (ecrits <= 1)
        return {};
    texte.resize(static_cast<size_t>(ecrits - 1));
    return texte;
}
} // namespace

std::string CheminPartage(const std::string &nomPartage, const wchar_t *serveur)
{
    try {
        // At most 50 characters and the NUL; a name that does not fit is looked up as empty, so it is not found.
        wchar_t nom[51]{};
        if (::MultiByteToWideChar(CP_ACP, 0, nomPartage.c_str(), -1, nom, 51) == 0)
            nom[0] = L'\0';
        const TNetShareGetInfo litPartage = LitPartageRemplace.load(std::memory_order_acquire);
        const TNetApiBufferFree libere = LibereTamponRemplace.load(std::memory_order_acquire);
        TTamponReseau tampon(libere ? libere : ::NetApiBufferFree);
        const DWORD code =
            (litPartage ? litPartage : ::NetShareGetInfo)(const_cast<LPWSTR>(serveur), nom, 2, tampon.put());
        // Whatever went wrong, the caller only sees that there is no path; a buffer handed back (success, 234)
        // is released by its owner on every way out.
        if (code != NERR_Success || !tampon.get())
            return {};
        const auto *info = reinterpret_cast<const SHARE_INFO_2 *>(tampon.get());
        return info->shi2_path ? TexteDepuisLarge(info->shi2_path) : std::string();
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::string NomOrdinateur()
{
    char nom[MAX_COMPUTERNAME_LENGTH + 1]{};
    DWORD taille = sizeof nom;
    if (!::GetComputerNameA(nom, &taille))
        return {};
    return std::string(nom, ::strnlen(nom, sizeof nom));
}

std::string CheminProgramme()
{
    std::string chemin(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, chemin.data(), static_cast<DWORD>(chemin.size()));
        if (n == 0)
            return {};
        // A path that fills the buffer may have been cut: ask again with room to spare.
        if (n < chemin.size()) {
            chemin.resize(n);
            return chemin;
        }
        chemin.resize(chemin.size() * 2);
    }
}

std::string DossierSysteme()
{
    // Restart threads call this together: the lock makes the first fill happen once and every caller gets a
    // copy of the whole text.
    TCacheDossierSysteme &cache = CacheDossierSysteme();
    const std::lock_guard<std::mutex> verrou(cache.Verrou);
    if (!cache.Texte.empty())
        return cache.Texte;
    char dossier[MAX_PATH]{};
    const TGetSystemDirectoryA remplace = DossierSystemeRemplace.load(std::memory_order_acquire);
    const UINT n = (remplace ? remplace : ::GetSystemDirectoryA)(dossier, MAX_PATH);
    // 0 is a failure; a length that does not fit is the size the buffer would need.
    if (n == 0 || n >= MAX_PATH)
        return DossierSystemeParDefaut;
    std::string texte(dossier, n);
    if (texte.back() == '\\')
        texte.pop_back();
    cache.Texte = texte;
    return texte;
}

bool LitChaineRegistre(HKEY racine, const std::string &sousCle, const std::string &nomValeur, std::string &texte)
{
    texte.clear();
    try {
        TCleRegistre cle;
        if (::RegOpenKeyExA(racine, sousCle.c_str(), 0, KEY_READ, cle.put()) != ERROR_SUCCESS)
            return false;
        char tampon[1024];
        DWORD taille = sizeof tampon;
        LONG code = ::RegQueryValueExA(cle.get(), nomValeur.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(tampon),
                                       &taille);
        if (code == ERROR_SUCCESS) {
            texte.assign(tampon, ::strnlen(tampon, taille));
            return true;
        }
        if (code != ERROR_MORE_DATA || taille == 0)
            return false;
        // Longer than the first buffer: ask again with the size the registry reported. A buffer of its own
        // rather than the text's storage, since the value need not end with a NUL.
        std::vector<char> grand(taille);
        code = ::RegQueryValueExA(cle.get(), nomValeur.c_str(), nullptr, nullptr,
                                  reinterpret_cast<LPBYTE>(grand.data()), &taille);
        if (code != ERROR_SUCCESS)
            return false;
        texte.assign(grand.data(), ::strnlen(grand.data(), std::min<size_t>(taille, grand.size())));
        return true;
    } catch (const std::bad_alloc &) {
        texte.clear();
        return false;
    }
}

void RemplaceApiPartages(TNetShareGetInfo litPartage, TNetApiBufferFree libereTampon) noexcept
{
    LitPartageRemplace.store(litPartage, std::memory_order_release);
    LibereTamponRemplace.store(libereTampon, std::memory_order_release);
}

void RemplaceGetSystemDirectory(TGetSystemDirectoryA fonction) noexcept
{
    DossierSystemeRemplace.store(fonction, std::memory_order_release);
}

void OublieDossierSysteme() noexcept
{
    TCacheDossierSysteme &cache = CacheDossierSysteme();
    const std::lock_guard<std::mutex> verrou(cache.Verrou);
    cache.Texte.clear();
}
