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
    AjouteLignes({&ligne, 1});
}

void TUiMemo::AjouteLignes(std::span<const std::string> lignes) noexcept
{
    if (lignes.empty())
        return;
    // Every line ends with CR LF, so the next one starts on a line of its own.
    std::string bloc;
    try {
        size_t taille = 0;
        for (const std::string &ligne : lignes)
            taille += ligne.size() + 2;
        bloc.reserve(taille);
        for (const std::string &ligne : lignes)
            bloc.append(ligne).append("\r\n");
    } catch (...) {
        return;
    }
    const size_t longueur = Longueur();
    if (longueur + bloc.size() <= LimiteCaracteres) {
        Remplace(longueur, longueur, bloc.c_str());
        return;
    }
    // Where what is kept must start, counted in the present text followed by the block.
    const size_t debutGarde = longueur + bloc.size() - ResteApresCoupe;
    if (debutGarde >= longueur) {
        // Nothing of the present text stays: one replacement, from the block's first whole line within reach.
        const size_t dansBloc = debutGarde - longueur;
        const size_t debut = dansBloc == 0 ? 0 : bloc.find("\r\n", dansBloc < 2 ? 0 : dansBloc - 2) + 2;
        Remplace(0, longueur, bloc.c_str() + debut);
        return;
    }
    // The control already knows its line starts: asking it costs microseconds, reading its text milliseconds.
    const size_t coupe = DebutLigneDepuis(debutGarde);
    Remplace(0, coupe, "");
    const size_t reste = longueur - coupe;
    Remplace(reste, reste, bloc.c_str());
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

size_t TUiMemo::Longueur() const noexcept
{
    const LRESULT longueur = ::SendMessageA(Memo, WM_GETTEXTLENGTH, 0, 0);
    return longueur > 0 ? static_cast<size_t>(longueur) : 0;
}

size_t TUiMemo::DebutLigneDepuis(size_t position) const noexcept
{
    // Without word wrap the control's lines are the CR LF lines.
    const LRESULT ligne = ::SendMessageA(Memo, EM_LINEFROMCHAR, position, 0);
    const LRESULT debut = ::SendMessageA(Memo, EM_LINEINDEX, static_cast<WPARAM>(ligne), 0);
    if (debut >= 0 && static_cast<size_t>(debut) == position)
        return position;
    const LRESULT suivante = ::SendMessageA(Memo, EM_LINEINDEX, static_cast<WPARAM>(ligne + 1), 0);
    return suivante >= 0 ? static_cast<size_t>(suivante) : Longueur();
}

void TUiMemo::Remplace(size_t debut, size_t fin, const char *texte) noexcept
{
    // Without undo: the control would otherwise keep a copy of what goes.
    ::SendMessageA(Memo, EM_SETSEL, debut, static_cast<LPARAM>(fin));
    ::SendMessageA(Memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(texte));
}
