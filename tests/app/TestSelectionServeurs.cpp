// Which servers are monitored: the selection file restored at start-up and saved on close, the buttons and
// the restart switch.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "common/Textes.h"

#include <optional>
#include <string_view>

namespace {
class TestSelectionServeurs : public TFixtureFenetre
{
  protected:
    // Opens the window on these servers with this selection file (none when absent); the first cycle is kept
    // from running so that the rows show what the restore left.
    TForm1 &OuvreAvecSelection(const std::vector<std::string> &serveurs, const std::string *selection)
    {
        if (selection)
            EcritFichier(Selection(), *selection);
        CycleEnCours = true;
        TForm1 &f = Ouvre({EcritDomaines(serveurs)}, 100);
        CycleEnCours = false;
        return f;
    }
    std::vector<bool> Coches() const
    {
        std::vector<bool> c;
        for (int i = 0; i < Form->ListViewServeurs.NombreLignes(); ++i) {
            c.push_back(Form->ListViewServeurs.Coche(i));
            EXPECT_EQ(Form->ListViewServeurs.Image(i), c.back() ? TForm1::ImageEnCours : TForm1::ImageNonCoche);
        }
        return c;
    }
};

const std::vector<std::string> Serveurs = {"srv-a", "SRV-B", "srv-c", "srv-a"};

TEST_F(TestSelectionServeurs, Restauration)
{
    using namespace std::string_view_literals; // keeps the NUL byte inside a literal
    const struct
    {
        const char *Nom;
        std::optional<std::string_view> Fichier; // absent: no selection file
        std::vector<bool> Attendu;
    } cas[] = {
        {"premier lancement", std::nullopt, {true, true, true, true}},
        {"fichier vide", ""sv, {false, false, false, false}},
        {"casse ignoree, inconnu ignore", "SRV-A\r\nsrv-b\r\ninconnu\r\n"sv, {true, true, false, false}},
        {"blancs non retires", " srv-c\r\nsrv-c \r\n"sv, {false, false, false, false}},
        {"fins LF", "srv-c\nsrv-b\n"sv, {false, true, true, false}},
        {"fins CR, derniere ligne sans fin", "srv-c\rsrv-b"sv, {false, true, true, false}},
        {"NUL termine le texte", "srv-b\r\n\0srv-c\r\n"sv, {false, true, false, false}},
        {"doublon : seule la premiere ligne", "srv-a\r\nsrv-a\r\n"sv, {true, false, false, false}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        ::DeleteFileA(Selection().c_str());
        const std::string contenu(c.Fichier.value_or(""sv));
        OuvreAvecSelection(Serveurs, c.Fichier ? &contenu : nullptr);
        EXPECT_EQ(Coches(), c.Attendu);
        // The restart switch is on at every start.
        EXPECT_TRUE(RedemarrageActif);
        EXPECT_TRUE(Form->CheckBoxRedemarrer.Cochee());
        Form.reset();
        RedemarrageActif = false;
        Pompe(0);
    }
}

TEST_F(TestSelectionServeurs, SauvegardeALaFermeture)
{
    const std::string vide;
    TForm1 &f = OuvreAvecSelection(Serveurs, &vide);
    f.ListViewServeurs.DefinitCoche(3, true);
    f.ListViewServeurs.DefinitCoche(1, true);
    f.ListViewServeurs.DefinitCoche(0, true);
    Ferme();
    // Checked rows in row order, CR LF after each, captions as they stand.
    EXPECT_EQ(LitFichier(Selection()), "srv-a\r\nSRV-B\r\nsrv-a\r\n");

    // Read back at the next start: the second "srv-a" can only check the first row of that name.
    OuvreAvecSelection(Serveurs, nullptr);
    EXPECT_EQ(Coches(), (std::vector<bool>{true, true, false, false}));
    ::SendMessageA(Form->ButtonRienCocher.Handle(), BM_CLICK, 0, 0);
    Ferme();
    EXPECT_EQ(LitFichier(Selection()), "");
    EXPECT_TRUE(FichierPresent(Selection()));
}

TEST_F(TestSelectionServeurs, FichierIllisibleOuImpossibleAEcrire)
{
    // A folder in the file's place: it cannot be read (every row checked) nor replaced (no message).
    ASSERT_TRUE(::CreateDirectoryA(Selection().c_str(), nullptr));
    TForm1 &f = OuvreAvecSelection(Serveurs, nullptr);
    EXPECT_EQ(Coches(), (std::vector<bool>{true, true, true, true}));
    const size_t lignes = LignesJournal().size();
    f.Surveillance->SauveSelection();
    EXPECT_EQ(LignesJournal().size(), lignes);
    ::RemoveDirectoryA(Selection().c_str());
}

TEST_F(TestSelectionServeurs, BoutonsEtInterrupteur)
{
    TForm1 &f = OuvreAvecSelection(Serveurs, nullptr);
    ::SendMessageA(f.ButtonRienCocher.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Coches(), (std::vector<bool>{false, false, false, false}));
    ::SendMessageA(f.ButtonToutCocher.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Coches(), (std::vector<bool>{true, true, true, true}));

    ::SendMessageA(f.CheckBoxRedemarrer.Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(f.CheckBoxRedemarrer.Cochee());
    EXPECT_FALSE(RedemarrageActif);
    ::SendMessageA(f.CheckBoxRedemarrer.Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(RedemarrageActif);
}
} // namespace
