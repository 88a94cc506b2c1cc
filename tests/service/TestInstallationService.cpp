// The service installed under a name of this test's own from a scratch folder, against Wine's real Service Control
// Manager: read back as the manager keeps it and as the program's runtime splits it, updated, removed. The
// executable's security is answered through the seam (Wine gives every file of the Unix side to the user).
#include "common/Possede.h"
#include "common/Textes.h"
#include "env/ServiceSurveillance.h"
#include "service/DesinstallationService.h"
#include "service/InstallationService.h"
#include "tests/service/Essais.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr char SddlSur[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

// Everything an installation needs, in scratch folders of its own; the service removed at the end whatever happened.
class InstallationService : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Nom = NomServiceEssai(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Parametres.NomService = Nom;
        Parametres.Dossier = Donnees.Chemin() + "\\Service";
        Parametres.Executable = Programmes.Fichier("VavovirudEzedivu.exe");
        ASSERT_TRUE(
            CopyFileA((DossierBinaires() + "\\ServiceEssai.exe").c_str(), Parametres.Executable.c_str(), FALSE));
        Securite.Lues[Programmes.Chemin()] = SddlSur;
        Securite.Lues[Parametres.Executable] = SddlSur;
        Parametres.Securite = &FonctionsSecuriteEssai(Securite);
        Parametres.DelaiDemarrageMs = 15000;
        Liste = Donnees.Fichier("Liste des serveurs.xml");
        EcritFichier(Liste, "<Domaines/>");
    }
    void TearDown() override
    {
        TBilanDesinstallation bilan;
        (void)DesinstalleServiceSurveillance(Nom, 10000, bilan);
    }

    // What the manager keeps.
    struct TConfig
    {
        std::string Chemin, Compte, Affiche;
        DWORD Demarrage = 0, Genre = 0;
    };
    TConfig Config()
    {
        TConfig c;
        THandleService g(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        THandleService s(OpenServiceA(g.get(), Nom.c_str(), SERVICE_QUERY_CONFIG));
        std::vector<BYTE> t(8192);
        DWORD requis = 0;
        EXPECT_TRUE(QueryServiceConfigA(s.get(), reinterpret_cast<QUERY_SERVICE_CONFIGA *>(t.data()),
                                        static_cast<DWORD>(t.size()), &requis))
            << GetLastError();
        const auto *q = reinterpret_cast<const QUERY_SERVICE_CONFIGA *>(t.data());
        c.Chemin = q->lpBinaryPathName ? q->lpBinaryPathName : "";
        c.Compte = q->lpServiceStartName ? q->lpServiceStartName : "";
        c.Affiche = q->lpDisplayName ? q->lpDisplayName : "";
        c.Demarrage = q->dwStartType;
        c.Genre = q->dwServiceType;
        return c;
    }
    // QueryServiceConfig2A at a level: false with the error when the system refuses it.
    bool Config2(DWORD niveau, std::vector<BYTE> &t, DWORD &erreur)
    {
        THandleService g(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        THandleService s(OpenServiceA(g.get(), Nom.c_str(), SERVICE_QUERY_CONFIG));
        t.assign(8192, 0);
        DWORD requis = 0;
        if (QueryServiceConfig2A(s.get(), niveau, t.data(), static_cast<DWORD>(t.size()), &requis))
            return true;
        erreur = GetLastError();
        return false;
    }
    // A setting either reads back as set, or its refusal is named in the report with the reason the system gave.
    void ReluOuNomme(const TBilanInstallation &bilan, DWORD niveau, const char *reglage,
                     const std::function<void(const std::vector<BYTE> &)> &verifie)
    {
        SCOPED_TRACE(reglage);
        std::vector<BYTE> t;
        DWORD erreur = 0;
        const bool relu = Config2(niveau, t, erreur);
        const auto refus = std::find_if(bilan.ReglagesRefuses.begin(), bilan.ReglagesRefuses.end(),
                                        [&](const TReglageRefuse &r) { return r.Reglage == reglage; });
        if (refus != bilan.ReglagesRefuses.end()) {
            EXPECT_NE(refus->Code, 0u);
            return;
        }
        // Accepted: then it must read back as set, unless this system cannot read it at all (Wine: 124).
        if (!relu) {
            EXPECT_EQ(erreur, static_cast<DWORD>(ERROR_INVALID_LEVEL));
            return;
        }
        verifie(t);
    }
    std::vector<std::string> ArgumentsVus()
    {
        std::vector<std::string> lignes;
        const std::string contenu = LitFichier(Programmes.Fichier("arguments.txt"));
        size_t debut = 0;
        for (size_t fin; (fin = contenu.find('\n', debut)) != std::string::npos; debut = fin + 1)
            lignes.push_back(contenu.substr(debut, fin - debut));
        return lignes;
    }
    DWORD Etat()
    {
        THandleService g(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        THandleService s(OpenServiceA(g.get(), Nom.c_str(), SERVICE_QUERY_STATUS));
        if (!s)
            return GetLastError();
        SERVICE_STATUS st{};
        QueryServiceStatus(s.get(), &st);
        return st.dwCurrentState;
    }

    TDossierEssai Programmes{"programmes avec blancs"};
    TDossierEssai Donnees{"donnees"};
    TSecuriteEssai Securite;
    TParametresInstallation Parametres;
    std::string Nom;
    std::string Liste;
};

TEST_F(InstallationService, InstalleRelitMetAJourPuisSupprime)
{
    // A trailing backslash inside quotes, a blank in every path.
    const std::string maintenance = "/maintenance:" + Donnees.Chemin() + "\\Dossier de maintenance\\";
    Parametres.Arguments = {"/simultanes:64", "/redemarrer-si-muet", maintenance, Liste};
    TBilanInstallation bilan;
    ASSERT_EQ(InstalleServiceSurveillance(Parametres, bilan), 0u) << static_cast<int>(bilan.EtapeRefusee);
    EXPECT_FALSE(bilan.ServiceExistait);
    const std::string attendu = "\"" + Parametres.Executable + "\" /service /simultanes:64 /redemarrer-si-muet \"" +
                                maintenance + "\\\" \"" + Liste + "\"";
    EXPECT_EQ(bilan.CheminBinaire, attendu);

    const TConfig c = Config();
    EXPECT_EQ(c.Chemin, attendu);
    EXPECT_EQ(c.Demarrage, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(c.Genre, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(c.Compte, "LocalSystem");
    EXPECT_EQ(c.Affiche, "Surveille les services VESK");

    std::vector<BYTE> t;
    DWORD erreur = 0;
    ASSERT_TRUE(Config2(SERVICE_CONFIG_DESCRIPTION, t, erreur)) << erreur;
    const std::string description = reinterpret_cast<const SERVICE_DESCRIPTIONA *>(t.data())->lpDescription;
    EXPECT_NE(TexteUtf8(description).find("Garde en marche le service Zarazururaz sur chaque serveur du domaine"),
              std::string::npos)
        << description;
    ASSERT_TRUE(Config2(SERVICE_CONFIG_PRESHUTDOWN_INFO, t, erreur)) << erreur;
    EXPECT_EQ(reinterpret_cast<const SERVICE_PRESHUTDOWN_INFO *>(t.data())->dwPreshutdownTimeout, 30000u);
    ReluOuNomme(bilan, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, "démarrage automatique différé",
                [](const std::vector<BYTE> &v) {
                    EXPECT_TRUE(reinterpret_cast<const SERVICE_DELAYED_AUTO_START_INFO *>(v.data())->fDelayedAutostart);
                });
    ReluOuNomme(bilan, SERVICE_CONFIG_FAILURE_ACTIONS, "redémarrage après un échec", [](const std::vector<BYTE> &v) {
        const auto *a = reinterpret_cast<const SERVICE_FAILURE_ACTIONSA *>(v.data());
        EXPECT_EQ(a->dwResetPeriod, 86400u);
        ASSERT_EQ(a->cActions, 3u);
        for (DWORD i = 0; i < a->cActions; ++i) {
            EXPECT_EQ(a->lpsaActions[i].Type, SC_ACTION_RESTART);
            EXPECT_EQ(a->lpsaActions[i].Delay, 60000u);
        }
    });
    ReluOuNomme(
        bilan, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, "redémarrage aussi après un arrêt avec un code d'erreur",
        [](const std::vector<BYTE> &v) {
            EXPECT_TRUE(
                reinterpret_cast<const SERVICE_FAILURE_ACTIONS_FLAG *>(v.data())->fFailureActionsOnNonCrashFailures);
        });

    // Started, and its runtime gave main() exactly what was installed.
    EXPECT_EQ(bilan.CodeDemarrage, 0u);
    EXPECT_EQ(bilan.EtatFinal, static_cast<uint32_t>(SERVICE_RUNNING));
    EXPECT_EQ(ArgumentsVus(), (std::vector<std::string>{Parametres.Executable, "/service", "/simultanes:64",
                                                        "/redemarrer-si-muet", maintenance, Liste}));
    TEtatServiceSurveillance etat;
    ASSERT_EQ(LitEtatServiceSurveillance(etat, Nom.c_str()), 0u);
    EXPECT_TRUE(etat.Installe);
    EXPECT_TRUE(ServiceSurveillanceEnPlace(etat));
    EXPECT_EQ(etat.Etat, static_cast<uint32_t>(SERVICE_RUNNING));
    EXPECT_EQ(etat.CheminBinaire, attendu);
    EXPECT_EQ(etat.Compte, "LocalSystem");

    // Installed again with other switches: updated, restarted with them.
    Parametres.Arguments = {"/frise:12", Liste};
    TBilanInstallation miseAJour;
    ASSERT_EQ(InstalleServiceSurveillance(Parametres, miseAJour), 0u);
    EXPECT_TRUE(miseAJour.ServiceExistait);
    EXPECT_TRUE(miseAJour.ArreteAvantDemarrage);
    EXPECT_EQ(miseAJour.CodeArret, 0u);
    EXPECT_EQ(Config().Chemin, "\"" + Parametres.Executable + "\" /service /frise:12 \"" + Liste + "\"");
    EXPECT_EQ(miseAJour.EtatFinal, static_cast<uint32_t>(SERVICE_RUNNING));
    EXPECT_EQ(ArgumentsVus(), (std::vector<std::string>{Parametres.Executable, "/service", "/frise:12", Liste}));

    // Removed: stopped first, its folder kept.
    TBilanDesinstallation retrait;
    ASSERT_EQ(DesinstalleServiceSurveillance(Nom, 10000, retrait), 0u);
    EXPECT_TRUE(retrait.EtaitEnMarche);
    EXPECT_EQ(retrait.CodeArret, 0u);
    EXPECT_EQ(Etat(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_NE(GetFileAttributesA(Parametres.Dossier.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(LitEtatServiceSurveillance(etat, Nom.c_str()), 0u);
    EXPECT_FALSE(etat.Installe);
    EXPECT_EQ(DesinstalleServiceSurveillance(Nom, 10000, retrait), static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(InstallationService, RienNEstCreeQuandLExecutableEstRefuse)
{
    Parametres.Arguments = {Liste};
    const struct
    {
        const char *Nom;
        std::string Dossier, Fichier;
        TRefusExecutable::TGenre Genre;
        bool SurLeDossier;
    } cas[] = {
        {"dossier ouvert aux utilisateurs", "O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)", SddlSur,
         TRefusExecutable::TGenre::Modifiable, true},
        {"programme à un utilisateur", SddlSur, "O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)",
         TRefusExecutable::TGenre::Modifiable, false},
        {"programme sans DACL", SddlSur, "O:BAD:NO_ACCESS_CONTROL", TRefusExecutable::TGenre::Modifiable, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        Securite.Lues[Programmes.Chemin()] = c.Dossier;
        Securite.Lues[Parametres.Executable] = c.Fichier;
        TBilanInstallation bilan;
        EXPECT_EQ(InstalleServiceSurveillance(Parametres, bilan), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(bilan.EtapeRefusee, TBilanInstallation::TEtape::Executable);
        EXPECT_EQ(bilan.RefusExecutable.Genre, c.Genre);
        EXPECT_EQ(bilan.RefusExecutable.Objet, c.SurLeDossier ? Programmes.Chemin() : Parametres.Executable);
        EXPECT_EQ(Etat(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
        EXPECT_EQ(GetFileAttributesA(Parametres.Dossier.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(Securite.Ecrites.empty());
    }
}

TEST_F(InstallationService, CompteOrdinaireSelectionCopieeEtDossierReserve)
{
    // The account Wine runs everything as, found for real; its logon right through the seam.
    char utilisateur[256]{};
    DWORD taille = sizeof utilisateur;
    ASSERT_TRUE(GetUserNameA(utilisateur, &taille));
    static bool aLeDroit;
    static std::vector<std::string> accordes;
    aLeDroit = false;
    accordes.clear();
    TFonctionsComptes comptes = FonctionsComptesSysteme();
    comptes.ADroitService = [](const std::string &, bool &droit) noexcept -> uint32_t {
        droit = aLeDroit;
        return 0;
    };
    comptes.AccordeDroitService = [](const std::string &sid) noexcept -> uint32_t {
        accordes.push_back(sid);
        return 0;
    };
    TRefusCompte refus;
    ASSERT_EQ(ResoutCompte(std::string(".\\") + utilisateur, comptes, Parametres.Compte, refus), 0u);
    ASSERT_EQ(Parametres.Compte.Genre, TGenreCompte::Ordinaire);
    Parametres.Comptes = &comptes;
    TMotDePasse motDePasse;
    ASSERT_TRUE(motDePasse.Prend("secret", 6));
    Parametres.MotDePasse = &motDePasse;
    Parametres.SelectionAdministrateur = Donnees.Fichier("selection.dat");
    EcritFichier(Parametres.SelectionAdministrateur, "SRV01\r\nSRV02\r\n\r\nSRV03");
    Parametres.Arguments = {Liste};

    TBilanInstallation bilan;
    ASSERT_EQ(InstalleServiceSurveillance(Parametres, bilan), 0u) << static_cast<int>(bilan.EtapeRefusee);
    EXPECT_EQ(Config().Compte, std::string(".\\") + utilisateur);
    EXPECT_TRUE(bilan.DroitAccorde);
    EXPECT_EQ(accordes, std::vector<std::string>{Parametres.Compte.Sid});
    EXPECT_EQ(bilan.Selection.Issue, TBilanSelection::TIssue::Copiee);
    EXPECT_EQ(bilan.Selection.Serveurs, 3u);
    EXPECT_EQ(LitFichier(Parametres.Dossier + "\\VavovirudEzedivu.dat"), "SRV01\r\nSRV02\r\n\r\nSRV03");
    ASSERT_FALSE(Securite.Ecrites.empty());
    EXPECT_EQ(Securite.Ecrites.front().first, Parametres.Dossier);
    EXPECT_EQ(
        SddlFichierNormalise(Securite.Ecrites.front().second),
        SddlFichierNormalise("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + Parametres.Compte.Sid + ")"));

    // Again, the right now held and the service's own selection kept.
    aLeDroit = true;
    EcritFichier(Parametres.SelectionAdministrateur, "AUTRE\r\n");
    ASSERT_EQ(InstalleServiceSurveillance(Parametres, bilan), 0u);
    EXPECT_FALSE(bilan.DroitAccorde);
    EXPECT_EQ(accordes.size(), 1u);
    EXPECT_EQ(bilan.Selection.Issue, TBilanSelection::TIssue::DejaPresente);
    EXPECT_EQ(LitFichier(Parametres.Dossier + "\\VavovirudEzedivu.dat"), "SRV01\r\nSRV02\r\n\r\nSRV03");
    // Back to LocalSystem: no password left behind for it, no entry of its own.
    Parametres.Compte = {};
    Parametres.MotDePasse = nullptr;
    ASSERT_EQ(InstalleServiceSurveillance(Parametres, bilan), 0u);
    EXPECT_EQ(Config().Compte, "LocalSystem");
}
} // namespace
