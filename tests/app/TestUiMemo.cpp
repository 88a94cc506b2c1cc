// The journal pane on a window of its own: lines appended in batches, in one update each, and the bound on what
// it keeps.
#include "common/Possede.h"
#include "common/Textes.h"
#include "platform/UiMemo.h"
#include "tests/Ecart.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Each change of the pane's text, as the selection it replaced and the length of what came in its place.
struct TRemplacement
{
    size_t Debut = 0;
    size_t Fin = 0;
    size_t Longueur = 0;
};
std::vector<TRemplacement> Remplacements;
WNDPROC ProcedureEdit = nullptr;

LRESULT CALLBACK Espion(HWND h, UINT message, WPARAM w, LPARAM l)
{
    if (message == EM_REPLACESEL) {
        DWORD debut = 0, fin = 0;
        ::CallWindowProcA(ProcedureEdit, h, EM_GETSEL, reinterpret_cast<WPARAM>(&debut),
                          reinterpret_cast<LPARAM>(&fin));
        Remplacements.push_back({debut, fin, std::strlen(reinterpret_cast<const char *>(l))});
    } else if (message == WM_SETTEXT) {
        const auto longueur = static_cast<size_t>(::CallWindowProcA(ProcedureEdit, h, WM_GETTEXTLENGTH, 0, 0));
        Remplacements.push_back({0, longueur, std::strlen(reinterpret_cast<const char *>(l))});
    }
    return ::CallWindowProcA(ProcedureEdit, h, message, w, l);
}

// Lines of varied lengths, numbered from `premier`, whose text with its CR LF comes to exactly `taille` characters.
std::vector<std::string> LignesDeTaille(size_t taille, int premier)
{
    std::vector<std::string> lignes;
    size_t total = 0;
    for (int i = premier;; ++i) {
        char numero[32];
        std::snprintf(numero, sizeof numero, "ligne %06d ", i);
        std::string ligne = numero;
        ligne.append(static_cast<size_t>(i * 37 % 61), 'x');
        if (total + ligne.size() + 2 > taille)
            break;
        total += ligne.size() + 2;
        lignes.push_back(std::move(ligne));
    }
    const size_t reste = taille - total;
    if (reste >= 2)
        lignes.push_back(std::string(reste - 2, 'y'));
    else if (reste == 1)
        lignes.back() += 'y';
    return lignes;
}

std::string Joint(const std::vector<std::string> &lignes)
{
    std::string texte;
    for (const std::string &ligne : lignes)
        texte += ligne + "\r\n";
    return texte;
}

// What the pane holds after the block came: all of it within the bound, else the newest whole lines that fit in
// what stays after a cut.
std::string Attendu(const std::string &avant, const std::string &bloc)
{
    const std::string tout = avant + bloc;
    if (tout.size() <= TUiMemo::LimiteCaracteres)
        return tout;
    size_t debut = 0;
    while (tout.size() - debut > TUiMemo::ResteApresCoupe)
        debut = tout.find("\r\n", debut) + 2;
    return tout.substr(debut);
}

class TestUiMemo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Parent.reset(::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 920, 260, nullptr,
                                       nullptr, ::GetModuleHandleA(nullptr), nullptr));
        ASSERT_TRUE(Parent);
        ASSERT_EQ(Memo.Cree(Parent.get(), 1, 6, 0, 890, 183), 0u);
        ProcedureEdit = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(Memo.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Espion)));
        ASSERT_NE(ProcedureEdit, nullptr);
        Remplacements.clear();
    }
    void TearDown() override { Remplacements.clear(); }

    // The pane's text before the test appends, left out of the changes recorded.
    void Remplit(const std::string &texte)
    {
        ASSERT_TRUE(::SetWindowTextA(Memo.Handle(), texte.c_str()));
        ASSERT_EQ(Memo.Texte().size(), texte.size());
        Remplacements.clear();
    }
    // The caret after the last character, and the last line of text in view.
    void FinVisible() const
    {
        const HWND h = Memo.Handle();
        const auto longueur = static_cast<DWORD>(::SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
        DWORD debut = 0, fin = 0;
        ::SendMessageA(h, EM_GETSEL, reinterpret_cast<WPARAM>(&debut), reinterpret_cast<LPARAM>(&fin));
        EXPECT_EQ(debut, longueur);
        EXPECT_EQ(fin, longueur);
        // The text ends with CR LF: its last line is the one before the empty last line of the control.
        const LRESULT lignes = ::SendMessageA(h, EM_GETLINECOUNT, 0, 0);
        ASSERT_GE(lignes, 2);
        const LRESULT derniere = ::SendMessageA(h, EM_LINEINDEX, static_cast<WPARAM>(lignes - 2), 0);
        const LRESULT position = ::SendMessageA(h, EM_POSFROMCHAR, static_cast<WPARAM>(derniere), 0);
        const auto y = static_cast<short>(HIWORD(position));
        RECT client{};
        ::GetClientRect(h, &client);
        EXPECT_GE(y, 0);
        EXPECT_LT(y, client.bottom);
    }

    TFenetre Parent;
    TUiMemo Memo;
};

