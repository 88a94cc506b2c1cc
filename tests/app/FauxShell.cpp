#include "tests/app/FauxShell.h"

#include <algorithm>
#include <vector>

TFauxShell FauxShell;

namespace {
std::string Ansi(const wchar_t *texte)
{
    if (!texte)
        return {};
    char tampon[512]{};
    ::WideCharToMultiByte(CP_ACP, 0, texte, -1, tampon, sizeof tampon - 1, nullptr, nullptr);
    return tampon;
}

class TBarreEnregistree final : public ITaskbarList3
{
  public:
    explicit TBarreEnregistree(int numero) : Numero(numero) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **objet) override
    {
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 || iid == IID_ITaskbarList3) {
            *objet = static_cast<ITaskbarList3 *>(this);
            AddRef();
            return S_OK;
        }
        *objet = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (--References > 0)
            return References;
        ++FauxShell.Liberes;
        delete this;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE HrInit() override
    {
        ++FauxShell.Inits;
        return FauxShell.Init;
    }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND fenetre, HICON icone, LPCWSTR description) override
    {
        FauxShell.Pastilles.push_back({Numero, fenetre, icone != nullptr, icone ? CentreIcone(icone) : CLR_INVALID,
                                       description != nullptr, description ? description : L"", Ansi(description)});
        return FauxShell.Pose;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT *) override { return S_OK; }

  private:
    int Numero;
    ULONG References = 1;
};

HRESULT CreeBarre(ITaskbarList3 **objet)
{
    *objet = nullptr;
    if (FAILED(FauxShell.Creation))
        return FauxShell.Creation;
    *objet = new TBarreEnregistree(++FauxShell.ObjetsCrees);
    return S_OK;
}

BOOL WINAPI NotifieIcone(DWORD message, PNOTIFYICONDATAA d)
{
    const bool info = (d->uFlags & NIF_INFO) != 0;
    FauxShell.Appels.push_back({message, d->cbSize, d->hWnd, d->uID, d->uFlags, d->uCallbackMessage, d->hIcon,
                                (d->uFlags & NIF_ICON) ? CentreIcone(d->hIcon) : CLR_INVALID,
                                (d->uFlags & NIF_TIP) ? d->szTip : "", info ? d->szInfoTitle : "",
                                info ? d->szInfo : "", d->dwInfoFlags});
    const std::pair<HWND, UINT> cle(d->hWnd, d->uID);
    std::vector<std::pair<HWND, UINT>> &icones = FauxShell.Icones;
    const auto tenue = std::find(icones.begin(), icones.end(), cle);
    if (!FauxShell.Reponse) {
        if (message == NIM_ADD && FauxShell.AjouteMalgreRefus && tenue == icones.end())
            icones.push_back(cle);
        ::SetLastError(FauxShell.Erreur);
        return FALSE;
    }
    const bool refus = message == NIM_ADD ? tenue != icones.end() : tenue == icones.end();
    if (refus) {
        ::SetLastError(0);
        return FALSE;
    }
    if (message == NIM_ADD)
        icones.push_back(cle);
    else if (message == NIM_DELETE)
        icones.erase(tenue);
    return TRUE;
}

BOOL WINAPI FiltreMessage(HWND fenetre, UINT message, DWORD action, PCHANGEFILTERSTRUCT structure)
{
    FauxShell.Filtres.push_back({fenetre, message, action, structure != nullptr});
    if (!FauxShell.FiltreReponse)
        ::SetLastError(FauxShell.FiltreErreur);
    return FauxShell.FiltreReponse;
}

HRESULT WINAPI EtatUtilisateur(QUERY_USER_NOTIFICATION_STATE *etat)
{
    ++FauxShell.Questions;
    if (SUCCEEDED(FauxShell.EtatHr))
        *etat = FauxShell.EtatUtilisateur;
    return FauxShell.EtatHr;
}
} // namespace

std::vector<DWORD> PixelsBitmap(HBITMAP bitmap, int taille)
{
    std::vector<DWORD> bits(static_cast<size_t>(taille * taille));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = taille;
    bi.bmiHeader.biHeight = -taille;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const HDC dc = ::GetDC(nullptr);
    const int lignes = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(taille), bits.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    if (lignes != taille)
        bits.clear();
    return bits;
}

COLORREF CentreIcone(HICON icone)
{
    ICONINFO ii{};
    if (!icone || !::GetIconInfo(icone, &ii))
        return CLR_INVALID;
    BITMAP b{};
    ::GetObjectA(ii.hbmColor, sizeof b, &b);
    COLORREF c = CLR_INVALID;
    const int n = b.bmWidth;
    if (n > 0 && b.bmHeight == n) {
        const std::vector<DWORD> bits = PixelsBitmap(ii.hbmColor, n);
        if (!bits.empty()) {
            const DWORD p = bits[static_cast<size_t>((n / 2) * n + n / 2)];
            c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    }
    if (ii.hbmColor)
        ::DeleteObject(ii.hbmColor);
    if (ii.hbmMask)
        ::DeleteObject(ii.hbmMask);
    return c;
}

TShellSimule::TShellSimule()
    : Createur(TUiBarreDesTaches::Createur), FiltreBarre(TUiBarreDesTaches::FiltreMessage),
      Appel(TUiZoneNotification::Appel), Etat(TUiZoneNotification::EtatUtilisateur),
      FiltreZone(TUiZoneNotification::FiltreMessage)
{
    FauxShell = TFauxShell{};
    TUiBarreDesTaches::Createur = &CreeBarre;
    TUiBarreDesTaches::FiltreMessage = &FiltreMessage;
    TUiZoneNotification::Appel = &NotifieIcone;
    TUiZoneNotification::EtatUtilisateur = &EtatUtilisateur;
    TUiZoneNotification::FiltreMessage = &FiltreMessage;
}

TShellSimule::~TShellSimule()
{
    TUiBarreDesTaches::Createur = Createur;
    TUiBarreDesTaches::FiltreMessage = FiltreBarre;
    TUiZoneNotification::Appel = Appel;
    TUiZoneNotification::EtatUtilisateur = Etat;
    TUiZoneNotification::FiltreMessage = FiltreZone;
}
