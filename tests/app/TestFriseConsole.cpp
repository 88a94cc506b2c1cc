// The timeline strips in the console (/frise): the seventh column and the window's width, the colours the list really
// draws for a server that answers, one that fails and one that failed then answered, the outage history's night shown
// at start-up, and a bucket's tooltip.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/SurveilleUnServeur.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "demo/PointService.h"
#include "env/LigneHistorique.h"
#include "platform/UiDessinFrise.h"
#include "recovery/ThreadRedemarrer.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {
// No service is really restarted: the attempt fails at once.
uint32_t RedemarrageRefuse(const std::optional<std::string> &)
{
    return 5;
}

// The list as it paints itself (custom draw included), into a bitmap of ours: the window may stay hidden.
class TCaptureListe
{
  public:
    explicit TCaptureListe(HWND liste)
    {
        RECT c{};
        ::GetClientRect(liste, &c);
        Largeur = c.right;
        Hauteur = c.bottom;
        const HDC ecran = ::GetDC(nullptr);
        Dc = ::CreateCompatibleDC(ecran);
        Image = ::CreateCompatibleBitmap(ecran, Largeur, Hauteur);
        ::ReleaseDC(nullptr, ecran);
        Ancien = ::SelectObject(Dc, Image);
        const HBRUSH fond = ::CreateSolidBrush(RGB(255, 0, 255));
        ::FillRect(Dc, &c, fond);
        ::DeleteObject(fond);
        ::SendMessageA(liste, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Dc), PRF_CLIENT | PRF_ERASEBKGND);
    }
    ~TCaptureListe()
    {
        ::SelectObject(Dc, Ancien);
        ::DeleteObject(Image);
        ::DeleteDC(Dc);
    }
    TCaptureListe(const TCaptureListe &) = delete;
    TCaptureListe &operator=(const TCaptureListe &) = delete;

    // The strip's colours along a line of the cell, as runs: G grey, V green, B blue, R red, O orange; whatever else
    // (the cell's background, its margins) is left out. Each run is the letter and where it starts.
    std::vector<std::pair<char, int>> Suites(const RECT &cellule) const
    {
        std::vector<std::pair<char, int>> suites;
        const int y = (cellule.top + cellule.bottom) / 2;
        for (int x = cellule.left; x < cellule.right; ++x) {
            const COLORREF p = ::GetPixel(Dc, x, y);
            char c = 0;
            static constexpr char Lettres[] = "GVBRO";
            for (int i = 0; i < TUiDessinFrise::NombreCouleurs; ++i)
                if (p == TUiDessinFrise::Couleurs[i])
                    c = Lettres[i];
            if (c != 0 && (suites.empty() || suites.back().first != c))
                suites.emplace_back(c, x);
        }
        return suites;
    }
    static std::string Lettres(const std::vector<std::pair<char, int>> &suites)
    {
        std::string l;
        for (const auto &s : suites)
            l += s.first;
        return l;
    }

  private:
    int Largeur = 0, Hauteur = 0;
    HDC Dc = nullptr;
    HBITMAP Image = nullptr;
    HGDIOBJ Ancien = nullptr;
};

// The text the tooltip control holds for the list (Wine hands out at most 80 characters of it).
std::string TexteDeLaBulle(const TForm1 &form)
{
    char tampon[1024]{};
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = form.ListViewServeurs.Handle();
    ti.uId = 1;
    ti.lpszText = tampon;
    ::SendMessageA(form.BulleFrise.Handle(), TTM_GETTEXTA, sizeof tampon, reinterpret_cast<LPARAM>(&ti));
    return tampon;
}

