// The console as the service's window, with the service's watch and its pipe in this very process (the pid the
// console checks is then this process's): once attached, the console's rows, strips, switch and pane are the
// service's; its clicks reach the service's watch and its selection file; a pipe that breaks leaves the rows as last
// seen with the question-mark image and refuses actions with a line; the console attaches again by itself; a pipe
// not held by the service, a user who is not an administrator and another version are refused with a line.
#include "tests/app/TestFenetreOutils.h"

#include "common/Textes.h"
#include "demo/PointService.h"
#include "platform/AppelsDifferes.h"
#include "platform/ServeurTuyau.h"
#include "tests/watch/LanceSurveillance.h"
#include "watch/CycleSurveillance.h"
#include "watch/DiffusionSurveillance.h"
#include "watch/EtatConsole.h"
#include "watch/HorlogeFrise.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {
TEtatServiceSurveillance EtatService;
uint32_t LitEtatFactice(TEtatServiceSurveillance &etat)
{
    etat = EtatService;
    return 0;
}

// The service's host as it is: every report of its watch forwarded to the pipe, the journal's lines kept.
struct THoteEssai : TObservateurSurveillance
{
    TDiffusionSurveillance *Diffusion = nullptr;
    std::vector<std::string> Journal;
    int Cycles = 0;

    void LigneVolet(const std::string &) override {}
    void LignesJournal(const std::vector<std::string> &lignes) override
    {
        Journal.insert(Journal.end(), lignes.begin(), lignes.end());
        if (Diffusion)
            Diffusion->LignesJournal(lignes);
    }
    void LignesCreees() override {}
    void LigneModifiee(int ligne, uint32_t changements) override
    {
        if (Diffusion)
            Diffusion->LigneModifiee(ligne, changements);
    }
    void FrisesModifiees() override
    {
        if (Diffusion)
            Diffusion->FrisesModifiees();
    }
    void Affiche() override
    {
        if (Diffusion)
            Diffusion->Affiche();
    }
    void RedemarrageModifie(bool actif) override
    {
        if (Diffusion)
            Diffusion->RedemarrageModifie(actif);
    }
    void FinCycle(const TFinCycle &fin) override
    {
        ++Cycles;
        if (Diffusion)
            Diffusion->FinCycle(fin);
    }
    void ArretPret() override {}
};

int CompteLignes(const std::vector<std::string> &lignes, const std::string &texte)
{
    int n = 0;
    for (const std::string &l : lignes)
        if (l.find(texte) != std::string::npos)
            ++n;
    return n;
}

class TestConsoleMiroir : public TFixtureFenetre
{
  protected:
    void SetUp() override
    {
        TFixtureFenetre::SetUp();
        static int numero = 0;
        NomTuyau = "\\\\.\\pipe\\VavovirudEzedivu-essai-miroir-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   std::to_string(++numero);
        DossierService = Dossier + "\\service";
        ASSERT_TRUE(::CreateDirectoryA(DossierService.c_str(), nullptr));
        EtatService = {};
        EtatService.Installe = true;
        EtatService.TypeDemarrage = SERVICE_AUTO_START;
        EtatService.Etat = SERVICE_RUNNING;
        EtatService.Pid = ::GetCurrentProcessId();
        EtatService.Compte = "NT AUTHORITY\\LocalService";
        TForm1::SourceEtatService = &LitEtatFactice;
        TForm1::NomTuyauService = NomTuyau.c_str();
        TSurveillance::PeriodeCycleMs = 3600000; // the test runs each of the service's cycles itself
    }
    void TearDown() override
    {
        Form.reset();
        Hote.Diffusion = nullptr;
        Diffusion.reset();
        if (Service)
            Service->Libere();
        Service.reset();
        TSurveillance::PeriodeCycleMs = 10000;
        TForm1::SourceEtatService = AvantEtat;
        TForm1::NomTuyauService = AvantNom;
        TForm1::AppelsTuyauService = AppelsTuyauWin32();
        TFixtureFenetre::TearDown();
    }

