// The timeline strips (/frise): the seventh column, what each row's turn notes in its strip, the history's episodes at
// start-up, the drawing of the visible cells and the tooltip of a bucket.
#include "app/FVavovirudEzedivu.h"
#include "app/InfoBulleFrise.h"
#include "watch/LectureFrise.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "env/FichierHistorique.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {
// The column's width at 96 dpi: 80 buckets of 3 pixels, 18 minutes each over 24 hours.
constexpr int LargeurColonneFrise = 242;

// The strips' slots are placed on the monotonic clock: summer time, a clock set by hand or by the time service neither
// moves a slot nor loses the strip. Dates reach them, and leave them for a tooltip, through the local clock as it
// stands now: a jump of that clock maps them afresh.
int64_t MaintenantMs()
{
    return static_cast<int64_t>(TicksMonotones());
}

// Local milliseconds (since 1899-12-30) minus monotonic ones, now.
int64_t DecalageLocalMs()
{
    return MillisecondesLocales(Maintenant()) - MaintenantMs();
}

std::string TexteMs(int64_t ms)
{
    return TexteDateHeure(static_cast<TDateHeure>(ms + DecalageLocalMs()) / 86400000.0);
}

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

void TForm1::PrepareFrise(uint32_t heures)
{
    Frise.emplace(heures);
    (void)DessinFrise.Cree();
    const int largeur = Echelle(LargeurColonneFrise);
    ListViewServeurs.AjouteColonne(TexteAnsi("Dernières heures"), largeur);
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
    CaseFriseAffichee = Frise->Case(MaintenantMs());
}

void TForm1::LanceHistoriqueFrise()
{
    if (!Frise || FichierHistorique.empty())
        return;
    const uint32_t heures = Frise->Heures();
    // The format the log and the history write dates in, learnt from the system itself.
    const std::optional<TFormatDateLocale> format = TFormatDateLocale::Deduit(
        TexteDateHeure(ComposeDateHeure(MomentApresMidiFormat)), TexteDateHeure(ComposeDateHeure(MomentMatinFormat)));
    if (!format)
        return;
    // The history speaks local dates.
    const int64_t maintenant = MillisecondesLocales(Maintenant());
    (void)LanceLectureFrise(FichierHistorique, *format, maintenant - static_cast<int64_t>(heures) * 3600000,
                            maintenant, Handle(), MessageHistoriqueFrise);
}

void TForm1::AppliqueHistoriqueFrise(const TLectureHistorique &lecture)
{
    if (!Frise || !ListViewServeurs.Handle())
        return;
    try {
        // Each row's monitor asked of the list once: a list message costs far more than a strip's marking.
        std::unordered_multimap<std::string, TSurveilleUnServeur *> lignes;
        const int n = ListViewServeurs.NombreLignes();
        lignes.reserve(static_cast<size_t>(n));
        for (int ligne = 0; ligne < n; ++ligne)
            if (TSurveilleUnServeur *const s = Surveillant(ligne))
                lignes.emplace(ListViewServeurs.Texte(ligne, ColonneNom), s);
        // Local dates brought onto the strips' clock.
        const int64_t maintenant = MaintenantMs();
        const int64_t decalage = DecalageLocalMs();
        for (const TEpisodeLu &e : lecture.Episodes) {
            const auto [debut, fin] = lignes.equal_range(e.Serveur);
            for (auto i = debut; i != fin; ++i)
                i->second->Frise.MarquePanne(*Frise, e.DebutMs - decalage, std::min(e.FinMs - decalage, maintenant),
                                             e.Code);
        }
    } catch (const std::exception &) {
        // Short of memory: the strips show what they have.
    }
    ListViewServeurs.InvalideColonne(ColonneFrise);
}

