// The console's state shown outside its window: the drawn disc, the picture over the taskbar button and the icon
// in the notification area. The rules are checked through the owners' seams, then against Wine's own shell.
#include "tests/app/FauxShell.h"

#include "platform/UiIcone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
using TPastille = TUiBarreDesTaches::TPastille;
const char *const TexteErreurs = "3 serveur(s) en erreur";
const wchar_t *const TexteErreursLarge = L"3 serveur(s) en erreur";
constexpr UINT MessageRappel = WM_APP + 7;

// One pixel of an icon as Windows holds it: colour, alpha and the transparency mask.
struct TPixel
{
    COLORREF Couleur = 0;
    BYTE Alpha = 0;
    bool Transparent = true;
};

// The icon's size and its pixels, read back from the bitmaps Windows keeps for it.
struct TImageIcone
{
    int Taille = 0;
    std::vector<TPixel> Pixels;
    [[nodiscard]] const TPixel &A(int x, int y) const { return Pixels[static_cast<size_t>(y * Taille + x)]; }
};

std::vector<DWORD> LitBitmap(HBITMAP bitmap, int taille)
{
    std::vector<DWORD> bits = PixelsBitmap(bitmap, taille);
    EXPECT_EQ(bits.size(), static_cast<size_t>(taille * taille));
    bits.resize(static_cast<size_t>(taille * taille));
    return bits;
}

TImageIcone LitIcone(HICON icone)
{
    TImageIcone image;
    ICONINFO ii{};
    if (!icone || !::GetIconInfo(icone, &ii))
        return image;
    BITMAP b{};
    ::GetObjectA(ii.hbmColor, sizeof b, &b);
    image.Taille = b.bmWidth;
    if (b.bmWidth == b.bmHeight && b.bmWidth > 0) {
        const std::vector<DWORD> couleur = LitBitmap(ii.hbmColor, image.Taille);
        const std::vector<DWORD> masque = LitBitmap(ii.hbmMask, image.Taille);
        for (size_t i = 0; i < couleur.size(); ++i) {
            const DWORD c = couleur[i];
            image.Pixels.push_back({RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), static_cast<BYTE>(c >> 24),
                                    (masque[i] & 0xFFFFFF) != 0});
        }
    }
    if (ii.hbmColor)
        ::DeleteObject(ii.hbmColor);
    if (ii.hbmMask)
        ::DeleteObject(ii.hbmMask);
    return image;
}

COLORREF Assombrie(COLORREF c)
{
    return RGB(GetRValue(c) * 2 / 3, GetGValue(c) * 2 / 3, GetBValue(c) * 2 / 3);
}

// Serves the window's queue until the condition holds or the time is out; tells which.
template <typename F> bool AttendQue(F condition, DWORD delaiMs)
{
    const DWORD debut = ::GetTickCount();
    for (;;) {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
        }
        if (condition())
            return true;
        if (::GetTickCount() - debut > delaiMs)
            return false;
        ::Sleep(20);
    }
}

// A top-level window of the test, hidden, whose procedure hands every message to the owner under test as the
// console's window does.
TUiBarreDesTaches *BarreEcoutee = nullptr;
TUiZoneNotification *ZoneEcoutee = nullptr;

LRESULT CALLBACK ProcedureTest(HWND h, UINT message, WPARAM w, LPARAM l)
{
    if (BarreEcoutee && BarreEcoutee->TraiteMessage(message))
        return 1;
    if (ZoneEcoutee && ZoneEcoutee->TraiteMessage(message))
        return 1;
    return ::DefWindowProcA(h, message, w, l);
}

class TFenetreTest
{
  public:
    TFenetreTest()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ProcedureTest;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestEtatExterieur";
        ::RegisterClassA(&wc);
        Fenetre = ::CreateWindowExA(0, wc.lpszClassName, "Etat exterieur", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                    nullptr, wc.hInstance, nullptr);
    }
    ~TFenetreTest()
    {
        BarreEcoutee = nullptr;
        ZoneEcoutee = nullptr;
        ::DestroyWindow(Fenetre);
    }
    TFenetreTest(const TFenetreTest &) = delete;
    TFenetreTest &operator=(const TFenetreTest &) = delete;
    [[nodiscard]] HWND Handle() const { return Fenetre; }

  private:
    HWND Fenetre = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// The disc.