    // The service's watch on these servers, its first cycle run, then its pipe opened.
    TSurveillance &LanceService(const std::vector<std::string> &serveurs, std::vector<std::string> arguments = {})
    {
        LanceSurveillance(Service, Hote, DossierService, serveurs, std::move(arguments));
        EXPECT_TRUE(PompeJusqua([this] { return Hote.Cycles > 0; }, 60000));
        OuvreTuyau();
        return *Service;
    }
    void OuvreTuyau()
    {
        Diffusion = std::make_unique<TDiffusionSurveillance>(*Service, NomTuyau, RecepteurAppelsDuThread(),
                                                             "NT AUTHORITY\\LocalService");
        EXPECT_EQ(Diffusion->Demarre(), 0u);
        Hote.Diffusion = Diffusion.get();
    }
    void FermeTuyau()
    {
        Hote.Diffusion = nullptr;
        Diffusion.reset();
    }
    // One of the service's cycles, served until the console has it too.
    void CycleService()
    {
        const int avant = Hote.Cycles;
        const std::string duree = Form->StatusBar1.Texte(2);
        Service->TimerDogTimer();
        EXPECT_GT(Hote.Cycles, avant);
        Pompe(300);
    }
    TForm1 &OuvreAttache(std::vector<std::string> arguments = {})
    {
        TForm1 &f = Ouvre(std::move(arguments), 0);
        EXPECT_TRUE(PompeJusqua([&f] { return f.AttacheAuService(); }, 20000));
        return f;
    }

    // The console's list holds exactly the service's rows.
    void LignesEgales()
    {
        const TUiListView &liste = Form->ListViewServeurs;
        ASSERT_EQ(liste.NombreLignes(), Service->NombreLignes());
        for (int i = 0; i < Service->NombreLignes(); ++i) {
            const TLigneSurveillance &l = Service->Ligne(i);
            EXPECT_EQ(liste.Texte(i, TRepereLignes::ColonneNom), l.Nom) << i;
            EXPECT_EQ(liste.Coche(i), l.Coche) << i;
            EXPECT_EQ(liste.Image(i), l.Image) << i;
            for (int c = 1; c <= TRepereLignes::NombreColonnesTexte; ++c)
                EXPECT_EQ(liste.Texte(i, c), l.Textes[c - 1]) << i << " " << c;
        }
    }
    std::vector<std::string> Volet() const { return LignesCrLf(Form->Memo1.Texte()); }

    std::string NomTuyau;
    std::string DossierService;
    THoteEssai Hote;
    std::unique_ptr<TSurveillance> Service;
    std::unique_ptr<TDiffusionSurveillance> Diffusion;
    const TForm1::TSourceEtatService AvantEtat = TForm1::SourceEtatService;
    const char *const AvantNom = TForm1::NomTuyauService;
};

TEST_F(TestConsoleMiroir, LesLignesDuServiceSesChangementsEtSonJournal)
{
    const TGardeCycle garde(120000, "miroir");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.45.1", 5010, {}), 0u);
    // 127.0.45.2: nothing listens, the connection is refused.
    TSurveillance &s = LanceService({"127.0.45.1", "127.0.45.2"}, {"/frise:24"});
    s.Journalise("ligne d'avant la console");

    TForm1 &f = OuvreAttache();
    EXPECT_EQ(f.Surveillance, nullptr);
    LignesEgales();
    EXPECT_EQ(f.ListViewServeurs.Image(0), TRepereLignes::ImageOk);
    EXPECT_EQ(f.ListViewServeurs.Image(1), TRepereLignes::ImageErreur);
    EXPECT_EQ(f.StatusBar1.Texte(0), A("Service affiché, compte NT AUTHORITY\\LocalService"));
    EXPECT_TRUE(f.CheckBoxRedemarrer.Cochee());
    EXPECT_TRUE(::IsWindowEnabled(f.ButtonToutCocher.Handle()));
    // The pane's tail: what the service journaled before the console came.
    EXPECT_EQ(CompteLignes(Volet(), "ligne d'avant la console"), 1);
    // The strips drawn from the service's, bucket for bucket.
    ASSERT_EQ(f.ListViewServeurs.NombreColonnes(), 7);
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> vus = f.EtatsFrise(i);
        ASSERT_FALSE(vus.empty());
        std::vector<uint8_t> attendus(vus.size());
        s.Surveillant(i)->Frise.EtatsSeaux(s.EchelleFrise()->Case(MaintenantFriseMs()), attendus);
        EXPECT_EQ(vus, attendus) << i;
    }
    // The console writes nothing of its own.
    EXPECT_FALSE(FichierPresent(Log()));
    EXPECT_FALSE(FichierPresent(Selection()));

    // A cycle of the service: the console follows it, row for row, with the cycle's end in its status bar.
    CycleService();
    LignesEgales();
    EXPECT_THAT(f.StatusBar1.Texte(2), HasSubstr(A("Durée de la surveillance")));

    // A line journaled in the service reaches the pane once.
    s.Journalise("une ligne du service");
    EXPECT_TRUE(PompeJusqua([this] { return CompteLignes(Volet(), "une ligne du service") == 1; }, 5000));
}