TEST_F(TestUiMemo, LotsDansLOrdreUneMiseAJourChacun)
{
    const std::vector<std::string> trois = {"a", "", TexteAnsi("b\xC3\xA9")};
    Memo.AjouteLigne("premiere");
    Memo.AjouteLignes(trois);
    Memo.AjouteLignes({});
    EXPECT_EQ(Memo.Texte(), "premiere\r\na\r\n\r\n" + TexteAnsi("b\xC3\xA9") + "\r\n");
    ASSERT_EQ(Remplacements.size(), 2u);
    EXPECT_EQ(Remplacements[1].Debut, 10u);
    EXPECT_EQ(Remplacements[1].Fin, 10u);

    std::vector<std::string> mille;
    for (int i = 0; i < 1000; ++i)
        mille.push_back("evenement " + std::to_string(i));
    Memo.AjouteLignes(mille);
    EXPECT_EQ(Remplacements.size(), 3u);
    std::vector<std::string> attendu = {"premiere"};
    attendu.insert(attendu.end(), trois.begin(), trois.end());
    attendu.insert(attendu.end(), mille.begin(), mille.end());
    EXPECT_EQ(Memo.Lignes(), attendu);
    EXPECT_GT(::SendMessageA(Memo.Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    FinVisible();
}

// Past the bound the oldest whole lines go, down to three quarters of it with the new lines; a block too large
// keeps its own newest lines. A cut costs one more change of the text, a replaced text none. Each step starts
// from a pane filled to a given size, or from what the step before left.
TEST_F(TestUiMemo, BorneGardeLesLignesEntieresLesPlusRecentes)
{
    constexpr size_t Limite = TUiMemo::LimiteCaracteres;
    constexpr size_t Reste = TUiMemo::ResteApresCoupe;
    constexpr size_t Suite = SIZE_MAX;
    const struct
    {
        const char *Quoi;
        size_t Avant; // Suite: what the step before left
        size_t Bloc;
        size_t Changements;
    } cas[] = {
        {"jusqu'a la borne rien ne part", Limite - 100, 100, 1},
        {"une ligne de plus passe la borne", Suite, 30, 2},
        {"un lot qui repasse la borne apres une coupe", Suite, 130000, 2},
        {"bloc du reste exactement: tout l'avant part", 200000, Reste, 1},
        {"bloc plus grand que le reste, pas que la borne", Suite, 450000, 1},
        {"bloc plus grand que la borne, volet vide", 0, 600000, 1},
    };
    std::string avant;
    int premier = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Quoi);
        if (c.Avant != Suite) {
            avant = Joint(LignesDeTaille(c.Avant, 0));
            Remplit(avant);
        }
        Remplacements.clear();
        premier += 100000;
        const std::vector<std::string> bloc = LignesDeTaille(c.Bloc, premier);
        if (bloc.size() == 1)
            Memo.AjouteLigne(bloc.front());
        else
            Memo.AjouteLignes(bloc);
        const std::string texte = Memo.Texte();
        const std::string attendu = Attendu(avant, Joint(bloc));
        EXPECT_TRUE(texte == attendu) << Ecart(texte, attendu);
        EXPECT_LE(texte.size(), Limite);
        if (avant.size() + c.Bloc > Limite) {
            EXPECT_LE(texte.size(), Reste);
            // Starts with a whole line: the first kept one, with nothing before it.
            const size_t fin = texte.find("\r\n");
            ASSERT_NE(fin, std::string::npos);
            const std::string premiere = texte.substr(0, fin);
            EXPECT_TRUE(premiere.rfind("ligne ", 0) == 0 || premiere.find_first_not_of('y') == std::string::npos)
                << premiere;
        }
        EXPECT_EQ(Remplacements.size(), c.Changements);
        FinVisible();
        avant = texte;
    }
}

// Once cut, the pane takes a quarter of the bound before the next cut: a cut per quarter, not per batch.
TEST_F(TestUiMemo, UneCoupeParQuartDeBorne)
{
    std::string attendu;
    std::vector<size_t> coupes;
    for (int lot = 0; lot < 21; ++lot) {
        const std::vector<std::string> bloc = LignesDeTaille(33000, lot * 1000);
        const std::string joint = Joint(bloc);
        Remplacements.clear();
        Memo.AjouteLignes(bloc);
        const bool coupe = attendu.size() + joint.size() > TUiMemo::LimiteCaracteres;
        attendu = Attendu(attendu, joint);
        EXPECT_EQ(Remplacements.size(), coupe ? 2u : 1u) << lot;
        EXPECT_EQ(static_cast<size_t>(::SendMessageA(Memo.Handle(), WM_GETTEXTLENGTH, 0, 0)), attendu.size()) << lot;
        if (coupe)
            coupes.push_back(static_cast<size_t>(lot));
    }
    // 33000 characters a batch: past 512000 at the 16th, then 128000 further at the 20th.
    EXPECT_EQ(coupes, (std::vector<size_t>{15, 19}));
    const std::string texte = Memo.Texte();
    EXPECT_TRUE(texte == attendu) << Ecart(texte, attendu);
}
} // namespace