TEST(UiIcone, DisquePleinBordPlusSombreFondTransparent)
{
    struct TCas
    {
        COLORREF Couleur;
        int Taille;
    };
    for (const TCas &cas : {TCas{TUiBarreDesTaches::CouleurRouge, 16}, TCas{TUiBarreDesTaches::CouleurOrange, 16},
                            TCas{RGB(0x20, 0x80, 0x40), 17}, TCas{TUiBarreDesTaches::CouleurRouge, 32}}) {
        SCOPED_TRACE(cas.Taille);
        TUiIcone icone;
        ASSERT_EQ(icone.CreeDisque(cas.Couleur, cas.Taille), 0u);
        const TImageIcone image = LitIcone(icone.Handle());
        ASSERT_EQ(image.Taille, cas.Taille);
        const int n = cas.Taille, milieu = n / 2;
        const TPixel &centre = image.A(milieu, milieu);
        EXPECT_EQ(centre.Couleur, cas.Couleur);
        EXPECT_EQ(centre.Alpha, 255);
        EXPECT_FALSE(centre.Transparent);
        // The four corners lie outside the disc.
        for (const TPixel *coin : {&image.A(0, 0), &image.A(n - 1, 0), &image.A(0, n - 1), &image.A(n - 1, n - 1)}) {
            EXPECT_TRUE(coin->Transparent);
            EXPECT_EQ(coin->Alpha, 0);
        }
        // The disc touches each side in its middle, with the darker rim, and the pixel inside it is the colour.
        const struct
        {
            int X, Y, DedansX, DedansY;
        } bords[] = {{0, milieu, 1, milieu},
                     {n - 1, milieu, n - 2, milieu},
                     {milieu, 0, milieu, 1},
                     {milieu, n - 1, milieu, n - 2}};
        for (const auto &b : bords) {
            SCOPED_TRACE(std::to_string(b.X) + "," + std::to_string(b.Y));
            EXPECT_FALSE(image.A(b.X, b.Y).Transparent);
            EXPECT_EQ(image.A(b.X, b.Y).Couleur, Assombrie(cas.Couleur));
            EXPECT_EQ(image.A(b.DedansX, b.DedansY).Couleur, cas.Couleur);
        }
        // Hard edges: every pixel is either the colour, the rim or fully transparent.
        for (const TPixel &p : image.Pixels) {
            if (p.Transparent)
                EXPECT_EQ(p.Alpha, 0);
            else
                EXPECT_TRUE(p.Alpha == 255 && (p.Couleur == cas.Couleur || p.Couleur == Assombrie(cas.Couleur)));
        }
    }
}

