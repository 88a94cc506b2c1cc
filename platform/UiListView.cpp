#include "platform/UiListView.h"

#include <algorithm>

#include <commctrl.h>

#include <climits>
#include <vector>

uint32_t TUiListView::Cree(HWND parent, UINT_PTR id, int x, int y, int largeur, int hauteur) noexcept
{
    Liste = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              // Shared image lists: the image list has one owner, which destroys it; without this style
                              // the control would destroy it too.
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SHOWSELALWAYS |
                                  LVS_SINGLESEL | LVS_SHAREIMAGELISTS,
                              x, y, largeur, hauteur, parent, reinterpret_cast<HMENU>(id), ::GetModuleHandleA(nullptr),
                              nullptr);
    if (!Liste) {
        const DWORD err = ::GetLastError();
        return err != 0 ? err : ERROR_INVALID_FUNCTION;
    }
    ListView_SetExtendedListViewStyle(Liste, LVS_EX_CHECKBOXES | LVS_EX_DOUBLEBUFFER);
    return 0;
}

void TUiListView::AjouteColonne(const std::string &titre, int largeur) noexcept
{
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = largeur;
    col.pszText = const_cast<char *>(titre.c_str());
    const int n = NombreColonnes();
    col.iSubItem = n;
    ::SendMessageA(Liste, LVM_INSERTCOLUMNA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&col));
}

void TUiListView::DefinitImagesPetites(HIMAGELIST images) noexcept
{
    ListView_SetImageList(Liste, images, LVSIL_SMALL);
}

int TUiListView::AjouteLigne(const std::string &libelle, int image, bool coche, LPARAM donnee) noexcept
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = INT_MAX; // past the last row: appended, without asking the control for its count first
    item.pszText = const_cast<char *>(libelle.c_str());
    item.iImage = image;
    item.lParam = donnee;
    const auto ligne =
        static_cast<int>(::SendMessageA(Liste, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    // A list with check boxes inserts every row unticked, whatever state it is given: only a ticked row needs
    // another message.
    if (ligne >= 0 && coche)
        DefinitCoche(ligne, true);
    return ligne;
}

int TUiListView::NombreLignes() const noexcept
{
    return ListView_GetItemCount(Liste);
}

void TUiListView::SupprimeTout() noexcept
{
    ListView_DeleteAllItems(Liste);
}

std::string TUiListView::Texte(int ligne, int colonne) const
{
    // Grows the buffer until the text fits: the control truncates silently.
    std::vector<char> tampon(256);
    for (;;) {
        LVITEMA item{};
        item.iSubItem = colonne;
        item.pszText = tampon.data();
        item.cchTextMax = static_cast<int>(tampon.size());
        const auto n = static_cast<size_t>(
            ::SendMessageA(Liste, LVM_GETITEMTEXTA, static_cast<WPARAM>(ligne), reinterpret_cast<LPARAM>(&item)));
        if (n + 1 < tampon.size())
            return std::string(tampon.data(), n);
        tampon.resize(tampon.size() * 2);
    }
}

void TUiListView::DefinitTexte(int ligne, int colonne, const std::string &texte) noexcept
{
    LVITEMA item{};
    item.iSubItem = colonne;
    item.pszText = const_cast<char *>(texte.c_str());
    ::SendMessageA(Liste, LVM_SETITEMTEXTA, static_cast<WPARAM>(ligne), reinterpret_cast<LPARAM>(&item));
}

int TUiListView::Image(int ligne) const noexcept
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = ligne;
    if (!::SendMessageA(Liste, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.iImage;
}

void TUiListView::DefinitImage(int ligne, int image) noexcept
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = ligne;
    item.iImage = image;
    ::SendMessageA(Liste, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

bool TUiListView::Coche(int ligne) const noexcept
{
    return ListView_GetCheckState(Liste, static_cast<UINT>(ligne)) != FALSE;
}

void TUiListView::DefinitCoche(int ligne, bool coche) noexcept
{
    ListView_SetCheckState(Liste, static_cast<UINT>(ligne), coche ? TRUE : FALSE);
}

LPARAM TUiListView::Donnee(int ligne) const noexcept
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = ligne;
    if (!::SendMessageA(Liste, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return item.lParam;
}

void TUiListView::DefinitDonnee(int ligne, LPARAM donnee) noexcept
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = ligne;
    item.lParam = donnee;
    ::SendMessageA(Liste, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

int TUiListView::NombreColonnes() const noexcept
{
    const HWND entete = ListView_GetHeader(Liste);
    return entete ? Header_GetItemCount(entete) : 0;
}

int TUiListView::LargeurColonne(int colonne) const noexcept
{
    return ListView_GetColumnWidth(Liste, colonne);
}

std::string TUiListView::TitreColonne(int colonne) const
{
    char tampon[256]{};
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = tampon;
    col.cchTextMax = sizeof tampon;
    if (!::SendMessageA(Liste, LVM_GETCOLUMNA, static_cast<WPARAM>(colonne), reinterpret_cast<LPARAM>(&col)))
        return {};
    return tampon;
}

void TUiListView::SuspendDessin(bool suspendu) noexcept
{
    ::SendMessageA(Liste, WM_SETREDRAW, suspendu ? FALSE : TRUE, 0);
    if (!suspendu)
        ::InvalidateRect(Liste, nullptr, TRUE);
}

bool TUiListView::RectCellule(int ligne, int colonne, RECT &cellule) const noexcept
{
    if (!Liste || ligne < 0 || colonne < 0)
        return false;
    RECT r{};
    if (!ListView_GetSubItemRect(Liste, ligne, colonne, LVIR_BOUNDS, &r))
        return false;
    if (colonne == 0) {
        // Column 0's bounds are the whole row's: the column's own width says where it ends.
        r.right = r.left + ListView_GetColumnWidth(Liste, 0);
    }
    cellule = r;
    return true;
}

bool TUiListView::CelluleA(POINT point, int &ligne, int &colonne) const noexcept
{
    if (!Liste)
        return false;
    LVHITTESTINFO hit{};
    hit.pt = point;
    if (ListView_SubItemHitTest(Liste, &hit) < 0 || hit.iItem < 0 || (hit.flags & LVHT_ONITEM) == 0)
        return false;
    ligne = hit.iItem;
    colonne = hit.iSubItem;
    return true;
}

void TUiListView::InvalideCellule(int ligne, int colonne) noexcept
{
    RECT r{};
    if (RectCellule(ligne, colonne, r))
        ::InvalidateRect(Liste, &r, FALSE);
}

void TUiListView::InvalideColonne(int colonne) noexcept
{
    if (!Liste || colonne < 0 || colonne >= NombreColonnes())
        return;
    const int premiere = ListView_GetTopIndex(Liste);
    const int n = ListView_GetCountPerPage(Liste) + 1;
    RECT client{};
    ::GetClientRect(Liste, &client);
    RECT haut{}, bas{};
    if (!RectCellule(premiere, colonne, haut))
        return;
    const int derniere = std::min(premiere + n, NombreLignes()) - 1;
    if (!RectCellule(derniere, colonne, bas))
        bas = haut;
    RECT r{haut.left, haut.top, haut.right, std::min<LONG>(bas.bottom, client.bottom)};
    ::InvalidateRect(Liste, &r, FALSE);
}