void TForm1::NoteFrise(const TTourLigne &tour, TEtatFrise etat, int32_t code, bool compte)
{
    if (!Frise)
        return;
    try {
        if (tour.Surveillant->Frise.Note(*Frise, MaintenantMs(), etat, code, compte, EcartCyclesMs))
            ListViewServeurs.InvalideCellule(tour.Ligne, ColonneFrise);
    } catch (const std::exception &) {
        // Short of memory for the row's ring: its strip stays grey; monitoring goes on.
    }
}

void TForm1::InterromptFrise(int ligne)
{
    if (!Frise)
        return;
    if (TSurveilleUnServeur *const s = Surveillant(ligne))
        s->Frise.Interrompt();
}

void TForm1::AvanceFrise()
{
    if (!Frise)
        return;
    const int64_t maintenant = MaintenantMs();
    DebutCycleMs = maintenant;
    const int64_t derniere = Frise->Case(maintenant);
    if (derniere == CaseFriseAffichee)
        return;
    CaseFriseAffichee = derniere;
    ListViewServeurs.InvalideColonne(ColonneFrise);
}

void TForm1::TermineCycleFrise()
{
    if (!Frise || DebutCycleMs == 0)
        return;
    // The pace a row that has measured none of its own is given: cycles follow each other every period, or as soon
    // as the last one ended when it took longer. Time the console did not spend in a cycle (held, suspended) is not
    // part of it, so that it shows grey.
    EcartCyclesMs = std::max<int64_t>(PeriodeCycleMs, MaintenantMs() - DebutCycleMs);
}

std::vector<uint8_t> TForm1::EtatsFrise(int ligne) const
{
    RECT cellule{};
    const TSurveilleUnServeur *const s = Surveillant(ligne);
    if (!Frise || !s || !ListViewServeurs.RectCellule(ligne, ColonneFrise, cellule))
        return {};
    return EtatsCellule(*s, cellule);
}

std::vector<uint8_t> TForm1::EtatsCellule(const TSurveilleUnServeur &surveillant, const RECT &cellule) const
{
    // The ring read once for the whole cell.
    std::vector<uint8_t> etats(TEchelleFrise::NombreSeaux(TUiDessinFrise::LargeurUtile(cellule)));
    surveillant.Frise.EtatsSeaux(Frise->Case(MaintenantMs()), etats);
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
        const TSurveilleUnServeur *const s = Surveillant(ligne);
        if (!s || !ListViewServeurs.RectCellule(ligne, ColonneFrise, cellule))
            return CDRF_DODEFAULT;
        try {
            DessinFrise.Dessine(dessin.nmcd.hdc, cellule, EtatsCellule(*s, cellule));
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
    if (!Frise || !ListViewServeurs.CelluleA(point, ligne, colonne) || colonne != ColonneFrise)
        return false;
    const TSurveilleUnServeur *const s = Surveillant(ligne);
    RECT cellule{};
    if (!s || !ListViewServeurs.RectCellule(ligne, ColonneFrise, cellule))
        return false;
    const uint32_t n = TEchelleFrise::NombreSeaux(TUiDessinFrise::LargeurUtile(cellule));
    const int seau = TUiDessinFrise::SeauA(cellule, point.x, n);
    if (seau < 0)
        return false;
    const auto [gauche, droite] = TUiDessinFrise::Bornes(cellule, static_cast<uint32_t>(seau), n);
    zone = RECT{gauche, cellule.top, droite, cellule.bottom};
    const TResumeSeau r = s->Frise.ResumeSeau(*Frise, Frise->Case(MaintenantMs()), static_cast<uint32_t>(seau), n);
    texte = ListViewServeurs.Texte(ligne, ColonneNom) + "\n" +
            TexteAnsi(TexteInfoBulleFrise(r, TexteMs(r.DebutMs), TexteMs(r.FinMs)));
    return true;
}

bool TForm1::RechercheInfoBulle(void *fenetre, POINT point, RECT &zone, std::string &texte)
{
    return static_cast<const TForm1 *>(fenetre)->InfoBulleFrise(point, zone, texte);
}