TEST(UiIcone, UnSeulProprietaire)
{
    TUiIcone vide;
    EXPECT_EQ(vide.CreeDisque(RGB(1, 2, 3), 0), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(vide.Handle(), nullptr);

    HICON handle = nullptr;
    {
        TUiIcone source;
        ASSERT_EQ(source.CreeDisque(RGB(1, 2, 3), 16), 0u);
        handle = source.Handle();
        TUiIcone cible(std::move(source));
        EXPECT_EQ(source.Handle(), nullptr);
        EXPECT_EQ(cible.Handle(), handle);
        TUiIcone autre;
        ASSERT_EQ(autre.CreeDisque(RGB(4, 5, 6), 16), 0u);
        const HICON remplacee = autre.Handle();
        autre = std::move(cible);
        EXPECT_EQ(autre.Handle(), handle);
        ICONINFO ii{};
        EXPECT_FALSE(::GetIconInfo(remplacee, &ii)) << "the icon replaced by the move is destroyed";
    }
    ICONINFO ii{};
    EXPECT_FALSE(::GetIconInfo(handle, &ii)) << "the last owner destroyed its icon";
}

// ---------------------------------------------------------------------------------------------------------------
// The taskbar button's picture, with a taskbar object of the test's own.

// The shell's fakes in place for one test, the real shell back after it.
class TBarreSimulee : public ::testing::Test
{
  protected:
    TShellSimule Shell;
};

enum class TAction
{
    Pastille,
    Bouton, // the window receives TaskbarButtonCreated
    Cachee  // the window is hidden: its button goes
};
struct TEtape
{
    TAction Action;
    TPastille Pastille = TPastille::Aucune;
    const char *Texte = "";
    HRESULT Attendu = S_OK; // what DefinitPastille returns, or Resultat() after the message
};
struct TPoseAttendue
{
    int Objet;
    TPastille Pastille;
    const wchar_t *Texte;
};
// What the test's taskbar object answers: to its creation, to HrInit, to SetOverlayIcon.
struct TReponses
{
    HRESULT Creation = S_OK;
    HRESULT Init = S_OK;
    HRESULT Pose = S_OK;
};
struct TCasBarre
{
    const char *Nom;
    std::vector<TEtape> Etapes;
    std::vector<TPoseAttendue> Poses;
    int Crees;
    bool Disponible;
    TReponses Reponses = {};
};

TEtape Bouton(HRESULT attendu = S_OK)
{
    return {TAction::Bouton, TPastille::Aucune, "", attendu};
}
TEtape Pastille(TPastille p, const char *texte, HRESULT attendu = S_OK)
{
    return {TAction::Pastille, p, texte, attendu};
}
TEtape Cachee()
{
    return {TAction::Cachee};
}

TEST_F(TBarreSimulee, PastilleSelonLeBoutonEtLObjet)
{
    const TPastille R = TPastille::Rouge, O = TPastille::Orange, A = TPastille::Aucune;
    const char *const suspendus = "4 serveur(s) en erreur";
    const wchar_t *const erreurs = TexteErreursLarge;
    const TCasBarre cas[] = {
        {"avant le bouton, rien n'est appelé", {Pastille(R, TexteErreurs), Pastille(O, suspendus)}, {}, 0, false},
        {"le bouton créé pose la pastille en attente",
         {Pastille(O, "x"), Pastille(R, TexteErreurs), Bouton()},
         {{1, R, erreurs}},
         1,
         true},
        {"rien en attente: un bouton neuf n'a pas de pastille à ôter", {Bouton()}, {}, 1, true},
        {"rouge", {Bouton(), Pastille(R, TexteErreurs)}, {{1, R, erreurs}}, 1, true},
        {"orange", {Bouton(), Pastille(O, suspendus)}, {{1, O, L"4 serveur(s) en erreur"}}, 1, true},
        {"aucune après rouge",
         {Bouton(), Pastille(R, TexteErreurs), Pastille(A, "")},
         {{1, R, erreurs}, {1, A, nullptr}},
         1,
         true},
        {"le même état ne rappelle pas",
         {Bouton(), Pastille(R, TexteErreurs), Pastille(R, TexteErreurs), Pastille(A, "a"), Pastille(A, "b")},
         {{1, R, erreurs}, {1, A, nullptr}},
         1,
         true},
        {"un autre texte rappelle",
         {Bouton(), Pastille(R, TexteErreurs), Pastille(R, "4 serveur(s) en erreur")},
         {{1, R, erreurs}, {1, R, L"4 serveur(s) en erreur"}},
         1,
         true},
        {"Explorer redémarré: un objet neuf, la pastille reposée",
         {Pastille(R, TexteErreurs), Bouton(), Bouton()},
         {{1, R, erreurs}, {2, R, erreurs}},
         2,
         true},
        {"classe absente: rien n'échoue",
         {Pastille(R, TexteErreurs), Bouton(S_FALSE), Pastille(O, "x", S_FALSE), Pastille(A, "", S_FALSE)},
         {},
         0,
         false,
         {REGDB_E_CLASSNOTREG}},
        {"interface absente: rien n'échoue",
         {Bouton(S_FALSE), Pastille(R, TexteErreurs, S_FALSE), Bouton(S_FALSE)},
         {},
         0,
         false,
         {E_NOINTERFACE}},
        {"HrInit sans l'interface: rien n'échoue",
         {Bouton(S_FALSE), Pastille(R, TexteErreurs, S_FALSE)},
         {},
         1,
         false,
         {S_OK, E_NOINTERFACE}},
        {"SetOverlayIcon sans l'interface: rien n'échoue, l'objet lâché jusqu'au bouton suivant",
         {Bouton(), Pastille(R, TexteErreurs, S_FALSE), Pastille(O, suspendus, S_FALSE), Bouton(S_FALSE)},
         {{1, R, erreurs}, {2, O, L"4 serveur(s) en erreur"}},
         2,
         false,
         {S_OK, S_OK, E_NOINTERFACE}},
        {"fenêtre cachée: rien n'est posé sans bouton, la pastille reposée sur le bouton qui revient",
         {Bouton(), Pastille(R, TexteErreurs), Cachee(), Pastille(O, suspendus), Pastille(A, ""),
          Pastille(O, suspendus), Bouton()},
         {{1, R, erreurs}, {2, O, L"4 serveur(s) en erreur"}},
         2,
         true},
        {"fenêtre cachée: un échec ne vient qu'avec le bouton",
         {Bouton(), Cachee(), Pastille(R, TexteErreurs), Bouton(E_FAIL)},
         {{2, R, erreurs}},
         2,
         true,
         {S_OK, S_OK, E_FAIL}},
        {"SetOverlayIcon refuse: l'échec est rendu, et l'état réessayé",
         {Bouton(), Pastille(R, TexteErreurs, E_FAIL), Pastille(R, TexteErreurs, E_FAIL)},
         {{1, R, erreurs}, {1, R, erreurs}},
         1,
         true,
         {S_OK, S_OK, E_FAIL}},
        {"SetOverlayIcon refuse la pastille en attente",
         {Pastille(O, "x"), Bouton(E_FAIL)},
         {{1, O, L"x"}},
         1,
         true,
         {S_OK, S_OK, E_FAIL}},
        {"la création échoue autrement: c'est une faute",
         {Bouton(E_ACCESSDENIED), Pastille(R, TexteErreurs, E_ACCESSDENIED)},
         {},
         0,
         false,
         {E_ACCESSDENIED}},
        {"HrInit échoue: l'objet est lâché",
         {Bouton(E_FAIL), Pastille(R, TexteErreurs, E_FAIL)},
         {},
         1,
         false,
         {S_OK, E_FAIL}},
    };
    for (const TCasBarre &c : cas) {
        SCOPED_TRACE(c.Nom);
        FauxShell = TFauxShell{};
        FauxShell.Creation = c.Reponses.Creation;
        FauxShell.Init = c.Reponses.Init;
        FauxShell.Pose = c.Reponses.Pose;
        TFenetreTest fenetre;
        ASSERT_NE(fenetre.Handle(), nullptr);
        {
            TUiBarreDesTaches barre;
            ASSERT_EQ(barre.Prepare(fenetre.Handle()), 0u);
            BarreEcoutee = &barre;
            for (size_t i = 0; i < c.Etapes.size(); ++i) {
                const TEtape &e = c.Etapes[i];
                SCOPED_TRACE("étape " + std::to_string(i));
                if (e.Action == TAction::Bouton) {
                    EXPECT_EQ(::SendMessageA(fenetre.Handle(), barre.MessageBoutonCree(), 0, 0), 1);
                    EXPECT_EQ(barre.Resultat(), e.Attendu);
                } else if (e.Action == TAction::Cachee) {
                    barre.BoutonRetire();
                } else {
                    EXPECT_EQ(barre.DefinitPastille(e.Pastille, e.Texte), e.Attendu);
                }
            }
            EXPECT_EQ(barre.Disponible(), c.Disponible);
            ASSERT_EQ(FauxShell.Pastilles.size(), c.Poses.size());
            for (size_t i = 0; i < c.Poses.size(); ++i) {
                SCOPED_TRACE("pose " + std::to_string(i));
                const TPastillePosee &p = FauxShell.Pastilles[i];
                const TPoseAttendue &a = c.Poses[i];
                EXPECT_EQ(p.Objet, a.Objet);
                EXPECT_EQ(p.Fenetre, fenetre.Handle());
                EXPECT_EQ(p.AvecIcone, a.Pastille != TPastille::Aucune);
                if (a.Pastille != TPastille::Aucune) {
                    EXPECT_EQ(p.Centre, a.Pastille == TPastille::Rouge ? TUiBarreDesTaches::CouleurRouge
                                                                            : TUiBarreDesTaches::CouleurOrange);
                }
                EXPECT_EQ(p.AvecTexte, a.Texte != nullptr);
                EXPECT_EQ(p.Texte, a.Texte ? a.Texte : L"");
            }
            EXPECT_EQ(FauxShell.ObjetsCrees, c.Crees);
            EXPECT_EQ(FauxShell.Inits, c.Crees);
            // Every object but the one held was released, the one of the failed HrInit included.
            EXPECT_EQ(FauxShell.Liberes, FauxShell.ObjetsCrees - (c.Disponible ? 1 : 0));
        }
        EXPECT_EQ(FauxShell.Liberes, FauxShell.ObjetsCrees) << "the owner released its object";
    }
}

TEST_F(TBarreSimulee, MessagesEnregistresEtAutresMessagesIgnores)
{
    TFenetreTest fenetre;
    TUiBarreDesTaches barre;
    EXPECT_FALSE(barre.TraiteMessage(0)) << "nothing registered yet";
    ASSERT_EQ(barre.Prepare(fenetre.Handle()), 0u);
    EXPECT_EQ(barre.MessageBoutonCree(), ::RegisterWindowMessageW(L"TaskbarButtonCreated"));
    EXPECT_EQ(barre.MessageBarreCreee(), ::RegisterWindowMessageW(L"TaskbarCreated"));
    EXPECT_NE(barre.MessageBoutonCree(), 0u);
    EXPECT_FALSE(barre.TraiteMessage(barre.MessageBarreCreee()));
    EXPECT_FALSE(barre.TraiteMessage(WM_TIMER));
    EXPECT_EQ(FauxShell.ObjetsCrees, 0) << "Prepare makes no taskbar call";
}

// Wine 8 (32- and 64-bit) measured: CoCreateInstance gives S_OK, HrInit S_OK, SetOverlayIcon S_OK with a picture
// and without.
TEST(BarreDesTachesReelle, LeBoutonCreeNeFaitPasEchouer)
{
    TFenetreTest fenetre;
    TUiBarreDesTaches barre;
    ASSERT_EQ(barre.Prepare(fenetre.Handle()), 0u);
    BarreEcoutee = &barre;
    ::ShowWindow(fenetre.Handle(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(::SendMessageA(fenetre.Handle(), barre.MessageBoutonCree(), 0, 0), 1);
    const HRESULT cree = barre.Resultat();
    const HRESULT rouge = barre.DefinitPastille(TPastille::Rouge, TexteErreurs);
    const HRESULT aucune = barre.DefinitPastille(TPastille::Aucune, "");
    std::printf("objet de la barre des taches: %s, creation 0x%08lx, rouge 0x%08lx, aucune 0x%08lx\n",
                barre.Disponible() ? "present" : "absent", static_cast<unsigned long>(cree),
                static_cast<unsigned long>(rouge), static_cast<unsigned long>(aucune));
    EXPECT_TRUE(SUCCEEDED(cree));
    EXPECT_TRUE(SUCCEEDED(rouge));
    EXPECT_TRUE(SUCCEEDED(aucune));
    if (!barre.Disponible()) {
        EXPECT_EQ(cree, S_FALSE);
        EXPECT_EQ(rouge, S_FALSE);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The notification area, with a shell of the test's own.

class TZoneSimulee : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(Fenetre.Handle(), nullptr);
        ASSERT_EQ(Rouge.CreeDisque(TUiBarreDesTaches::CouleurRouge, 16), 0u);
        ASSERT_EQ(Orange.CreeDisque(TUiBarreDesTaches::CouleurOrange, 16), 0u);
    }
    void VerifieIdentite(const TAppelShell &a)
    {
        EXPECT_EQ(a.Taille, sizeof(NOTIFYICONDATAA));
        EXPECT_EQ(a.Fenetre, Fenetre.Handle());
        EXPECT_EQ(a.Id, TUiZoneNotification::Identifiant);
    }
    void VerifieAjout(const TAppelShell &a, HICON icone, const std::string &infoBulle)
    {
        VerifieIdentite(a);
        EXPECT_EQ(a.Message, static_cast<DWORD>(NIM_ADD));
        EXPECT_EQ(a.Drapeaux, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(a.Rappel, MessageRappel);
        EXPECT_EQ(a.Icone, icone);
        EXPECT_EQ(a.InfoBulle, infoBulle);
    }

    TShellSimule Shell;
    TFenetreTest Fenetre;
    TUiIcone Rouge;
    TUiIcone Orange;
};

TEST_F(TZoneSimulee, AjoutAvecIconeInfoBulleEtRappel)
{
    TUiZoneNotification zone;
    EXPECT_FALSE(zone.Presente());
    EXPECT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
    EXPECT_TRUE(zone.Presente());
    EXPECT_EQ(zone.MessageBarreCreee(), ::RegisterWindowMessageW(L"TaskbarCreated"));
    ASSERT_EQ(FauxShell.Appels.size(), 1u);
    VerifieAjout(FauxShell.Appels[0], Rouge.Handle(), TexteErreurs);
}

TEST_F(TZoneSimulee, TextesCoupesALeurTampon)
{
    // The shell's buffers hold 128, 64 and 256 bytes with their terminator.
    const struct
    {
        size_t InfoBulle, Titre, Texte;
        size_t InfoBulleGardee, TitreGarde, TexteGarde;
    } cas[] = {
        {127, 63, 255, 127, 63, 255}, {128, 64, 256, 127, 63, 255}, {500, 500, 500, 127, 63, 255}, {0, 0, 0, 0, 0, 0}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.InfoBulle);
        FauxShell.Appels.clear();
        TUiZoneNotification zone;
        ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), std::string(c.InfoBulle, 'b')), 0u);
        EXPECT_TRUE(zone.Bulle(std::string(c.Titre, 't'), std::string(c.Texte, 'x')));
        ASSERT_EQ(FauxShell.Appels.size(), 2u);
        EXPECT_EQ(FauxShell.Appels[0].InfoBulle, std::string(c.InfoBulleGardee, 'b'));
        EXPECT_EQ(FauxShell.Appels[1].TitreInfo, std::string(c.TitreGarde, 't'));
        EXPECT_EQ(FauxShell.Appels[1].Info, std::string(c.TexteGarde, 'x'));
    }
}