class TestFriseConsole : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        // On an hour's start, so that the buckets' places do not depend on when the test runs.
        TComposantsDateHeure c = DecomposeDateHeure(DateHeureLocale());
        c.Minute = c.Seconde = c.Milliseconde = 0;
        FigeHorloge(ComposeDateHeure(c));
        TThreadRedemarrer::RemplaceProcedure(&RedemarrageRefuse);
    }
    void TearDown() override
    {
        TFixtureFenetre::TearDown();
        TThreadRedemarrer::RemplaceProcedure(nullptr);
    }
    RECT Cellule(int ligne) const
    {
        RECT r{};
        EXPECT_TRUE(Form->ListViewServeurs.RectCellule(ligne, TForm1::ColonneFrise, r));
        return r;
    }
};

TEST_F(TestFriseConsole, SeptiemeColonneEtFenetreElargieLesAutresColonnesGardees)
{
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"})}, 20000);
    RECT sans{};
    ::GetClientRect(Form->Handle(), &sans);
    std::vector<int> largeurs;
    for (int c = 0; c < 6; ++c)
        largeurs.push_back(Form->ListViewServeurs.LargeurColonne(c));
    EXPECT_EQ(Form->ListViewServeurs.NombreColonnes(), 6);
    Ferme();

    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"}), "/frise"}, 20000);
    ASSERT_EQ(Form->ListViewServeurs.NombreColonnes(), 7);
    EXPECT_EQ(Form->ListViewServeurs.TitreColonne(6), A("Dernières heures"));
    RECT avec{};
    ::GetClientRect(Form->Handle(), &avec);
    EXPECT_EQ(avec.right - sans.right, Form->ListViewServeurs.LargeurColonne(6));
    EXPECT_EQ(avec.bottom, sans.bottom);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Form->ListViewServeurs.LargeurColonne(c), largeurs[static_cast<size_t>(c)]) << c;
    // A bad number of hours is named and the default kept.
    Ferme();
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"}), "/frise:0"}, 20000);
    EXPECT_EQ(Form->ListViewServeurs.NombreColonnes(), 6);
    EXPECT_EQ(LignesJournal().front(), A("Argument \"/frise:0\" ignoré : le nombre d'heures de la frise va de 1 à 168."));
}

// The work area the window is told its monitor has, for one test.
RECT ZoneTravailDonnee{};
bool ZoneTravailDuTest(HWND, RECT &zone)
{
    zone = ZoneTravailDonnee;
    return true;
}
class TZoneTravailSimulee
{
  public:
    explicit TZoneTravailSimulee(RECT zone) : Avant(TForm1::SourceZoneTravail)
    {
        ZoneTravailDonnee = zone;
        TForm1::SourceZoneTravail = &ZoneTravailDuTest;
    }
    ~TZoneTravailSimulee() { TForm1::SourceZoneTravail = Avant; }
    TZoneTravailSimulee(const TZoneTravailSimulee &) = delete;
    TZoneTravailSimulee &operator=(const TZoneTravailSimulee &) = delete;

  private:
    TForm1::TSourceZoneTravail Avant;
};