TEST_F(TestConsoleMiroir, LesActionsDeLaConsoleAgissentSurLeService)
{
    const TGardeCycle garde(120000, "actions");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.45.3", 5010, {}), 0u);
    TSurveillance &s = LanceService({"127.0.45.3", "127.0.45.4"});
    TForm1 &f = OuvreAttache();
    const std::string selection = DossierService + "\\VavovirudEzedivu.dat";

    // A row unticked in the list, as the user's click does: the service's row, its selection file, its journal.
    f.ListViewServeurs.DefinitCoche(1, false);
    ASSERT_TRUE(PompeJusqua([&s] { return !s.Ligne(1).Coche; }, 5000));
    EXPECT_TRUE(PompeJusqua([&] { return LitFichier(selection) == "127.0.45.3\r\n"; }, 5000)) << LitFichier(selection);
    EXPECT_EQ(CompteLignes(Hote.Journal, A("Serveur 127.0.45.4 décoché depuis la console de ")), 1);

    // The restart switch turned off: the service's switch, its journal, and the console's box as the service says.
    f.CheckBoxRedemarrer.DefinitCochee(false);
    f.CheckBoxRedemarrerClick();
    ASSERT_TRUE(PompeJusqua([] { return !RedemarrageActif; }, 5000));
    EXPECT_EQ(CompteLignes(Hote.Journal, A("Redémarrage du service désactivé depuis la console de ")), 1);

    // "Tout cocher": every row of the service, then the console's list, ticked.
    f.ButtonToutCocherClick();
    ASSERT_TRUE(PompeJusqua([&] { return s.Ligne(1).Coche && f.ListViewServeurs.Coche(1); }, 5000));
    EXPECT_TRUE(PompeJusqua([&] { return LitFichier(selection) == "127.0.45.3\r\n127.0.45.4\r\n"; }, 5000));
    LignesEgales();

    // "Tout décocher", with the account behind it.
    f.ButtonRienCocherClick();
    ASSERT_TRUE(PompeJusqua([&] { return !s.Ligne(0).Coche && !f.ListViewServeurs.Coche(0); }, 5000));
    EXPECT_EQ(CompteLignes(Hote.Journal, A("Tous les serveurs décochés depuis la console de ")), 1);
    LignesEgales();
}

TEST_F(TestConsoleMiroir, ServiceArreteLesLignesRestentEtLaConsoleRevient)
{
    const TGardeCycle garde(120000, "arret");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.45.5", 5010, {}), 0u);
    TSurveillance &s = LanceService({"127.0.45.5"});
    s.Journalise("ligne avant l'arret");
    TForm1 &f = OuvreAttache();
    ASSERT_EQ(f.ListViewServeurs.Image(0), TRepereLignes::ImageOk);

    // The service's pipe goes, as when it stops: one line, the row kept with the question mark.
    FermeTuyau();
    ASSERT_TRUE(PompeJusqua([&f] { return !f.AttacheAuService(); }, 5000));
    Pompe(100);
    EXPECT_EQ(CompteLignes(Volet(), A("liaison perdue")), 1);
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 1);
    EXPECT_EQ(f.ListViewServeurs.Texte(0, TRepereLignes::ColonneNom), "127.0.45.5");
    EXPECT_EQ(f.ListViewServeurs.Image(0), TRepereLignes::ImageEnCours);
    EXPECT_THAT(f.StatusBar1.Texte(0), ::testing::StartsWith(A("Service arrêté — état du ")));

    // An action meanwhile: refused with a line, and the control back to the service's value.
    f.CheckBoxRedemarrer.DefinitCochee(false);
    f.CheckBoxRedemarrerClick();
    EXPECT_TRUE(f.CheckBoxRedemarrer.Cochee());
    f.ListViewServeurs.DefinitCoche(0, false);
    EXPECT_TRUE(f.ListViewServeurs.Coche(0));
    EXPECT_EQ(CompteLignes(Volet(), A("Action non transmise au service")), 2);
    EXPECT_TRUE(RedemarrageActif);
    EXPECT_TRUE(s.Ligne(0).Coche);

    // The service back: the console attaches again at its next look, with the rows as they stand, and the lines it
    // already shows are not shown twice.
    OuvreTuyau();
    s.Journalise("ligne du service revenu");
    f.TimerServiceTimer();
    ASSERT_TRUE(PompeJusqua([&f] { return f.AttacheAuService(); }, 10000));
    LignesEgales();
    EXPECT_EQ(f.ListViewServeurs.Image(0), TRepereLignes::ImageOk);
    EXPECT_EQ(CompteLignes(Volet(), "ligne avant l'arret"), 1);
    EXPECT_EQ(CompteLignes(Volet(), "ligne du service revenu"), 1);
    EXPECT_EQ(f.StatusBar1.Texte(0), A("Service affiché, compte NT AUTHORITY\\LocalService"));
}

