// The console window's components as the user sees them, and how they follow a resize or the splitter.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "common/Textes.h"

#include <commctrl.h>

namespace {
class TestFenetreComposants : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        CycleEnCours = true; // the rows stay as start-up left them
        Ouvre({EcritDomaines({"127.0.3.210"})});
        CycleEnCours = false;
    }

    // A control's rectangle in its parent's client coordinates.
    static RECT Place(HWND controle)
    {
        RECT r{};
        ::GetWindowRect(controle, &r);
        ::MapWindowPoints(nullptr, ::GetParent(controle), reinterpret_cast<POINT *>(&r), 2);
        return r;
    }
    static std::string TexteFenetre(HWND h)
    {
        char tampon[256]{};
        ::GetWindowTextA(h, tampon, sizeof tampon);
        return tampon;
    }
};

TEST_F(TestFenetreComposants, FenetreEtBoutons)
{
    const HWND h = Form->Handle();
    EXPECT_EQ(TexteFenetre(h), A("Surveille les services VESK"));
    RECT client{};
    ::GetClientRect(h, &client);
    EXPECT_EQ(client.right, 908);
    EXPECT_EQ(client.bottom, 476);
    EXPECT_NE(::GetWindowLongPtrA(h, GWL_STYLE) & WS_THICKFRAME, 0) << "resizable";

    struct Attendu
    {
        HWND Controle;
        const char *Libelle;
        RECT Place;
    };
    for (const Attendu &a :
         {Attendu{Form->ButtonToutCocher.Handle(), "Tout cocher", {8, 6, 113, 35}},
          Attendu{Form->ButtonRienCocher.Handle(), "Tout décocher", {124, 6, 229, 35}},
          Attendu{Form->CheckBoxRedemarrer.Handle(), "Redémarrer service si arrêté", {272, 12, 477, 29}}}) {
        EXPECT_EQ(TexteFenetre(a.Controle), A(a.Libelle));
        const RECT r = Place(a.Controle);
        EXPECT_EQ(r.left, a.Place.left) << a.Libelle;
        EXPECT_EQ(r.top, a.Place.top) << a.Libelle;
        EXPECT_EQ(r.right, a.Place.right) << a.Libelle;
        EXPECT_EQ(r.bottom, a.Place.bottom) << a.Libelle;
    }
    EXPECT_EQ(::GetParent(Form->ButtonToutCocher.Handle()), Form->Panel2.Handle());
    EXPECT_EQ(::GetParent(Form->Memo1.Handle()), Form->Panel1.Handle());

    // The Tahoma 8 point font on the controls.
    const auto police = reinterpret_cast<HFONT>(::SendMessageA(Form->ButtonToutCocher.Handle(), WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    ASSERT_TRUE(::GetObjectA(police, sizeof lf, &lf));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfHeight, -11);

    EXPECT_TRUE(Form->Surveillance->TimerDog.Actif());
    EXPECT_EQ(Form->Surveillance->TimerDog.Intervalle(), 10000u);
}

TEST_F(TestFenetreComposants, ListeDesServeurs)
{
    const TUiListView &l = Form->ListViewServeurs;
    const std::vector<std::pair<const char *, int>> colonnes = {{"Non serveur", 150},   {"Date service", 130},
                                                                {"Nbr Erreurs", 70},    {"Date dernière erreur", 130},
                                                                {"Type d'erreur", 290}, {"Durée en erreur", 100}};
    ASSERT_EQ(l.NombreColonnes(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(l.TitreColonne(i), A(colonnes[static_cast<size_t>(i)].first));
        EXPECT_EQ(l.LargeurColonne(i), colonnes[static_cast<size_t>(i)].second);
    }
    const LONG_PTR style = ::GetWindowLongPtrA(l.Handle(), GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_NE(style & LVS_SHOWSELALWAYS, 0);
    EXPECT_EQ(style & LVS_EDITLABELS, 0);
    EXPECT_NE(ListView_GetExtendedListViewStyle(l.Handle()) & LVS_EX_CHECKBOXES, 0u);

    // List 6 pixels from the left, top and right, down to the splitter at 221.
    const RECT r = Place(l.Handle());
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right, 902);
    const RECT s = Place(Form->Splitter1.Handle());
    EXPECT_EQ(s.top, r.bottom);
    EXPECT_EQ(s.bottom - s.top, 6);
    EXPECT_EQ(Place(Form->Panel1.Handle()).top, s.bottom);
    EXPECT_EQ(Place(Form->Panel1.Handle()).bottom - Place(Form->Panel1.Handle()).top, 189);
    EXPECT_EQ(Place(Form->Panel2.Handle()).bottom - Place(Form->Panel2.Handle()).top, 41);
    EXPECT_EQ(Place(Form->Panel2.Handle()).bottom, Place(Form->StatusBar1.Handle()).top);
    EXPECT_EQ(Place(Form->StatusBar1.Handle()).bottom - Place(Form->StatusBar1.Handle()).top, 19);
    EXPECT_EQ(r.bottom, 221);
    const RECT m = Place(Form->Memo1.Handle());
    EXPECT_EQ(m.left, 6);
    EXPECT_EQ(m.top, 0);
    EXPECT_EQ(m.right, 902);
    EXPECT_EQ(m.bottom, 183);
    const LONG_PTR styleMemo = ::GetWindowLongPtrA(Form->Memo1.Handle(), GWL_STYLE);
    EXPECT_NE(styleMemo & WS_HSCROLL, 0);
    EXPECT_NE(styleMemo & WS_VSCROLL, 0);
    EXPECT_NE(styleMemo & ES_AUTOHSCROLL, 0) << "no word wrap";
}

TEST_F(TestFenetreComposants, ImagesEtBarreEtat)
{
    EXPECT_EQ(Form->ImageListEtat.Nombre(), 6);
    int cx = 0, cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(Form->ImageListEtat.Handle(), &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    EXPECT_EQ(ListView_GetImageList(Form->ListViewServeurs.Handle(), LVSIL_SMALL), Form->ImageListEtat.Handle());

    // Each picture drawn on a magenta background: image 0 leaves it untouched, the others show their colours.
    struct Couleurs
    {
        int Autres = 0, Noir = 0, Vert = 0, Jaune = 0, Rouge = 0, Blanc = 0, Bleu = 0;
    };
    const auto analyse = [this](int i) {
        Couleurs c;
        const HDC ecran = ::GetDC(nullptr);
        const HDC dc = ::CreateCompatibleDC(ecran);
        const HBITMAP image = ::CreateCompatibleBitmap(ecran, 16, 16);
        ::ReleaseDC(nullptr, ecran);
        const HGDIOBJ ancien = ::SelectObject(dc, image);
        const HBRUSH fond = ::CreateSolidBrush(RGB(255, 0, 255));
        const RECT r{0, 0, 16, 16};
        ::FillRect(dc, &r, fond);
        ::DeleteObject(fond);
        ::ImageList_Draw(Form->ImageListEtat.Handle(), i, dc, 0, 0, ILD_TRANSPARENT);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const COLORREF p = ::GetPixel(dc, x, y);
                const int rr = GetRValue(p), gg = GetGValue(p), bb = GetBValue(p);
                if (p == RGB(255, 0, 255))
                    continue;
                ++c.Autres;
                if (rr < 60 && gg < 60 && bb < 60)
                    ++c.Noir;
                else if (rr > 200 && gg > 200 && bb > 200)
                    ++c.Blanc;
                else if (gg > 120 && rr < 80 && bb < 80)
                    ++c.Vert;
                else if (rr > 200 && gg > 150 && bb < 80)
                    ++c.Jaune;
                else if (rr > 150 && gg < 60 && bb < 60)
                    ++c.Rouge;
                else if (bb > 120 && rr < 80 && gg < 120)
                    ++c.Bleu;
            }
        ::SelectObject(dc, ancien);
        ::DeleteObject(image);
        ::DeleteDC(dc);
        return c;
    };
    EXPECT_EQ(analyse(0).Autres, 0);
    EXPECT_GT(analyse(1).Noir, 15);
    EXPECT_GT(analyse(2).Vert, 100);
    EXPECT_GT(analyse(3).Jaune, 40);
    EXPECT_GT(analyse(4).Rouge, 60);
    EXPECT_GT(analyse(4).Blanc, 10);
    // Maintenance: blue, which no other picture has.
    EXPECT_GT(analyse(5).Bleu, 60);
    EXPECT_GT(analyse(5).Blanc, 10);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(analyse(i).Bleu, 0) << i;

    int bords[4]{};
    ASSERT_EQ(::SendMessageA(Form->StatusBar1.Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(bords)), 3);
    EXPECT_EQ(bords[0], 200);
    EXPECT_EQ(bords[1], 450);
    EXPECT_NE(Form->StatusBar1.Texte(0), "");
    EXPECT_EQ(Form->StatusBar1.Texte(1), "Version 1.01");
}

TEST_F(TestFenetreComposants, LaListeEtLeJournalSuiventLeRedimensionnementEtLeSplitter)
{
    const HWND h = Form->Handle();
    const RECT listeAvant = Place(Form->ListViewServeurs.Handle());
    RECT f{};
    ::GetWindowRect(h, &f);
    ::SetWindowPos(h, nullptr, 0, 0, (f.right - f.left) + 200, (f.bottom - f.top) + 100,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pompe(50);
    RECT client{};
    ::GetClientRect(h, &client);
    const RECT liste = Place(Form->ListViewServeurs.Handle());
    EXPECT_EQ(liste.right, client.right - 6);
    EXPECT_EQ(Place(Form->Memo1.Handle()).right, client.right - 6);
    // The journal keeps its height; the list takes what was added.
    EXPECT_EQ(Place(Form->Panel1.Handle()).bottom - Place(Form->Panel1.Handle()).top, 189);
    EXPECT_EQ(liste.bottom - liste.top, listeAvant.bottom - listeAvant.top + (client.bottom - 476));

    // Dragging the splitter 50 pixels up gives that much to the journal.
    const HWND sep = Form->Splitter1.Handle();
    ::SendMessageA(sep, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2));
    ::SendMessageA(sep, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, -48));
    // Released where the mouse stopped: the bar has moved up with it.
    ::SendMessageA(sep, WM_LBUTTONUP, 0, MAKELPARAM(10, 2));
    EXPECT_EQ(Place(Form->Panel1.Handle()).bottom - Place(Form->Panel1.Handle()).top, 239);
    EXPECT_EQ(Place(Form->Memo1.Handle()).bottom, 233);
    EXPECT_EQ(Place(sep).bottom, Place(Form->Panel1.Handle()).top);
    EXPECT_EQ(Place(Form->ListViewServeurs.Handle()).bottom, Place(sep).top);
}
} // namespace