TEST_F(TestFriseConsole, FenetreElargieGardeeDansLaZoneDeTravail)
{
    // The window without the strip, where the system puts it, and the width the strip's column adds.
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"})}, 20000);
    RECT sans{};
    ::GetWindowRect(Form->Handle(), &sans);
    Ferme();
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"}), "/frise"}, 20000);
    const LONG colonne = Form->ListViewServeurs.LargeurColonne(TForm1::ColonneFrise);
    RECT reelle{};
    ::GetWindowRect(Form->Handle(), &reelle);
    Ferme();
    const LONG largeur = sans.right - sans.left + colonne, hauteur = sans.bottom - sans.top;
    std::printf("fenetre sans la frise %ld,%ld %ldx%ld, avec %ldx%ld\n", sans.left, sans.top, sans.right - sans.left,
                hauteur, reelle.right - reelle.left, reelle.bottom - reelle.top);
    ASSERT_GT(largeur, 1024) << "the strip makes the window wider than a 1024-pixel screen";

    // Work areas of a monitor: a 1024x768 screen, the same right of a taskbar on the left, a monitor left of the main
    // one, one where the window fits as it stands, one where it fits once moved, a short screen, a wide one.
    const struct
    {
        const char *Nom;
        RECT Zone;
    } cas[] = {
        {"1024 x 768", {0, 0, 1024, 768}},
        {"à droite d'une barre des tâches", {300, 0, 1324, 768}},
        {"à gauche de l'écran principal", {-1280, 0, 0, 1024}},
        {"juste assez large", {sans.left, sans.top, sans.left + largeur + 10, 1024}},
        {"assez large plus loin", {sans.left + 200, sans.top + 100, sans.left + 200 + largeur, 1024}},
        {"peu haut", {0, 0, 1280, hauteur - 50}},
        {"large", {-100, -100, 3840, 2160}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        const TZoneTravailSimulee zone(c.Zone);
        OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"}), "/frise"}, 20000);
        RECT r{};
        ::GetWindowRect(Form->Handle(), &r);
        EXPECT_EQ(r.right - r.left, std::min(largeur, c.Zone.right - c.Zone.left));
        EXPECT_EQ(r.bottom - r.top, std::min(hauteur, c.Zone.bottom - c.Zone.top));
        EXPECT_GE(r.left, c.Zone.left);
        EXPECT_GE(r.top, c.Zone.top);
        EXPECT_LE(r.right, c.Zone.right);
        EXPECT_LE(r.bottom, c.Zone.bottom);
        // Where it fits as the system put it, it stays there.
        RECT voulue{sans.left, sans.top, sans.left + largeur, sans.bottom};
        RECT dedans{};
        if (::IntersectRect(&dedans, &voulue, &c.Zone) && ::EqualRect(&dedans, &voulue)) {
            EXPECT_TRUE(::EqualRect(&r, &voulue));
        }
        // The strip's column keeps its width: the list scrolls.
        EXPECT_EQ(Form->ListViewServeurs.LargeurColonne(TForm1::ColonneFrise), colonne);
        Ferme();
        // Without the strip the window is left as the system made it, whatever the work area.
        OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.9"})}, 20000);
        RECT r2{};
        ::GetWindowRect(Form->Handle(), &r2);
        EXPECT_EQ(r2.right - r2.left, sans.right - sans.left);
        EXPECT_EQ(r2.bottom - r2.top, hauteur);
        Ferme();
    }
}

TEST_F(TestFriseConsole, CouleursDessineesDansLesBonsSeaux)
{
    TPointService repond, repondPlusTard;
    ASSERT_EQ(repond.Demarre("127.0.22.1", 5010, {}), 0u);
    // 127.0.22.2 never answers; 127.0.22.3 fails now and answers half an hour later.
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.1", "127.0.22.2", "127.0.22.3"}), "/frise:1"}, 20000);
    for (int ligne = 0; ligne < 3; ++ligne)
        ASSERT_TRUE(Form->ListViewServeurs.Coche(ligne));
    AvanceHorloge(30 * 60);
    ASSERT_EQ(repondPlusTard.Demarre("127.0.22.3", 5010, {}), 0u);
    Cycle();
    ASSERT_EQ(Form->ListViewServeurs.Image(2), TForm1::ImageOk);

    const TCaptureListe capture(Form->ListViewServeurs.Handle());
    // One hour in 80 buckets of 45 s: the first cycle's bucket stands 40 buckets left of now's; between them nothing
    // was seen, so grey, never green. The server failing for half an hour gets a restart attempt now: orange.
    const char *const attendus[] = {"GVGV", "GRGO", "GRGV"};
    for (int ligne = 0; ligne < 3; ++ligne) {
        SCOPED_TRACE(ligne);
        const RECT cellule = Cellule(ligne);
        const auto suites = capture.Suites(cellule);
        ASSERT_EQ(TCaptureListe::Lettres(suites), attendus[ligne]);
        const int largeurSeau = (cellule.right - cellule.left - 2) / 80;
        ASSERT_EQ(largeurSeau, 3);
        // The newest bucket ends at the cell's right margin; the older one stands 40 buckets before it.
        EXPECT_NEAR(suites[3].second, cellule.right - 1 - largeurSeau, 1);
        EXPECT_NEAR(suites[1].second, suites[3].second - 40 * largeurSeau, largeurSeau);
        EXPECT_NEAR(suites[2].second - suites[1].second, largeurSeau, 1);
    }

    // The failing server's first bucket, pointed at: its range and what happened in it.
    const RECT cellule = Cellule(1);
    const auto suites = capture.Suites(cellule);
    const POINT point{suites[1].second + 1, (cellule.top + cellule.bottom) / 2};
    RECT zone{};
    std::string texte;
    ASSERT_TRUE(Form->InfoBulleFrise(point, zone, texte));
    EXPECT_THAT(texte, HasSubstr("127.0.22.2\n"));
    EXPECT_THAT(texte, HasSubstr(A("Échecs : 1 (premier code 10061)")));
    EXPECT_LE(zone.left, point.x);
    EXPECT_GT(zone.right, point.x);
    // The tooltip follows the mouse: the same text is what the tooltip window holds (Wine hands out at most 80
    // characters of it).
    Form->BulleFrise.Suit(point);
    EXPECT_EQ(Form->BulleFrise.Texte(), texte);
    char tampon[1024]{};
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = Form->ListViewServeurs.Handle();
    ti.uId = 1;
    ti.lpszText = tampon;
    ::SendMessageA(Form->BulleFrise.Handle(), TTM_GETTEXTA, sizeof tampon, reinterpret_cast<LPARAM>(&ti));
    const std::string tenu = tampon;
    EXPECT_GE(tenu.size(), 40u);
    EXPECT_EQ(texte.substr(0, tenu.size()), tenu);
    ASSERT_TRUE(Form->InfoBulleFrise(POINT{suites[3].second + 1, point.y}, zone, texte));
    EXPECT_THAT(texte, HasSubstr(A("Échecs : 1 (premier code 10061)\nTentatives de redémarrage : 1")));
    // The list passes the mouse's moves up to the window, which makes the tooltip follow them.
    Form->BulleFrise.Suit(POINT{-1, -1});
    ASSERT_TRUE(Form->BulleFrise.Texte().empty());
    ::ShowWindow(Form->Handle(), SW_SHOWNOACTIVATE);
    Pompe(100);
    POINT ecran = point;
    ::ClientToScreen(Form->ListViewServeurs.Handle(), &ecran);
    ::SetCursorPos(ecran.x, ecran.y);
    ::SendMessageA(Form->ListViewServeurs.Handle(), WM_SETCURSOR,
                   reinterpret_cast<WPARAM>(Form->ListViewServeurs.Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_THAT(Form->BulleFrise.Texte(), HasSubstr(A("Échecs : 1 (premier code 10061)")));
    ::ShowWindow(Form->Handle(), SW_HIDE);
    // A point on the strip's grey part: nothing was seen there.
    ASSERT_TRUE(Form->InfoBulleFrise(POINT{suites[2].second + 6, point.y}, zone, texte));
    EXPECT_THAT(texte, HasSubstr(A("Rien d'observé")));
    repond.Arrete();
    repondPlusTard.Arrete();
}

TEST_F(TestFriseConsole, UneLigneDecocheeLaisseSonTempsGris)
{
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.22.7", 5010, {}), 0u);
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.7"}), "/frise:1"}, 20000);
    // Unchecked for a cycle, checked again 100 s after the first: the time in between was not watched.
    AvanceHorloge(30);
    Form->ButtonRienCocherClick();
    Cycle();
    AvanceHorloge(70);
    Form->ButtonToutCocherClick();
    Cycle();
    const TCaptureListe capture(Form->ListViewServeurs.Handle());
    EXPECT_EQ(TCaptureListe::Lettres(capture.Suites(Cellule(0))), "GVGV");
    repond.Arrete();
}

TEST_F(TestFriseConsole, UnSautDeLHeureLocaleNeVideNiNeGriseLaFrise)
{
    // A server that answers at every cycle, 20 s apart; between two cycles the local clock jumps: summer time and
    // back, a clock 2 days fast set right, a clock set 5 hours forward by hand. No time passes in a jump: the strip
    // keeps the 80 s it watched as one green run, up to its newest bucket.
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.22.8", 5010, {}), 0u);
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.8"}), "/frise:1"}, 20000);
    for (const double saut : {3600.0, -3600.0, -2 * 86400.0, 5 * 3600.0}) {
        AvanceHorloge(10);
        Cycle();
        DecaleHorlogeLocale(saut);
        AvanceHorloge(10);
        Cycle();
    }
    ::UpdateWindow(Form->ListViewServeurs.Handle());
    const TCaptureListe capture(Form->ListViewServeurs.Handle());
    const RECT cellule = Cellule(0);
    const auto suites = capture.Suites(cellule);
    ASSERT_EQ(TCaptureListe::Lettres(suites), "GV");
    // One hour in 80 buckets of 45 s: 80 s of watch cover at least 2 of them, up to the cell's right margin.
    const int largeurSeau = (cellule.right - cellule.left - 2) / 80;
    EXPECT_LE(suites[1].second, cellule.right - 1 - 2 * largeurSeau);
    repond.Arrete();
}

TEST_F(TestFriseConsole, LaNuitDeLHistoriqueAuDemarrage)
{
    const TDateHeure maintenant = Maintenant();
    const auto episode = [](const char *serveur, TDateHeure debut, TDateHeure fin, int32_t code) {
        TEpisodePanne e;
        e.Serveur = serveur;
        e.Debut = TexteDateHeure(debut);
        e.Fin = fin != 0 ? TexteDateHeure(fin) : std::string();
        e.DureeSecondes = fin != 0 ? static_cast<uint32_t>((fin - debut) * 86400 + 0.5) : 1800;
        e.CodePremiereErreur = code;
        e.TexteErreur = "Connexion refusée";
        return ComposeLigneHistorique(e);
    };
    constexpr double H = 1.0 / 24;
    EcritFichier(Dossier + "\\VavovirudEzedivu.csv",
                 std::string(EnteteHistoriqueUtf8) + "\r\n" +
                     episode("127.0.22.5", maintenant - 30 * H, maintenant - 29 * H, 1) + // before the 24 hours
                     episode("127.0.22.5", maintenant - 6 * H, maintenant - 5.5 * H, 10061) +
                     "127.0.22.6;pas une date;;60;5;x;0;\r\n" +
                     episode("127.0.22.6", maintenant - 3 * H, 0, 11001)); // open at the close
    TPointService a, b;
    ASSERT_EQ(a.Demarre("127.0.22.5", 5010, {}), 0u);
    ASSERT_EQ(b.Demarre("127.0.22.6", 5010, {}), 0u);
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.22.5", "127.0.22.6"}), "/frise"}, 20000);
    // The read is on a thread of its own: its result comes as a message.
    const auto rouges = [this](int ligne) {
        const std::vector<uint8_t> e = Form->EtatsFrise(ligne);
        return std::count(e.begin(), e.end(), static_cast<uint8_t>(TEtatFrise::Echec));
    };
    EXPECT_TRUE(PompeJusqua([&] { return rouges(0) > 0 && rouges(1) > 0; }, 10000));
    const TCaptureListe capture(Form->ListViewServeurs.Handle());
    // 24 hours in 80 buckets of 18 minutes: half an hour six hours ago is two or three buckets; then green now.
    for (int ligne = 0; ligne < 2; ++ligne) {
        SCOPED_TRACE(ligne);
        EXPECT_EQ(TCaptureListe::Lettres(capture.Suites(Cellule(ligne))), "GRGV");
    }
    const auto suites = capture.Suites(Cellule(0));
    const RECT cellule = Cellule(0);
    const int seaux = 80;
    const int largeurSeau = (cellule.right - cellule.left - 2) / seaux;
    // Six hours ago is 20 buckets before now's.
    EXPECT_NEAR(suites[1].second, cellule.right - 1 - 21 * largeurSeau, 2 * largeurSeau);
    RECT zone{};
    std::string texte;
    ASSERT_TRUE(Form->InfoBulleFrise(POINT{suites[1].second + 1, (cellule.top + cellule.bottom) / 2}, zone, texte));
    EXPECT_THAT(texte, HasSubstr(A("En erreur (premier code 10061), d'après l'historique des pannes")));
    a.Arrete();
    b.Arrete();
}
TEST_F(TestFriseConsole, LInfoBulleSuitCeQuiPasseSousLaSourisImmobile)
{
    // More rows than the list shows, none answering: each strip's newest bucket has one failure.
    std::vector<std::string> serveurs;
    for (int i = 0; i < 40; ++i) {
        std::string nom = "127.0.22.";
        nom += std::to_string(100 + i);
        serveurs.push_back(nom);
    }
    OuvreEtAttendPremierCycle({EcritDomaines(serveurs), "/frise:1"}, 60000);
    TForm1 &form = *Form;
    const HWND liste = form.ListViewServeurs.Handle();
    const int largeurNom = form.ListViewServeurs.LargeurColonne(0);
    ::ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    Pompe(100);
    POINT ecran{};
    // What moves the cells, or what they tell, under a mouse that does not move. The strips' slots are 5.625 s long
    // (one hour): a cycle 5 s later adds a failure to the same slot, of the same colour.
    const struct
    {
        const char *Nom;
        std::function<void()> Action;
    } cas[] = {
        {"molette",
         [&] {
             ::SendMessageA(liste, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                            MAKELPARAM(ecran.x, ecran.y));
         }},
        {"clavier", [&] { ::SendMessageA(liste, WM_KEYDOWN, VK_END, 0); }},
        {"largeur d'une colonne",
         [&] { ::SendMessageA(liste, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(largeurNom + 90, 0)); }},
        {"cycle",
         [&] {
             AvanceHorloge(5);
             Cycle();
         }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        // The first row at the top, the columns as they were; the mouse on the newest bucket of the third row.
        ::SendMessageA(liste, LVM_ENSUREVISIBLE, 0, FALSE);
        ::SendMessageA(liste, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(largeurNom, 0));
        Pompe(100);
        ASSERT_EQ(::SendMessageA(liste, LVM_GETTOPINDEX, 0, 0), 0);
        const RECT cellule = Cellule(2);
        const POINT point{cellule.right - 3, (cellule.top + cellule.bottom) / 2};
        ecran = point;
        ::ClientToScreen(liste, &ecran);
        ::SetCursorPos(ecran.x, ecran.y);
        // The move the pointer's warp makes comes through the display a little later: it is over before the action,
        // so that nothing but the console makes the tooltip change after it.
        Pompe(300);
        ::SendMessageA(liste, WM_SETCURSOR, reinterpret_cast<WPARAM>(liste), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        const std::string avant = form.BulleFrise.Texte();
        ASSERT_THAT(avant, HasSubstr(serveurs[2] + "\n"));

        c.Action();
        Pompe(200);
        // The tooltip tells what the mouse rests on now, without having moved.
        RECT zone{};
        std::string attendu;
        ASSERT_TRUE(form.InfoBulleFrise(point, zone, attendu));
        EXPECT_NE(attendu, avant) << "the action changed what lies under the mouse";
        EXPECT_EQ(form.BulleFrise.Texte(), attendu);
        const std::string tenu = TexteDeLaBulle(form);
        EXPECT_GE(tenu.size(), 40u);
        EXPECT_EQ(attendu.substr(0, tenu.size()), tenu);
    }
    ::ShowWindow(form.Handle(), SW_HIDE);
}
} // namespace
