// Start-up of the console window: messages, rows, paths and what reaches the log file.
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "watch/EtatConsole.h"
#include "common/Possede.h"
#include "common/Textes.h"
#include "env/FichierLog.h"
#include "env/RecherchesSysteme.h"

#include <lm.h>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {
// Servers on addresses where nothing listens: the first cycle fails fast on them.
const std::vector<std::string> TroisServeurs = {"127.0.3.201", "127.0.3.202", "srv-trois"};

// Stands in for the share lookup: the NETLOGON share of this machine has this local path (empty: no such share).
std::wstring CheminNetlogon;
std::wstring PartageDemande;
DWORD WINAPI LitPartageEssai(LPWSTR serveur, LPWSTR nom, DWORD niveau, LPBYTE *tampon)
{
    static SHARE_INFO_2 info{};
    PartageDemande = nom != nullptr ? nom : L"";
    if (CheminNetlogon.empty() || serveur != nullptr || niveau != 2 || PartageDemande != L"NETLOGON")
        return NERR_NetNameNotFound;
    info = {};
    info.shi2_path = CheminNetlogon.data();
    *tampon = reinterpret_cast<LPBYTE>(&info);
    return NERR_Success;
}
DWORD WINAPI LibereTamponEssai(LPVOID)
{
    return NERR_Success;
}

class TestFenetreDemarrage : public TFixtureFenetre
{
  protected:
    void TearDown() override
    {
        RemplaceApiPartages(nullptr, nullptr);
        TFixtureFenetre::TearDown();
    }
    // The NETLOGON share at this local path; "" for none.
    static void DefinitNetlogon(const std::string &chemin)
    {
        const int n = ::MultiByteToWideChar(CP_ACP, 0, chemin.c_str(), -1, nullptr, 0);
        CheminNetlogon.assign(static_cast<size_t>(n > 0 ? n : 1), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, chemin.c_str(), -1, CheminNetlogon.data(), n);
        CheminNetlogon.resize(CheminNetlogon.size() - 1);
        PartageDemande.clear();
        RemplaceApiPartages(&LitPartageEssai, &LibereTamponEssai);
    }
};

TEST_F(TestFenetreDemarrage, SansArgumentLeFichierEstDansLePartageNetlogon)
{
    EcritDomaines(TroisServeurs);
    DefinitNetlogon(Dossier);
    // Kept from the first cycle so that the rows show what start-up left.
    CycleEnCours = true;
    TForm1 &f = Ouvre({});
    CycleEnCours = false;

    EXPECT_EQ(PartageDemande, L"NETLOGON");
    EXPECT_EQ(*f.Surveillance->ListeServeurs, TroisServeurs);
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 3);
    EXPECT_EQ(LignesJournal().at(0), A("Fichier LOG : ") + Log());
    EXPECT_TRUE(RedemarrageActif);
}

TEST_F(TestFenetreDemarrage, SansArgumentNiPartageNetlogonLeDemarrageSArrete)
{
    EcritDomaines(TroisServeurs);
    DefinitNetlogon("");
    TForm1 &f = Ouvre({});

    EXPECT_EQ(PartageDemande, L"NETLOGON");
    EXPECT_THAT(LignesJournal(), ElementsAre(A("Dossier partagé sous le nom NETLOGON non trouvé")));
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
    EXPECT_FALSE(f.CheckBoxRedemarrer.Cochee());
    EXPECT_FALSE(RedemarrageActif);
    EXPECT_TRUE(FichierLog.empty());
    EXPECT_TRUE(f.Surveillance->FichierSelection.empty());
}

TEST_F(TestFenetreDemarrage, FichierAbsentDonneTroisLignesEtArreteLeDemarrage)
{
    const std::string chemin = Dossier + "\\absent\\Domaines.xml";
    // Only the first argument counts.
    TForm1 &f = Ouvre({chemin, EcritDomaines(TroisServeurs)});

    EXPECT_THAT(LignesJournal(),
                ElementsAre(A("Fichier \"") + chemin + A("\" non trouvé."),
                            A("Si vous n'êtes pas sur un serveur, vous pouvez passez comme paramètre le chemin "
                              "complet vers Domaines.xml"),
                            A("Vous devez cependant avoir être administrateur du domaine afin de pouvoir redémarrer "
                              "les services.")));
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
    EXPECT_FALSE(f.CheckBoxRedemarrer.Cochee());
    EXPECT_FALSE(RedemarrageActif);
    EXPECT_TRUE(FichierLog.empty());
    EXPECT_TRUE(f.Surveillance->FichierSelection.empty());
    EXPECT_EQ(f.Surveillance->TickDebut, 0u);

    // The timer's cycle over the empty list leaves the monitoring duration empty: nothing is monitored.
    f.Surveillance->TimerDogTimer();
    EXPECT_EQ(f.StatusBar1.Texte(2), "");

    // Closing is never refused and writes the end line, to the pane only.
    Ferme();
    EXPECT_FALSE(FichierPresent(Log()));
    EXPECT_FALSE(FichierPresent(Selection()));
}

TEST_F(TestFenetreDemarrage, FermetureApresEchecEcritLaLigneDeFin)
{
    TForm1 &f = Ouvre({Dossier + "\\absent.xml"});
    // Read the pane just before it goes: WM_CLOSE runs the close handlers before destroying the window.
    std::vector<std::string> lignes;
    f.Surveillance->FormClose();
    lignes = LignesJournal();
    ASSERT_EQ(lignes.size(), 4u);
    EXPECT_THAT(lignes.back(), StartsWith(A("Fin de la surveillance : ")));
    EXPECT_GT(lignes.back().size(), A("Fin de la surveillance : ").size());
}

