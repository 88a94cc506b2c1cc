#include "platform/UiMemo.h"

uint32_t TUiMemo::Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept
{
    Memo = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_AUTOHSCROLL | ES_READONLY | ES_NOHIDESEL,
                             x, y, largeur, hauteur, parent, reinterpret_cast<HMENU>(id), ::GetModuleHandleA(nullptr),
                             nullptr);
    if (!Memo) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    // The default limit of a multi-line edit (32767 characters) would silently stop a long journal.
    ::SendMessageA(Memo, EM_SETLIMITTEXT, 0, 0);
    return 0;
}

void TUiMemo::AjouteLigne(const std::string &ligne) noexcept
{
    // Every line ends with CR LF, so the next one starts on a line of its own.
    std::string texte;
    try {
        texte = ligne + "\r\n";
    } catch (...) {
        return;
    }
    const LRESULT longueur = ::SendMessageA(Memo, WM_GETTEXTLENGTH, 0, 0);
    ::SendMessageA(Memo, EM_SETSEL, static_cast<WPARAM>(longueur), longueur);
    ::SendMessageA(Memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(texte.c_str()));
}

std::string TUiMemo::Texte() const
{
    const auto longueur = static_cast<int>(::SendMessageA(Memo, WM_GETTEXTLENGTH, 0, 0));
    std::string texte(static_cast<size_t>(longueur) + 1, '\0');
    const int n = ::GetWindowTextA(Memo, texte.data(), longueur + 1);
    texte.resize(static_cast<size_t>(n > 0 ? n : 0));
    return texte;
}

std::vector<std::string> TUiMemo::Lignes() const
{
    std::vector<std::string> lignes;
    const std::string texte = Texte();
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find("\r\n", debut);
        if (fin == std::string::npos)
            fin = texte.size();
        lignes.push_back(texte.substr(debut, fin - debut));
        debut = fin + 2;
    }
    return lignes;
}
