// The timeline strips (/frise) in the window: the seventh column, the drawing of the visible cells from each row's
// strip as the watch keeps it, and the tooltip of a bucket.
#include "app/FVavovirudEzedivu.h"
#include "app/InfoBulleFrise.h"
#include "common/Textes.h"
#include "watch/HorlogeFrise.h"
#include "watch/SurveilleUnServeur.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {
// The column's width at 96 dpi: 80 buckets of 3 pixels, 18 minutes each over 24 hours.
constexpr int LargeurColonneFrise = 242;

bool ZoneTravailMoniteur(HWND fenetre, RECT &zone)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!::GetMonitorInfoA(::MonitorFromWindow(fenetre, MONITOR_DEFAULTTONEAREST), &mi))
        return false;
    zone = mi.rcWork;
    return true;
}

// The rectangle cut to the zone's size and moved into it.
RECT DansLaZone(RECT r, const RECT &zone)
{
    const LONG largeur = std::min(r.right - r.left, zone.right - zone.left);
    const LONG hauteur = std::min(r.bottom - r.top, zone.bottom - zone.top);
    const LONG gauche = std::max(zone.left, std::min(r.left, zone.right - largeur));
    const LONG haut = std::max(zone.top, std::min(r.top, zone.bottom - hauteur));
    return RECT{gauche, haut, gauche + largeur, haut + hauteur};
}
} // namespace

TForm1::TSourceZoneTravail TForm1::SourceZoneTravail = &ZoneTravailMoniteur;

void TForm1::PrepareFrise()
{
    (void)DessinFrise.Cree();
    const int largeur = Echelle(LargeurColonneFrise);
    ListViewServeurs.AjouteColonne(TexteAnsi("Dernières heures"), largeur);
    FrisePrete = true;
    // Wider by the column alone: the other columns keep their widths. Never past the work area of the window's
    // monitor (a 1024-pixel screen, the taskbar): moved into it, and cut to it if need be, the list then scrolls.
    RECT r{};
    ::GetWindowRect(Handle(), &r);
    r.right += largeur;
    RECT zone{};
    if (SourceZoneTravail && SourceZoneTravail(Handle(), zone) && !::IsRectEmpty(&zone))
        r = DansLaZone(r, zone);
    ::SetWindowPos(Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    (void)BulleFrise.Cree(ListViewServeurs.Handle(), &TForm1::RechercheInfoBulle, this);
}

std::vector<uint8_t> TForm1::EtatsFrise(int ligne) const
{
    RECT cellule{};
    if (!AvecFrise() || ligne < 0 || ligne >= NombreLignesVues())
        return {};
    const TFrise *const f = LigneVue(ligne).Frise;
    if (!f || !ListViewServeurs.RectCellule(ligne, ColonneFrise, cellule))
        return {};
    return EtatsCellule(*f, cellule);
}

std::vector<uint8_t> TForm1::EtatsCellule(const TFrise &frise, const RECT &cellule) const
{
    // The ring read once for the whole cell.
    std::vector<uint8_t> etats(TEchelleFrise::NombreSeaux(TUiDessinFrise::LargeurUtile(cellule)));
    frise.EtatsSeaux(EchelleVue()->Case(MaintenantFriseMs()), etats);
    return etats;
}

LRESULT TForm1::DessineFrise(NMLVCUSTOMDRAW &dessin)
{
    switch (dessin.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_POSTPAINT:
        // A scroll (wheel, keys, scroll bar) or a column's new width moves the cells under a resting mouse, and a
        // cycle changes what they tell; the list paints after each (a cycle sets the image of every row it asks): the
        // tooltip looks again at what the mouse rests on. The parent hears of no scroll as such under Wine (no
        // LVN_ENDSCROLL), and the list is not subclassed.
        BulleFrise.Rafraichit();
        return CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        if (dessin.iSubItem != ColonneFrise)
            return CDRF_DODEFAULT;
        const int ligne = static_cast<int>(dessin.nmcd.dwItemSpec);
        RECT cellule{};
        if (ligne < 0 || ligne >= NombreLignesVues())
            return CDRF_DODEFAULT;
        const TFrise *const f = LigneVue(ligne).Frise;
        if (!f || !ListViewServeurs.RectCellule(ligne, ColonneFrise, cellule))
            return CDRF_DODEFAULT;
        try {
            DessinFrise.Dessine(dessin.nmcd.hdc, cellule, EtatsCellule(*f, cellule));
        } catch (const std::exception &) {
            return CDRF_DODEFAULT;
        }
        return CDRF_SKIPDEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

bool TForm1::InfoBulleFrise(POINT point, RECT &zone, std::string &texte) const
{
    int ligne = -1, colonne = -1;
    if (!AvecFrise() || !ListViewServeurs.CelluleA(point, ligne, colonne) || colonne != ColonneFrise)
        return false;
    if (ligne < 0 || ligne >= NombreLignesVues())
        return false;
    const TLigneVue vue = LigneVue(ligne);
    RECT cellule{};
    if (!vue.Frise || !ListViewServeurs.RectCellule(ligne, ColonneFrise, cellule))
        return false;
    const uint32_t n = TEchelleFrise::NombreSeaux(TUiDessinFrise::LargeurUtile(cellule));
    const int seau = TUiDessinFrise::SeauA(cellule, point.x, n);
    if (seau < 0)
        return false;
    const auto [gauche, droite] = TUiDessinFrise::Bornes(cellule, static_cast<uint32_t>(seau), n);
    zone = RECT{gauche, cellule.top, droite, cellule.bottom};
    const TEchelleFrise &echelle = *EchelleVue();
    const TResumeSeau r =
        vue.Frise->ResumeSeau(echelle, echelle.Case(MaintenantFriseMs()), static_cast<uint32_t>(seau), n);
    texte = *vue.Nom + "\n" +
            TexteAnsi(TexteInfoBulleFrise(r, TexteMomentFrise(r.DebutMs), TexteMomentFrise(r.FinMs)));
    return true;
}

bool TForm1::RechercheInfoBulle(void *fenetre, POINT point, RECT &zone, std::string &texte)
{
    return static_cast<const TForm1 *>(fenetre)->InfoBulleFrise(point, zone, texte);
}