// The shell's messages of each call since the list was last emptied.
std::vector<DWORD> Messages()
{
    std::vector<DWORD> m;
    for (const TAppelShell &a : FauxShell.Appels)
        m.push_back(a.Message);
    return m;
}

TEST_F(TZoneSimulee, RefusDuShellPuisAjoutAuCycleOuQuandLaBarreVient)
{
    const DWORD Aj = NIM_ADD, Mo = NIM_MODIFY;
    // A shell busy at the session's start refuses: without an error (the owner's own code; an icon it holds could be
    // the reason, so a modify is tried), or out of time (ERROR_TIMEOUT: a modify would not be answered either), in
    // which case it may add the icon all the same, too late. The icon comes back at the next Modifie (a cycle's end)
    // or TaskbarCreated once the shell answers, with the picture and tooltip of that moment.
    const struct
    {
        const char *Nom;
        DWORD Erreur;
        bool AjouteeQuandMeme;
        bool ParLaBarre;
        uint32_t Attendu;
        std::vector<DWORD> Refus;   // the calls of each refused attempt
        std::vector<DWORD> Reprise; // the calls that show it again
    } cas[] = {
        {"refus sans erreur, repris au cycle", 0, false, false, TUiZoneNotification::ErreurRefus, {Aj, Mo}, {Aj}},
        {"délai dépassé, repris au cycle", ERROR_TIMEOUT, false, false, ERROR_TIMEOUT, {Aj}, {Aj}},
        {"délai dépassé mais ajoutée, reprise au cycle", ERROR_TIMEOUT, true, false, ERROR_TIMEOUT, {Aj}, {Aj, Mo}},
        {"refus sans erreur, repris par une barre neuve",
         0,
         false,
         true,
         TUiZoneNotification::ErreurRefus,
         {Aj, Mo},
         {Aj}},
        {"délai dépassé mais ajoutée, reprise quand la barre vient",
         ERROR_TIMEOUT,
         true,
         true,
         ERROR_TIMEOUT,
         {Aj},
         {Aj, Mo}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        FauxShell = TFauxShell{};
        FauxShell.Reponse = FALSE;
        FauxShell.Erreur = c.Erreur;
        FauxShell.AjouteMalgreRefus = c.AjouteeQuandMeme;
        {
            TUiZoneNotification zone;
            ZoneEcoutee = &zone;
            EXPECT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), c.Attendu);
            EXPECT_FALSE(zone.Presente());
            EXPECT_EQ(Messages(), c.Refus);
            EXPECT_FALSE(zone.Bulle("titre", "texte"));
            // Each cycle tries again while the shell refuses, the same picture as well.
            for (const char *infoBulle : {"2 serveur(s) en erreur", "2 serveur(s) en erreur"}) {
                FauxShell.Appels.clear();
                EXPECT_EQ(zone.Modifie(Orange.Handle(), infoBulle), c.Attendu);
                EXPECT_EQ(Messages(), c.Refus);
                EXPECT_FALSE(zone.Presente());
            }
            FauxShell.Reponse = TRUE;
            FauxShell.Appels.clear();
            if (c.ParLaBarre)
                EXPECT_EQ(::SendMessageA(Fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
            else
                EXPECT_EQ(zone.Modifie(Orange.Handle(), "2 serveur(s) en erreur"), 0u);
            EXPECT_TRUE(zone.Presente());
            ASSERT_EQ(Messages(), c.Reprise);
            const TAppelShell &a = FauxShell.Appels.back();
            VerifieIdentite(a);
            EXPECT_EQ(a.Drapeaux, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
            EXPECT_EQ(a.Rappel, MessageRappel);
            EXPECT_EQ(a.Icone, Orange.Handle());
            EXPECT_EQ(a.InfoBulle, "2 serveur(s) en erreur");
            EXPECT_EQ(FauxShell.Icones.size(), 1u);
            // Shown: the next cycle with nothing new asks nothing, and balloons go again.
            FauxShell.Appels.clear();
            EXPECT_EQ(zone.Modifie(Orange.Handle(), "2 serveur(s) en erreur"), 0u);
            EXPECT_TRUE(FauxShell.Appels.empty());
            EXPECT_TRUE(zone.Bulle("titre", "texte"));
            ZoneEcoutee = nullptr;
        }
        EXPECT_TRUE(FauxShell.Icones.empty()) << "the destructor removed it";
    }
}

TEST_F(TZoneSimulee, RetireeQuoiQueLeShellAitRepondu)
{
    // Refused, even out of time and added all the same: the removal asks the shell, which may hold it; a new
    // taskbar then gets nothing back.
    for (const bool ajouteeQuandMeme : {false, true}) {
        SCOPED_TRACE(ajouteeQuandMeme);
        FauxShell = TFauxShell{};
        FauxShell.Reponse = FALSE;
        FauxShell.Erreur = ERROR_TIMEOUT;
        FauxShell.AjouteMalgreRefus = ajouteeQuandMeme;
        TUiZoneNotification zone;
        ZoneEcoutee = &zone;
        EXPECT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs),
                  static_cast<uint32_t>(ERROR_TIMEOUT));
        FauxShell.Reponse = TRUE;
        FauxShell.Appels.clear();
        zone.Retire();
        EXPECT_EQ(Messages(), std::vector<DWORD>{NIM_DELETE});
        VerifieIdentite(FauxShell.Appels.back());
        EXPECT_TRUE(FauxShell.Icones.empty());
        EXPECT_EQ(::SendMessageA(Fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
        EXPECT_EQ(zone.Modifie(Orange.Handle(), "autre"), 0u);
        EXPECT_EQ(Messages(), std::vector<DWORD>{NIM_DELETE}) << "a removed icon does not come back";
        EXPECT_FALSE(zone.Presente());
        ZoneEcoutee = nullptr;
    }
}

TEST_F(TZoneSimulee, ModificationSeulementQuandQuelqueChoseChange)
{
    struct TCas
    {
        const char *Nom;
        bool Orange;
        const char *InfoBulle;
        BOOL Reponse;
        bool Appel;
    };
    // In order, on the same icon added red with TexteErreurs.
    const TCas cas[] = {
        {"rien de changé", false, TexteErreurs, TRUE, false},
        {"icône changée", true, TexteErreurs, TRUE, true},
        {"info-bulle changée", true, "Tous les serveurs répondent", TRUE, true},
        {"de nouveau la même", true, "Tous les serveurs répondent", TRUE, false},
        {"refusée", false, TexteErreurs, FALSE, true},
        {"la même après un refus: réessayée", false, TexteErreurs, TRUE, true},
        {"puis plus rien", false, TexteErreurs, TRUE, false},
    };
    TUiZoneNotification zone;
    ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Nom);
        FauxShell.Appels.clear();
        FauxShell.Reponse = c.Reponse;
        const HICON icone = c.Orange ? Orange.Handle() : Rouge.Handle();
        EXPECT_EQ(zone.Modifie(icone, c.InfoBulle), c.Reponse ? 0u : TUiZoneNotification::ErreurRefus);
        ASSERT_EQ(FauxShell.Appels.size(), c.Appel ? 1u : 0u);
        if (c.Appel) {
            const TAppelShell &a = FauxShell.Appels[0];
            VerifieIdentite(a);
            EXPECT_EQ(a.Message, static_cast<DWORD>(NIM_MODIFY));
            EXPECT_EQ(a.Drapeaux, static_cast<UINT>(NIF_ICON | NIF_TIP));
            EXPECT_EQ(a.Icone, icone);
            EXPECT_EQ(a.InfoBulle, c.InfoBulle);
        }
    }
}

