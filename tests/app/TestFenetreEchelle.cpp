// The window at the screen's scale: every size given for 96 dpi grows with the screen's dpi, and stays exactly as
// designed at 96 dpi.
#include "tests/app/OutilsProgramme.h"
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "tests/recovery/Outils.h"

#include <commctrl.h>

namespace {
int Dpi144()
{
    return 144;
}

RECT Place(HWND controle)
{
    RECT r{};
    ::GetWindowRect(controle, &r);
    ::MapWindowPoints(nullptr, ::GetParent(controle), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

struct TRechercheClasse
{
    const char *Classe;
    HWND Trouvee;
};

BOOL CALLBACK CompareClasse(HWND h, LPARAM p)
{
    auto *r = reinterpret_cast<TRechercheClasse *>(p);
    char nom[64]{};
    ::GetClassNameA(h, nom, sizeof nom);
    if (::lstrcmpiA(nom, r->Classe) != 0)
        return TRUE;
    r->Trouvee = h;
    return FALSE;
}

// The first window of that class (letter case aside) among the descendants of a window of another process.
HWND Descendant(HWND parent, const char *classe)
{
    TRechercheClasse r{classe, nullptr};
    ::EnumChildWindows(parent, &CompareClasse, reinterpret_cast<LPARAM>(&r));
    return r.Trouvee;
}

int Hauteur(HWND controle)
{
    const RECT r = Place(controle);
    return r.bottom - r.top;
}

class TestFenetreEchelle : public TFixtureFenetre
{
  protected:
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        TForm1::SourceDpi = SourceDpiAvant;
    }
    TForm1::TSourceDpi SourceDpiAvant = TForm1::SourceDpi;
};

TEST_F(TestFenetreEchelle, UnEcranA144PointsParPouceAgranditToutDeMoitie)
{
    TForm1::SourceDpi = &Dpi144;
    CycleEnCours = true; // the rows stay as start-up left them
    Ouvre({EcritDomaines({"127.0.3.211"})});
    CycleEnCours = false;

    RECT client{};
    ::GetClientRect(Form->Handle(), &client);
    EXPECT_EQ(client.right, 1362);
    EXPECT_EQ(client.bottom, 714);

    const auto police = reinterpret_cast<HFONT>(::SendMessageA(Form->Memo1.Handle(), WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    ASSERT_TRUE(::GetObjectA(police, sizeof lf, &lf));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfHeight, -17); // -11 at 96 dpi, rounded away from zero

    const struct
    {
        HWND Controle;
        RECT Attendu;
    } boutons[] = {
        {Form->ButtonToutCocher.Handle(), {12, 9, 170, 53}},
        {Form->ButtonRienCocher.Handle(), {186, 9, 344, 53}},
        {Form->CheckBoxRedemarrer.Handle(), {408, 18, 716, 44}},
    };
    for (const auto &b : boutons) {
        const RECT r = Place(b.Controle);
        EXPECT_EQ(r.left, b.Attendu.left);
        EXPECT_EQ(r.top, b.Attendu.top);
        EXPECT_EQ(r.right, b.Attendu.right);
        EXPECT_EQ(r.bottom, b.Attendu.bottom);
    }

    const int largeurs[] = {225, 195, 105, 195, 435, 150};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Form->ListViewServeurs.LargeurColonne(i), largeurs[i]) << i;
    int bords[4]{};
    ASSERT_EQ(::SendMessageA(Form->StatusBar1.Handle(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(bords)), 3);
    EXPECT_EQ(bords[0], 300);
    EXPECT_EQ(bords[1], 675);

    // Margins, splitter, panels and status bar, from the top of the list to the bottom of the window.
    const RECT liste = Place(Form->ListViewServeurs.Handle());
    EXPECT_EQ(liste.left, 9);
    EXPECT_EQ(liste.top, 9);
    EXPECT_EQ(liste.right, 1353);
    EXPECT_EQ(Hauteur(Form->Splitter1.Handle()), 9);
    EXPECT_EQ(Hauteur(Form->Panel1.Handle()), 284);
    EXPECT_EQ(Hauteur(Form->Panel2.Handle()), 62);
    EXPECT_EQ(Hauteur(Form->StatusBar1.Handle()), 29);
    EXPECT_EQ(Place(Form->StatusBar1.Handle()).bottom, 714);
    EXPECT_EQ(Place(Form->Memo1.Handle()).left, 9);
    EXPECT_EQ(Place(Form->Memo1.Handle()).bottom, 275);

    // The splitter keeps the journal and the list at least 45 pixels high (30 at 96 dpi).
    const HWND sep = Form->Splitter1.Handle();
    ::SendMessageA(sep, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2));
    ::SendMessageA(sep, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 2000));
    ::SendMessageA(sep, WM_LBUTTONUP, 0, MAKELPARAM(10, 2000));
    EXPECT_EQ(Hauteur(Form->Panel1.Handle()), 45);

    // Nor can the window be made smaller than 450 pixels each way (300 at 96 dpi).
    MINMAXINFO mm{};
    ::SendMessageA(Form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(mm.ptMinTrackSize.x, 450);
    EXPECT_EQ(mm.ptMinTrackSize.y, 450);
}

// The real program on a screen set to 144 dpi, against the same program at 96 dpi: the window's client area is
// half as large again, and so is the text of its journal (the height of one of its lines).
class TestProgrammeEchelle : public TFixtureFenetre
{
  protected:
    struct TMesure
    {
        int Largeur = 0, Hauteur = 0, HauteurLigne = 0;
    };

    static void DefinitDpiEcran(DWORD dpi, bool retire)
    {
        TCleRegistre cle;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE, nullptr,
                                    cle.put(), nullptr),
                  ERROR_SUCCESS);
        if (retire)
            ::RegDeleteValueA(cle.get(), "LogPixels");
        else
            ASSERT_EQ(::RegSetValueExA(cle.get(), "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dpi),
                                       sizeof dpi),
                      ERROR_SUCCESS);
    }