TEST_F(TestFenetreDemarrage, ErreurDeLectureDonneDeuxLignes)
{
    const std::string chemin = EcritDomaines(TroisServeurs);
    // Held open for writing by someone else: the reader is refused with a sharing violation.
    THandleFichier tenu(
        ::CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(tenu.valide());
    TForm1 &f = Ouvre({chemin});

    EXPECT_THAT(LignesJournal(),
                ElementsAre(A("Erreur en lisant le fichier ") + chemin, TexteErreurSysteme(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
    EXPECT_FALSE(RedemarrageActif);
    EXPECT_TRUE(FichierLog.empty());
}

TEST_F(TestFenetreDemarrage, ListeVideTermineLeDemarrageEtNeJournaliseQueLaLigneDeDebut)
{
    TForm1 &f = Ouvre({EcritDomaines({})});
    ASSERT_TRUE(PompeJusqua([this] { return LignesJournal().size() >= 2; }, 3000));

    const std::vector<std::string> lignes = LignesJournal();
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0], A("Fichier LOG : ") + Log());
    EXPECT_THAT(lignes[1], StartsWith(A("Début de la surveillance : ")));
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
    EXPECT_TRUE(f.CheckBoxRedemarrer.Cochee());
    EXPECT_TRUE(RedemarrageActif);
    EXPECT_EQ(FichierLog, Log());
    EXPECT_EQ(f.Surveillance->FichierSelection, Selection());
    // The first cycle ran: over an empty list it only writes the monitoring duration.
    EXPECT_THAT(f.StatusBar1.Texte(2), StartsWith(A("Durée de la surveillance : ")));

    // Only the start line reached the log file, as the pane shows it.
    const std::vector<std::string> log = LignesLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], EndsWith(" " + lignes[1]));
    // The file is ANSI: "é" is one byte.
    EXPECT_THAT(LitFichier(Log()), HasSubstr(std::string("D\xE9") + "but"));

    Ferme();
    const std::vector<std::string> apres = LignesLog();
    ASSERT_EQ(apres.size(), 2u);
    EXPECT_THAT(apres[1], HasSubstr(A("Fin de la surveillance : ")));
    // No checked row: an empty selection file.
    EXPECT_TRUE(FichierPresent(Selection()));
    EXPECT_EQ(LitFichier(Selection()), "");
}

TEST_F(TestFenetreDemarrage, UneLigneParServeurAvecCinqColonnesVides)
{
    // Kept from the first cycle so that the rows show what start-up left.
    CycleEnCours = true;
    TForm1 &f = Ouvre({EcritDomaines(TroisServeurs)});
    CycleEnCours = false;

    ASSERT_EQ(f.ListViewServeurs.NombreLignes(), 3);
    for (int ligne = 0; ligne < 3; ++ligne) {
        EXPECT_EQ(f.ListViewServeurs.Texte(ligne, 0), TroisServeurs[static_cast<size_t>(ligne)]);
        for (int colonne = 1; colonne <= 5; ++colonne)
            EXPECT_EQ(f.ListViewServeurs.Texte(ligne, colonne), "") << ligne << "," << colonne;
        // Created with image 4, then the first run's selection checks every row and gives it image 1.
        EXPECT_TRUE(f.ListViewServeurs.Coche(ligne));
        EXPECT_EQ(f.ListViewServeurs.Image(ligne), TForm1::ImageEnCours);
        ASSERT_NE(f.Surveillant(ligne), nullptr);
    }
    EXPECT_EQ(*f.Surveillance->ListeServeurs, TroisServeurs);
    EXPECT_NE(f.Surveillance->TickDebut, 0u);
}

TEST_F(TestFenetreDemarrage, SansDossierPersonnelNiLogNiSelection)
{
    DefinitPersonnel("");
    CycleEnCours = true;
    TForm1 &f = Ouvre({EcritDomaines(TroisServeurs)});
    CycleEnCours = false;

    const std::vector<std::string> lignes = LignesJournal();
    ASSERT_GE(lignes.size(), 2u);
    EXPECT_EQ(lignes[0], A("La liste des serveurs cochés ne sera pas retenue"));
    EXPECT_THAT(lignes[1], StartsWith(A("Début de la surveillance : ")));
    EXPECT_TRUE(FichierLog.empty());
    EXPECT_TRUE(f.Surveillance->FichierSelection.empty());
    for (int ligne = 0; ligne < 3; ++ligne)
        EXPECT_TRUE(f.ListViewServeurs.Coche(ligne));
    EXPECT_TRUE(RedemarrageActif);
    Ferme();
    EXPECT_FALSE(FichierPresent(Log()));
    EXPECT_FALSE(FichierPresent(Selection()));
}

TEST_F(TestFenetreDemarrage, DossierPersonnelAvecAntislashFinal)
{
    DefinitPersonnel(Dossier + "\\");
    Ouvre({EcritDomaines({})});
    EXPECT_EQ(FichierLog, Log());
    EXPECT_EQ(LignesJournal().at(0), A("Fichier LOG : ") + Log());
}
} // namespace