// What Wine cannot play: the pipe refused to a user who is not an administrator, and a pipe whose server is another
// process than the service's.
HANDLE OuvreRefuse(void *, const char *, DWORD, DWORD) noexcept
{
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}
BOOL PidAutre(void *, HANDLE, ULONG *pid) noexcept
{
    *pid = ::GetCurrentProcessId() + 4;
    return TRUE;
}

TEST_F(TestConsoleMiroir, RefusAvecUneLigneEtRienDuService)
{
    const TGardeCycle garde(120000, "refus");
    TPointService repond;
    ASSERT_EQ(repond.Demarre("127.0.45.6", 5010, {}), 0u);
    (void)LanceService({"127.0.45.6"});
    const TAppelsTuyau reels = AppelsTuyauWin32();
    struct TCas
    {
        const char *Quoi;
        TAppelsTuyau Appels;
        std::string Ligne;
    };
    const TCas cas[] = {
        {"pas administrateur", {nullptr, &OuvreRefuse, reels.PidServeur},
         A("Service de surveillance : accès réservé aux administrateurs")},
        {"usurpateur", {nullptr, reels.Ouvre, &PidAutre}, A(" n'est pas tenu par le service (processus ")},
    };
    for (const TCas &c : cas) {
        SCOPED_TRACE(c.Quoi);
        TForm1::AppelsTuyauService = c.Appels;
        TForm1 &f = Ouvre({}, 300);
        // Looked at again: the same refusal is not told twice.
        f.TimerServiceTimer();
        Pompe(200);
        EXPECT_FALSE(f.AttacheAuService());
        EXPECT_EQ(CompteLignes(Volet(), c.Ligne), 1);
        EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
        EXPECT_EQ(Diffusion->ConsolesPretes(), 0u);
        Form.reset();
        Pompe(100);
    }
}

// A service of another version: the console reads its first frame's version, says so, and shows nothing.
struct TServeurAutreVersion : TObservateurServeurTuyau
{
    TServeurTuyau *Serveur = nullptr;
    void ClientConnecte(uint32_t, DWORD) noexcept override {}
    uint32_t OctetsRecus(uint32_t client, std::span<const uint8_t>) noexcept override
    {
        std::vector<uint8_t> trame = {'V', 'E', 'T', 'U'};
        const uint16_t version = VersionTuyau + 1;
        trame.push_back(static_cast<uint8_t>(version & 0xff));
        trame.push_back(static_cast<uint8_t>(version >> 8));
        trame.push_back(static_cast<uint8_t>(TTypeTuyau::Accueil));
        trame.push_back(0);
        trame.insert(trame.end(), {2, 0, 0, 0, static_cast<uint8_t>(version & 0xff), static_cast<uint8_t>(version >> 8)});
        (void)Serveur->Envoie(client, std::move(trame));
        return 0;
    }
    void ClientDeconnecte(uint32_t, TRaisonDeconnexion, uint32_t) noexcept override {}
};

TEST_F(TestConsoleMiroir, UnServiceDUneAutreVersionEstRefuse)
{
    TServeurAutreVersion autre;
    TServeurTuyau serveur(NomTuyau, {}, autre);
    autre.Serveur = &serveur;
    ASSERT_EQ(serveur.Demarre(), 0u);
    TForm1 &f = Ouvre({}, 0);
    ASSERT_TRUE(PompeJusqua([this] { return CompteLignes(Volet(), A("du service, ")) == 1; }, 10000));
    EXPECT_EQ(CompteLignes(Volet(), A("Service de surveillance : version ") + std::to_string(VersionTuyau + 1)), 1);
    // Not tried again while the service runs as the same process.
    f.TimerServiceTimer();
    Pompe(300);
    EXPECT_EQ(CompteLignes(Volet(), A("Service de surveillance : version ")), 1);
    EXPECT_FALSE(f.AttacheAuService());
    EXPECT_EQ(f.ListViewServeurs.NombreLignes(), 0);
    Form.reset();
    serveur.Arrete();
}
} // namespace
