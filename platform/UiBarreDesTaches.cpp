#include "platform/UiBarreDesTaches.h"

#include <objbase.h>

namespace {
HRESULT CreeParCom(ITaskbarList3 **objet)
{
    return ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void **>(objet));
}

// The class is not registered (no shell taskbar), or it is but without overlays (before Windows 7): not a fault.
bool InterfaceAbsente(HRESULT hr) noexcept
{
    return hr == REGDB_E_CLASSNOTREG || hr == E_NOINTERFACE;
}

uint32_t AutoriseMessage(HWND fenetre, UINT message) noexcept
{
    if (!TUiBarreDesTaches::FiltreMessage(fenetre, message, MSGFLT_ALLOW, nullptr)) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_ACCESS_DENIED;
    }
    return 0;
}
} // namespace

TUiBarreDesTaches::TCreateur TUiBarreDesTaches::Createur = CreeParCom;
TUiBarreDesTaches::TFiltreMessage TUiBarreDesTaches::FiltreMessage = ::ChangeWindowMessageFilterEx;

TUiBarreDesTaches::~TUiBarreDesTaches()
{
    LibereObjet();
    if (ComInitialise)
        ::CoUninitialize();
}

void TUiBarreDesTaches::LibereObjet() noexcept
{
    if (Objet)
        Objet->Release();
    Objet = nullptr;
}

uint32_t TUiBarreDesTaches::Prepare(HWND fenetre) noexcept
{
    Fenetre = fenetre;
    MsgBoutonCree = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    if (MsgBoutonCree == 0) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    MsgBarreCreee = ::RegisterWindowMessageW(L"TaskbarCreated");
    if (MsgBarreCreee == 0) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    if (const uint32_t err = AutoriseMessage(fenetre, MsgBoutonCree); err != 0)
        return err;
    if (const uint32_t err = AutoriseMessage(fenetre, MsgBarreCreee); err != 0)
        return err;
    const int taille = ::GetSystemMetrics(SM_CXSMICON);
    if (const uint32_t err = IconeRouge.CreeDisque(CouleurRouge, taille); err != 0)
        return err;
    if (const uint32_t err = IconeOrange.CreeDisque(CouleurOrange, taille); err != 0)
        return err;
    return IconeGrise.CreeDisque(CouleurGrise, taille);
}

bool TUiBarreDesTaches::TraiteMessage(UINT message) noexcept
{
    if (message == 0 || message != MsgBoutonCree)
        return false;
    BoutonCree = true;
    DernierResultat = CreeObjet();
    if (DernierResultat == S_OK) {
        // A new button carries no picture: only one that is wanted needs a call.
        AJour = Voulue == TPastille::Aucune;
        if (!AJour)
            DernierResultat = Pose();
    }
    return true;
}

void TUiBarreDesTaches::BoutonRetire() noexcept
{
    BoutonCree = false;
}

HRESULT TUiBarreDesTaches::CreeObjet() noexcept
{
    // The object held belongs to the Explorer that sent the previous message, which may be gone.
    LibereObjet();
    Absent = false;
    if (!ComEssaye) {
        ComEssaye = true;
        // RPC_E_CHANGED_MODE: the thread is already in the multithreaded apartment, where the object works as well;
        // only a success (S_FALSE included) is ours to balance.
        ComInitialise = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }
    ITaskbarList3 *objet = nullptr;
    HRESULT hr = Createur(&objet);
    if (SUCCEEDED(hr) && !objet)
        hr = E_UNEXPECTED;
    if (FAILED(hr)) {
        if (!InterfaceAbsente(hr))
            return hr;
        Absent = true;
        return S_FALSE;
    }
    hr = objet->HrInit();
    if (FAILED(hr)) {
        objet->Release();
        if (!InterfaceAbsente(hr))
            return hr;
        Absent = true;
        return S_FALSE;
    }
    Objet = objet;
    return S_OK;
}

HRESULT TUiBarreDesTaches::Pose() noexcept
{
    HRESULT hr = S_OK;
    if (Voulue == TPastille::Aucune) {
        hr = Objet->SetOverlayIcon(Fenetre, nullptr, nullptr);
    } else {
        std::wstring texte;
        if (!TexteVoulu.empty()) {
            const int n = static_cast<int>(TexteVoulu.size());
            const int large = ::MultiByteToWideChar(CP_ACP, 0, TexteVoulu.data(), n, nullptr, 0);
            if (large <= 0) {
                const DWORD err = ::GetLastError();
                return err != 0 ? HRESULT_FROM_WIN32(err) : E_INVALIDARG;
            }
            try {
                texte.resize(static_cast<size_t>(large));
            } catch (...) {
                return E_OUTOFMEMORY;
            }
            ::MultiByteToWideChar(CP_ACP, 0, TexteVoulu.data(), n, texte.data(), large);
        }
        const HICON icone = Voulue == TPastille::Rouge    ? IconeRouge.Handle()
                            : Voulue == TPastille::Orange ? IconeOrange.Handle()
                                                          : IconeGrise.Handle();
        hr = Objet->SetOverlayIcon(Fenetre, icone, texte.c_str());
    }
    if (InterfaceAbsente(hr)) {
        // An object without overlays: as if there were none.
        LibereObjet();
        Absent = true;
        return S_FALSE;
    }
    AJour = SUCCEEDED(hr);
    return hr;
}

HRESULT TUiBarreDesTaches::DefinitPastille(TPastille pastille, const std::string &texte) noexcept
{
    // No picture, no text to read out: every way of asking for none is the same.
    const bool aucune = pastille == TPastille::Aucune;
    if (pastille != Voulue || (!aucune && texte != TexteVoulu)) {
        try {
            TexteVoulu = aucune ? std::string() : texte;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        Voulue = pastille;
        AJour = false;
    }
    if (Absent)
        return S_FALSE;
    if (!BoutonCree)
        return S_OK;
    // The object could not be made: the fault it gave stays until the next TaskbarButtonCreated.
    if (!Objet)
        return DernierResultat;
    return AJour ? S_OK : Pose();
}