TEST_F(TZoneSimulee, BulleSelonLeMomentDeLUtilisateur)
{
    const struct
    {
        const char *Nom;
        HRESULT Hr;
        QUERY_USER_NOTIFICATION_STATE Etat;
        bool Montree;
    } cas[] = {
        {"accepte", S_OK, QUNS_ACCEPTS_NOTIFICATIONS, true},
        {"occupé", S_OK, QUNS_BUSY, false},
        {"plein écran", S_OK, QUNS_RUNNING_D3D_FULL_SCREEN, false},
        {"présentation", S_OK, QUNS_PRESENTATION_MODE, false},
        {"heures calmes", S_OK, QUNS_QUIET_TIME, false},
        {"pas de session", S_OK, QUNS_NOT_PRESENT, false},
        {"la question échoue: montrée", E_FAIL, QUNS_BUSY, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        FauxShell = TFauxShell{};
        FauxShell.EtatHr = c.Hr;
        FauxShell.EtatUtilisateur = c.Etat;
        TUiZoneNotification zone;
        ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
        FauxShell.Appels.clear();
        EXPECT_EQ(zone.Bulle("Serveurs en erreur", TexteErreurs), c.Montree);
        EXPECT_EQ(FauxShell.Questions, 1);
        ASSERT_EQ(FauxShell.Appels.size(), c.Montree ? 1u : 0u);
        if (c.Montree) {
            const TAppelShell &a = FauxShell.Appels[0];
            VerifieIdentite(a);
            EXPECT_EQ(a.Message, static_cast<DWORD>(NIM_MODIFY));
            EXPECT_EQ(a.Drapeaux, static_cast<UINT>(NIF_INFO));
            EXPECT_EQ(a.DrapeauxInfo, static_cast<DWORD>(NIIF_INFO));
            EXPECT_EQ(a.TitreInfo, "Serveurs en erreur");
            EXPECT_EQ(a.Info, TexteErreurs);
        }
    }
}

TEST_F(TZoneSimulee, BulleRefuseeOuSansIcone)
{
    TUiZoneNotification zone;
    EXPECT_FALSE(zone.Bulle("titre", "texte")) << "no icon to carry it";
    EXPECT_TRUE(FauxShell.Appels.empty());
    ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
    FauxShell.Reponse = FALSE;
    EXPECT_FALSE(zone.Bulle("titre", "texte"));
    EXPECT_EQ(FauxShell.Appels.size(), 2u);
}

TEST_F(TZoneSimulee, RetraitUneFoisEtParLeDestructeur)
{
    const auto retraits = [] {
        int n = 0;
        for (const TAppelShell &a : FauxShell.Appels)
            n += a.Message == NIM_DELETE;
        return n;
    };
    {
        TUiZoneNotification zone;
        ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
        zone.Retire();
        EXPECT_FALSE(zone.Presente());
        ASSERT_EQ(retraits(), 1);
        VerifieIdentite(FauxShell.Appels.back());
        zone.Retire();
        EXPECT_EQ(retraits(), 1) << "again: no call";
        EXPECT_EQ(zone.Modifie(Orange.Handle(), "autre"), 0u);
        EXPECT_FALSE(zone.Bulle("titre", "texte"));
        EXPECT_EQ(FauxShell.Appels.size(), 2u) << "nothing more is sent for a removed icon";
    }
    EXPECT_EQ(retraits(), 1) << "the destructor of a removed icon sends nothing";

    FauxShell.Appels.clear();
    {
        TUiZoneNotification zone;
        ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
    }
    ASSERT_EQ(retraits(), 1) << "the destructor removes the icon";
    VerifieIdentite(FauxShell.Appels.back());
}

TEST_F(TZoneSimulee, ExplorerRedemarreLIconeRevientTelleQuelle)
{
    TUiZoneNotification zone;
    ZoneEcoutee = &zone;
    EXPECT_FALSE(zone.TraiteMessage(::RegisterWindowMessageW(L"TaskbarCreated"))) << "nothing wanted yet";
    ASSERT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), 0u);
    ASSERT_EQ(zone.Modifie(Orange.Handle(), "4 serveur(s) en erreur"), 0u);
    FauxShell.Appels.clear();
    EXPECT_FALSE(zone.TraiteMessage(WM_TIMER));
    // A new Explorer's notification area is empty.
    FauxShell.Icones.clear();
    EXPECT_EQ(::SendMessageA(Fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
    ASSERT_EQ(FauxShell.Appels.size(), 1u);
    VerifieAjout(FauxShell.Appels[0], Orange.Handle(), "4 serveur(s) en erreur");
    EXPECT_TRUE(zone.Presente());

    // A TaskbarCreated whose taskbar kept the icon (Wine sends one at will): the add is refused, the icon modified
    // instead, and it stays the owner's to change and to remove.
    FauxShell.Appels.clear();
    EXPECT_EQ(::SendMessageA(Fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
    ASSERT_EQ(Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY}));
    EXPECT_EQ(FauxShell.Appels[1].Drapeaux, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(FauxShell.Appels[1].Rappel, MessageRappel);
    EXPECT_EQ(FauxShell.Appels[1].Icone, Orange.Handle());
    EXPECT_EQ(FauxShell.Appels[1].InfoBulle, "4 serveur(s) en erreur");
    EXPECT_TRUE(zone.Presente());
    FauxShell.Appels.clear();
    EXPECT_EQ(zone.Modifie(Rouge.Handle(), TexteErreurs), 0u);
    EXPECT_EQ(Messages(), std::vector<DWORD>{NIM_MODIFY});
    EXPECT_TRUE(zone.Bulle("titre", "texte"));

    zone.Retire();
    EXPECT_TRUE(FauxShell.Icones.empty());
    FauxShell.Appels.clear();
    EXPECT_EQ(::SendMessageA(Fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
    EXPECT_TRUE(FauxShell.Appels.empty()) << "a removed icon does not come back";
    EXPECT_FALSE(zone.Presente());
}

// An elevated console hears Explorer, which runs with fewer rights, only when its window's message filter lets the
// taskbar's messages through: both owners ask it, and a refusal is their failure.
TEST_F(TZoneSimulee, LesMessagesDuShellPassentLeFiltreDeLaFenetre)
{
    const UINT boutonCree = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    const UINT barreCreee = ::RegisterWindowMessageW(L"TaskbarCreated");
    const struct
    {
        const char *Nom;
        BOOL Reponse;
        DWORD Erreur;
        uint32_t Attendu;
    } cas[] = {
        {"laissés passer", TRUE, 0, 0},
        {"refusés avec une erreur", FALSE, ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_WINDOW_HANDLE},
        {"refusés sans erreur", FALSE, 0, ERROR_ACCESS_DENIED},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        FauxShell = TFauxShell{};
        FauxShell.FiltreReponse = c.Reponse;
        FauxShell.FiltreErreur = c.Erreur;
        const auto verifie = [&](const std::vector<UINT> &messages) {
            ASSERT_EQ(FauxShell.Filtres.size(), messages.size());
            for (size_t i = 0; i < messages.size(); ++i) {
                const TFauxShell::TFiltre &f = FauxShell.Filtres[i];
                EXPECT_EQ(f.Fenetre, Fenetre.Handle());
                EXPECT_EQ(f.Message, messages[i]);
                EXPECT_EQ(f.Action, static_cast<DWORD>(MSGFLT_ALLOW));
                EXPECT_FALSE(f.AvecStructure);
            }
        };
        TUiBarreDesTaches barre;
        EXPECT_EQ(barre.Prepare(Fenetre.Handle()), c.Attendu);
        // A refusal stops at the first.
        verifie(c.Reponse ? std::vector<UINT>{boutonCree, barreCreee} : std::vector<UINT>{boutonCree});
        FauxShell.Filtres.clear();
        TUiZoneNotification zone;
        EXPECT_EQ(zone.Ajoute(Fenetre.Handle(), MessageRappel, Rouge.Handle(), TexteErreurs), c.Attendu);
        verifie({barreCreee});
        EXPECT_EQ(zone.Presente(), c.Reponse != FALSE);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The notification area of Wine's own shell.

// Measured under Wine 8 (Xvfb, no window manager, 32- and 64-bit): Explorer's process shows a top-level window
// titled "Wine System Tray" (class __winex11_standalone_tray) once an icon is added, with one visible child window of
// class __winex11_tray_icon per icon; the child goes with NIM_DELETE and the tray window is hidden when it held the
// last one. Shell_NotifyIconGetRect answers E_NOTIMPL. A second NIM_ADD of the same icon is refused, last error
// E_FAIL (x86-64); NIM_DELETE of an icon not there returns FALSE with last error 0. SHQueryUserNotificationState
// answers S_OK without writing the state.
BOOL CALLBACK CompteIcone(HWND enfant, LPARAM compte)
{
    char classe[64]{};
    ::GetClassNameA(enfant, classe, sizeof classe);
    if (std::string(classe) == "__winex11_tray_icon" && ::IsWindowVisible(enfant))
        ++*reinterpret_cast<int *>(compte);
    return TRUE;
}

int IconesDeWine()
{
    const HWND plateau = ::FindWindowA(nullptr, "Wine System Tray");
    if (!plateau)
        return 0;
    int n = 0;
    ::EnumChildWindows(plateau, CompteIcone, reinterpret_cast<LPARAM>(&n));
    return n;
}

TEST(ZoneNotificationReelle, AjouteeRetireeEtRemiseQuandLaBarreRevient)
{
    TFenetreTest fenetre;
    TUiIcone icone;
    ASSERT_EQ(icone.CreeDisque(TUiBarreDesTaches::CouleurOrange, ::GetSystemMetrics(SM_CXSMICON)), 0u);
    const int avant = IconesDeWine();
    // A generous wait for Wine's explorer: each step is reached long before it.
    const DWORD delai = 10000;
    {
        TUiZoneNotification zone;
        ZoneEcoutee = &zone;
        ASSERT_EQ(zone.Ajoute(fenetre.Handle(), MessageRappel, icone.Handle(), "Vavovirud : essai"), 0u);
        EXPECT_TRUE(zone.Presente());
        EXPECT_TRUE(AttendQue([&] { return IconesDeWine() == avant + 1; }, delai)) << IconesDeWine();
        EXPECT_TRUE(zone.Bulle("Essai", "Une bulle")) << "Wine's shell takes balloons and never says the user is busy";
        EXPECT_EQ(zone.Modifie(icone.Handle(), "Vavovirud : autre"), 0u);

        // A TaskbarCreated while the tray still holds the icon: Wine refuses the second add, so the icon is modified
        // instead and stays the owner's to change and, below, to remove.
        EXPECT_EQ(::SendMessageA(fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
        EXPECT_TRUE(zone.Presente());
        EXPECT_EQ(IconesDeWine(), avant + 1);
        EXPECT_EQ(zone.Modifie(icone.Handle(), "Vavovirud : encore"), 0u);
        EXPECT_TRUE(zone.Bulle("Essai", "Une autre bulle"));

        // As a new Explorer would have it: the icon gone behind the owner's back, then TaskbarCreated.
        NOTIFYICONDATAA d{};
        d.cbSize = sizeof d;
        d.hWnd = fenetre.Handle();
        d.uID = TUiZoneNotification::Identifiant;
        ASSERT_TRUE(::Shell_NotifyIconA(NIM_DELETE, &d));
        EXPECT_TRUE(AttendQue([&] { return IconesDeWine() == avant; }, delai)) << IconesDeWine();
        EXPECT_EQ(::SendMessageA(fenetre.Handle(), zone.MessageBarreCreee(), 0, 0), 1);
        EXPECT_TRUE(zone.Presente());
        EXPECT_TRUE(AttendQue([&] { return IconesDeWine() == avant + 1; }, delai)) << IconesDeWine();

        zone.Retire();
        EXPECT_FALSE(zone.Presente());
        EXPECT_TRUE(AttendQue([&] { return IconesDeWine() == avant; }, delai)) << IconesDeWine();
        // Removed: it was really gone, so the shell refuses to remove it a second time.
        EXPECT_FALSE(::Shell_NotifyIconA(NIM_DELETE, &d));

        ASSERT_EQ(zone.Ajoute(fenetre.Handle(), MessageRappel, icone.Handle(), "Vavovirud : essai"), 0u);
        EXPECT_TRUE(AttendQue([&] { return IconesDeWine() == avant + 1; }, delai)) << IconesDeWine();
        ZoneEcoutee = nullptr;
    }
    EXPECT_TRUE(AttendQue([&] { return IconesDeWine() == avant; }, delai)) << "the destructor removed it";
}
} // namespace
