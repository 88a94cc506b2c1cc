#include "tests/app/FauxShell.h"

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
        delete this;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON icone, LPCWSTR description) override
    {
        FauxShell.Pastilles.push_back({icone != nullptr, icone ? CentreIcone(icone) : CLR_INVALID, Ansi(description)});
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
    ULONG References = 1;
};

HRESULT CreeBarre(ITaskbarList3 **objet)
{
    *objet = nullptr;
    if (FAILED(FauxShell.Creation))
        return FauxShell.Creation;
    ++FauxShell.ObjetsCrees;
    *objet = new TBarreEnregistree;
    return S_OK;
}

BOOL WINAPI NotifieIcone(DWORD message, PNOTIFYICONDATAA d)
{
    FauxShell.Appels.push_back({message, d->uFlags, (d->uFlags & NIF_ICON) ? CentreIcone(d->hIcon) : CLR_INVALID,
                                (d->uFlags & NIF_TIP) ? d->szTip : "", (d->uFlags & NIF_INFO) ? d->szInfoTitle : "",
                                (d->uFlags & NIF_INFO) ? d->szInfo : ""});
    return TRUE;
}

HRESULT WINAPI EtatUtilisateur(QUERY_USER_NOTIFICATION_STATE *etat)
{
    *etat = FauxShell.EtatUtilisateur;
    return S_OK;
}
} // namespace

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
        std::vector<DWORD> bits(static_cast<size_t>(n * n));
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = n;
        bi.bmiHeader.biHeight = -n;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        const HDC dc = ::GetDC(nullptr);
        if (::GetDIBits(dc, ii.hbmColor, 0, static_cast<UINT>(n), bits.data(), &bi, DIB_RGB_COLORS) == n) {
            const DWORD p = bits[static_cast<size_t>((n / 2) * n + n / 2)];
            c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
        ::ReleaseDC(nullptr, dc);
    }
    ::DeleteObject(ii.hbmColor);
    ::DeleteObject(ii.hbmMask);
    return c;
}

TShellSimule::TShellSimule()
    : Createur(TUiBarreDesTaches::Createur), Appel(TUiZoneNotification::Appel),
      Etat(TUiZoneNotification::EtatUtilisateur)
{
    FauxShell = TFauxShell{};
    TUiBarreDesTaches::Createur = &CreeBarre;
    TUiZoneNotification::Appel = &NotifieIcone;
    TUiZoneNotification::EtatUtilisateur = &EtatUtilisateur;
}

TShellSimule::~TShellSimule()
{
    TUiBarreDesTaches::Createur = Createur;
    TUiZoneNotification::Appel = Appel;
    TUiZoneNotification::EtatUtilisateur = Etat;
}