    // Starts the program with the screen at dpi (0: the prefix's own), measures its window, closes it.
    TMesure Mesure(DWORD dpi, const std::string &domaines)
    {
        TMesure m;
        if (dpi != 0)
            DefinitDpiEcran(dpi, false);
        TInfoProcessus p = LanceConsole(domaines, Dossier);
        const TGardeProcessus garde{p};
        HWND h = nullptr;
        const bool vue = PompeJusqua([&] { return (h = FenetreDe(p.Pid)) != nullptr; }, 10000);
        // The program reads the screen's dpi when it starts: the prefix gets its own value back at once.
        if (dpi != 0)
            DefinitDpiEcran(0, true);
        EXPECT_TRUE(vue);
        if (!vue)
            return m;
        // The window is seen as soon as it exists; its controls come while it is being created.
        HWND journal = nullptr;
        EXPECT_TRUE(PompeJusqua([&] { return (journal = Descendant(h, "Edit")) != nullptr; }, 10000));
        RECT client{};
        ::GetClientRect(h, &client);
        m.Largeur = client.right;
        m.Hauteur = client.bottom;
        // The journal's second line starts one line height below its first.
        EXPECT_TRUE(PompeJusqua([journal] { return ::SendMessageA(journal, EM_GETLINECOUNT, 0, 0) >= 3; }, 10000));
        const LRESULT debut = ::SendMessageA(journal, EM_LINEINDEX, 1, 0);
        const LRESULT p1 = ::SendMessageA(journal, EM_POSFROMCHAR, 0, 0);
        const LRESULT p2 = ::SendMessageA(journal, EM_POSFROMCHAR, static_cast<WPARAM>(debut), 0);
        m.HauteurLigne =
            static_cast<int>(static_cast<short>(HIWORD(p2))) - static_cast<int>(static_cast<short>(HIWORD(p1)));
        ::PostMessageA(h, WM_CLOSE, 0, 0);
        DWORD code = 0;
        EXPECT_TRUE(AttendFin(p, 15000, code));
        return m;
    }
};

TEST_F(TestProgrammeEchelle, LeProgrammeSuitLesPointsParPouceDeLEcran)
{
    const std::string domaines = EcritDomaines({"127.0.3.212"});
    const TMesure normal = Mesure(0, domaines);
    const TMesure grand = Mesure(144, domaines);
    EXPECT_EQ(normal.Largeur, 908);
    EXPECT_EQ(normal.Hauteur, 476);
    EXPECT_EQ(grand.Largeur, 1362);
    EXPECT_EQ(grand.Hauteur, 714);
    ASSERT_GT(normal.HauteurLigne, 0);
    // Font heights are whole pixels and glyph metrics round on their own: about half as large again.
    EXPECT_GE(grand.HauteurLigne * 10, normal.HauteurLigne * 14) << normal.HauteurLigne << " " << grand.HauteurLigne;
    EXPECT_LE(grand.HauteurLigne * 10, normal.HauteurLigne * 17) << normal.HauteurLigne << " " << grand.HauteurLigne;
}
} // namespace
