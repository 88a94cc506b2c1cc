// The console's state outside its window, through the shell's fakes: what it asks of the taskbar and of the
// notification area after each cycle, the balloon of a cycle's news, the icon's menu, and the window hidden there.
#include "tests/app/FauxShell.h"
#include "tests/app/TestFenetreOutils.h"

#include "watch/CycleSurveillance.h"
#include "demo/PointService.h"

#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {
class TestEtatExterieurConsole : public TFixtureFenetre
{
  protected:
    // The messages the shell registers, sent as Explorer would.
    void BoutonCree() { ::SendMessageA(Form->Handle(), ::RegisterWindowMessageA("TaskbarButtonCreated"), 0, 0); }
    void BarreCreee() { ::SendMessageA(Form->Handle(), ::RegisterWindowMessageA("TaskbarCreated"), 0, 0); }
    // The shell's calls of a kind.
    static std::vector<TAppelShell> Appels(DWORD message, bool bulles)
    {
        std::vector<TAppelShell> a;
        for (const TAppelShell &c : FauxShell.Appels)
            if (c.Message == message && ((c.Drapeaux & NIF_INFO) != 0) == bulles)
                a.push_back(c);
        return a;
    }
    static COLORREF Couleur(TEtatGlobal e) { return TForm1::CouleursZone[static_cast<size_t>(e)]; }
    // The journal's lines about the taskbar, whatever their code.
    std::vector<std::string> LignesBarre() const
    {
        std::vector<std::string> l;
        for (const std::string &ligne : LignesCycle())
            if (ligne.find(A("Barre des tâches")) != std::string::npos)
                l.push_back(ligne);
        return l;
    }
    // How many times the window's message filter was asked to let that message through.
    int Autorisations(UINT message) const
    {
        int n = 0;
        for (const TFauxShell::TFiltre &f : FauxShell.Filtres)
            n += f.Fenetre == Form->Handle() && f.Message == message && f.Action == MSGFLT_ALLOW;
        return n;
    }

    TShellSimule Shell;
};

TEST_F(TestEtatExterieurConsole, PastilleEtIconeSuiventChaqueCycle)
{
    TPointService repond, repondPlusTard;
    ASSERT_EQ(repond.Demarre("127.0.23.1", 5010, {}), 0u);
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.1", "127.0.23.2"}), "/zone-notification"}, 20000);
    // An elevated console hears the taskbar: both its messages pass the window's filter (TaskbarCreated for the
    // overlay and for the icon).
    EXPECT_EQ(Autorisations(::RegisterWindowMessageA("TaskbarButtonCreated")), 1);
    EXPECT_EQ(Autorisations(::RegisterWindowMessageA("TaskbarCreated")), 2);
    // No taskbar call before the button exists.
    EXPECT_EQ(FauxShell.ObjetsCrees, 0);
    EXPECT_TRUE(FauxShell.Pastilles.empty());
    // The icon added grey, then red with the counts, and the cycle's news in one balloon.
    ASSERT_EQ(Appels(NIM_ADD, false).size(), 1u);
    EXPECT_EQ(Appels(NIM_ADD, false)[0].CentreIcone, Couleur(TEtatGlobal::RienSurveille));
    ASSERT_EQ(Appels(NIM_MODIFY, false).size(), 1u);
    EXPECT_EQ(Appels(NIM_MODIFY, false)[0].CentreIcone, Couleur(TEtatGlobal::Erreur));
    EXPECT_EQ(Appels(NIM_MODIFY, false)[0].InfoBulle, "Surveille les services VESK : 1 en erreur sur 2");
    ASSERT_EQ(Appels(NIM_MODIFY, true).size(), 1u);
    EXPECT_EQ(Appels(NIM_MODIFY, true)[0].Info, "En erreur : 127.0.23.2");

    BoutonCree();
    ASSERT_EQ(FauxShell.Pastilles.size(), 1u);
    EXPECT_TRUE(FauxShell.Pastilles[0].AvecIcone);
    EXPECT_EQ(FauxShell.Pastilles[0].Centre, TUiBarreDesTaches::CouleurRouge);
    EXPECT_EQ(FauxShell.Pastilles[0].TexteAnsi, "1 serveur(s) en erreur");
    // Explorer restarted: a new taskbar object, and the overlay set again on the new button.
    BoutonCree();
    EXPECT_EQ(FauxShell.ObjetsCrees, 2);
    ASSERT_EQ(FauxShell.Pastilles.size(), 2u);
    EXPECT_EQ(FauxShell.Pastilles[1].Centre, TUiBarreDesTaches::CouleurRouge);
    EXPECT_EQ(FauxShell.Pastilles[1].TexteAnsi, "1 serveur(s) en erreur");
    FauxShell.Pastilles.erase(FauxShell.Pastilles.begin());

    // All well: no overlay, a green icon, no balloon (an episode's end is no news).
    ASSERT_EQ(repondPlusTard.Demarre("127.0.23.2", 5010, {}), 0u);
    Cycle();
    ASSERT_EQ(FauxShell.Pastilles.size(), 2u);
    EXPECT_FALSE(FauxShell.Pastilles[1].AvecIcone);
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().CentreIcone, Couleur(TEtatGlobal::Ok));
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().InfoBulle, "Surveille les services VESK : 0 en erreur sur 2");
    EXPECT_EQ(Appels(NIM_MODIFY, true).size(), 1u);
    // The same state again asks nothing more of either.
    const size_t appels = FauxShell.Appels.size();
    Cycle();
    EXPECT_EQ(FauxShell.Pastilles.size(), 2u);
    EXPECT_EQ(FauxShell.Appels.size(), appels);

    // Explorer restarted: the icon added again as it stands.
    Form->ButtonRienCocherClick();
    Cycle();
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().CentreIcone, Couleur(TEtatGlobal::RienSurveille));
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().InfoBulle, "Surveille les services VESK : 0 en erreur sur 0");
    FauxShell.Icones.clear();
    BarreCreee();
    ASSERT_EQ(Appels(NIM_ADD, false).size(), 2u);
    EXPECT_EQ(Appels(NIM_ADD, false)[1].CentreIcone, Couleur(TEtatGlobal::RienSurveille));
    EXPECT_EQ(Appels(NIM_ADD, false)[1].InfoBulle, "Surveille les services VESK : 0 en erreur sur 0");

    // The close removes it, once.
    Ferme();
    EXPECT_EQ(FauxShell.Appels.back().Message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(Appels(NIM_DELETE, false).size(), 1u);
    EXPECT_TRUE(FauxShell.Icones.empty());
    repond.Arrete();
    repondPlusTard.Arrete();
}

TEST_F(TestEtatExterieurConsole, IconeRefuseeReessayeeAChaqueCycleEtRetireeALaFin)
{
    // The shell, busy at the session's start, does not answer in time: the icon is missing, tried again at each
    // cycle's end, and shown as the cycle left it once the shell answers.
    FauxShell.Reponse = FALSE;
    FauxShell.Erreur = ERROR_TIMEOUT;
    TPointService repond;
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.51"}), "/zone-notification"}, 20000);
    EXPECT_EQ(Appels(NIM_ADD, false).size(), 2u) << "at start-up and at the first cycle's end";
    Cycle();
    EXPECT_EQ(Appels(NIM_ADD, false).size(), 3u);
    EXPECT_TRUE(FauxShell.Icones.empty());
    FauxShell.Reponse = TRUE;
    Cycle();
    ASSERT_EQ(Appels(NIM_ADD, false).size(), 4u);
    EXPECT_EQ(Appels(NIM_ADD, false).back().CentreIcone, Couleur(TEtatGlobal::Erreur));
    EXPECT_EQ(Appels(NIM_ADD, false).back().InfoBulle, "Surveille les services VESK : 1 en erreur sur 1");
    EXPECT_EQ(FauxShell.Icones.size(), 1u);
    // Shown: nothing new, nothing asked.
    const size_t appels = FauxShell.Appels.size();
    Cycle();
    EXPECT_EQ(FauxShell.Appels.size(), appels);

    // A TaskbarCreated whose taskbar kept the icon: the add refused, the icon modified instead, and it follows the
    // next cycles.
    BarreCreee();
    EXPECT_EQ(Appels(NIM_ADD, false).size(), 5u);
    ASSERT_EQ(FauxShell.Appels.back().Message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(FauxShell.Appels.back().CentreIcone, Couleur(TEtatGlobal::Erreur));
    ASSERT_EQ(repond.Demarre("127.0.23.51", 5010, {}), 0u);
    Cycle();
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().CentreIcone, Couleur(TEtatGlobal::Ok));
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().InfoBulle, "Surveille les services VESK : 0 en erreur sur 1");
    EXPECT_EQ(Appels(NIM_ADD, false).size(), 5u);

    // The close removes it, once.
    Ferme();
    EXPECT_EQ(Appels(NIM_DELETE, false).size(), 1u);
    EXPECT_TRUE(FauxShell.Icones.empty());
    repond.Arrete();
}

TEST_F(TestEtatExterieurConsole, IconeAjouteeTropTardRetireeALaFin)
{
    // The shell ran out of time but added the icon all the same: the next cycle's add is refused as a second one and
    // the icon modified instead; the close removes it.
    FauxShell.Reponse = FALSE;
    FauxShell.Erreur = ERROR_TIMEOUT;
    FauxShell.AjouteMalgreRefus = true;
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.52"}), "/zone-notification"}, 20000);
    EXPECT_THAT(LignesJournal(), ::testing::Contains(HasSubstr(A("Icône de la zone de notification non ajoutée : "))));
    FauxShell.Reponse = TRUE;
    FauxShell.Appels.clear();
    Cycle();
    ASSERT_EQ(FauxShell.Appels.size(), 2u);
    EXPECT_EQ(FauxShell.Appels[0].Message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(FauxShell.Appels[1].Message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(FauxShell.Appels[1].CentreIcone, Couleur(TEtatGlobal::Erreur));
    // Minimizing hides the window there now that it is shown.
    const HWND h = Form->Handle();
    ::ShowWindow(h, SW_SHOW);
    ::ShowWindow(h, SW_MINIMIZE);
    Pompe(100);
    EXPECT_FALSE(::IsWindowVisible(h));
    ::ShowWindow(h, SW_RESTORE);
    Ferme();
    EXPECT_EQ(Appels(NIM_DELETE, false).size(), 1u);
    EXPECT_TRUE(FauxShell.Icones.empty());
}

TEST_F(TestEtatExterieurConsole, OrangeQuandLesRedemarragesSontSuspendusUneBulleParCycle)
{
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.11", "127.0.23.12", "127.0.23.13", "127.0.23.14",
                                              "127.0.23.15"}),
                               "/zone-notification", "/panne-generale:50"},
                              30000);
    BoutonCree();
    ASSERT_EQ(FauxShell.Pastilles.size(), 1u);
    EXPECT_EQ(FauxShell.Pastilles[0].Centre, TUiBarreDesTaches::CouleurOrange);
    EXPECT_EQ(FauxShell.Pastilles[0].TexteAnsi, "5 serveur(s) en erreur");
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().CentreIcone, Couleur(TEtatGlobal::Suspendu));
    EXPECT_EQ(Appels(NIM_MODIFY, false).back().InfoBulle, "Surveille les services VESK : 5 en erreur sur 5");
    // One balloon for the cycle: three servers named, the rest counted, and the hold.
    const std::vector<TAppelShell> bulles = Appels(NIM_MODIFY, true);
    ASSERT_EQ(bulles.size(), 1u);
    EXPECT_EQ(bulles[0].TitreInfo, "Surveille les services VESK");
    EXPECT_EQ(bulles[0].Info, A("En erreur : 127.0.23.11, 127.0.23.12, 127.0.23.13 et 2 autre(s)\n"
                                "Redémarrages suspendus : panne générale probable"));
    // The user's quiet time: no balloon, whatever the news.
    FauxShell.EtatUtilisateur = QUNS_BUSY;
    Form->ButtonRienCocherClick();
    Cycle();
    Form->ButtonToutCocherClick();
    Cycle();
    EXPECT_EQ(Appels(NIM_MODIFY, true).size(), 1u);
}

TEST_F(TestEtatExterieurConsole, BarreAbsenteSansBruitAutreEchecJournaleUneFois)
{
    // The taskbar object's answers to its creation, to HrInit and to SetOverlayIcon.
    const struct
    {
        HRESULT Creation, Init, Pose;
        bool Ligne;
    } cas[] = {
        {REGDB_E_CLASSNOTREG, S_OK, S_OK, false},
        {E_NOINTERFACE, S_OK, S_OK, false},
        {S_OK, E_NOINTERFACE, S_OK, false},
        {S_OK, S_OK, E_NOINTERFACE, false},
        {S_OK, S_OK, E_FAIL, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Creation);
        SCOPED_TRACE(c.Init);
        SCOPED_TRACE(c.Pose);
        FauxShell.Creation = c.Creation;
        FauxShell.Init = c.Init;
        FauxShell.Pose = c.Pose;
        // Without the switch: the overlay is the only output outside the window.
        OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.21"})}, 20000);
        BoutonCree();
        Cycle();
        BoutonCree();
        Cycle();
        EXPECT_TRUE(FauxShell.Appels.empty());
        const std::vector<std::string> attendues = {A("Barre des tâches : pastille d'état non posée (0x80004005)")};
        EXPECT_EQ(LignesBarre(), c.Ligne ? attendues : std::vector<std::string>{});
        Ferme();
        FauxShell = TFauxShell{};
    }
}

TEST_F(TestEtatExterieurConsole, CacheeDansLaZoneSansBoutonNiPastilleNiLigne)
{
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.61"}), "/zone-notification"}, 20000);
    Form->ButtonRienCocherClick();
    Cycle();
    BoutonCree();
    EXPECT_TRUE(FauxShell.Pastilles.empty()) << "nothing watched: a new button needs no picture";
    const HWND h = Form->Handle();
    ::ShowWindow(h, SW_SHOW);
    ::ShowWindow(h, SW_MINIMIZE);
    Pompe(100);
    ASSERT_FALSE(::IsWindowVisible(h));
    // Hidden, the window has no button, and the taskbar refuses a picture for it: none is asked, nothing journaled.
    FauxShell.Pose = E_FAIL;
    Form->ButtonToutCocherClick();
    Cycle();
    Cycle();
    EXPECT_TRUE(FauxShell.Pastilles.empty());
    EXPECT_TRUE(LignesBarre().empty());
    // Shown again: the taskbar makes a button, which gets the picture of the moment.
    FauxShell.Pose = S_OK;
    ::PostMessageA(h, TForm1::MessageZoneNotification, 0, WM_LBUTTONUP);
    EXPECT_TRUE(PompeJusqua([h] { return ::IsWindowVisible(h) && !::IsIconic(h); }, 5000));
    BoutonCree();
    ASSERT_EQ(FauxShell.Pastilles.size(), 1u);
    EXPECT_EQ(FauxShell.Pastilles[0].Centre, TUiBarreDesTaches::CouleurRouge);
    EXPECT_EQ(FauxShell.Pastilles[0].TexteAnsi, "1 serveur(s) en erreur");
    EXPECT_TRUE(LignesBarre().empty());
}

TEST_F(TestEtatExterieurConsole, BulleNommeUnServeurAccentue)
{
    // Server names are read in the ANSI code page, our words are UTF-8: each part of the balloon is converted from
    // its own encoding.
    const std::string nom = A("SRV-ÉTÉ-01");
    OuvreEtAttendPremierCycle({EcritDomaines({nom, "127.0.23.72"}), "/zone-notification"}, 30000);
    const std::vector<TAppelShell> bulles = Appels(NIM_MODIFY, true);
    ASSERT_EQ(bulles.size(), 1u);
    EXPECT_EQ(bulles[0].Info, A("En erreur : SRV-ÉTÉ-01, 127.0.23.72"));
}

TEST_F(TestEtatExterieurConsole, ReduiteDansLaZoneRouverteEtQuitterCommeLaFermeture)
{
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.31"}), "/zone-notification"}, 20000);
    const HWND h = Form->Handle();
    ::ShowWindow(h, SW_SHOW);
    ::ShowWindow(h, SW_MINIMIZE);
    Pompe(100);
    EXPECT_FALSE(::IsWindowVisible(h));
    ::PostMessageA(h, TForm1::MessageZoneNotification, 0, WM_LBUTTONUP);
    EXPECT_TRUE(PompeJusqua([h] { return ::IsWindowVisible(h) && !::IsIconic(h); }, 5000));
    // "Quitter": the selection saved and the end line written, as the close button does, and the icon gone.
    ::DeleteFileA(Selection().c_str());
    Form->CommandeZone(TForm1::IdMenuQuitter);
    EXPECT_TRUE(PompeJusqua([this] { return Form->Handle() == nullptr; }, 5000));
    OublieQuitter();
    EXPECT_TRUE(FichierPresent(Selection()));
    EXPECT_THAT(LignesLog().back(), HasSubstr(A(" Fin de la surveillance : ")));
    EXPECT_EQ(FauxShell.Appels.back().Message, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(TestEtatExterieurConsole, FinDeSessionRetireLIcone)
{
    OuvreEtAttendPremierCycle({EcritDomaines({"127.0.23.41"}), "/zone-notification"}, 20000);
    ::SendMessageA(Form->Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(Appels(NIM_DELETE, false).size(), 1u);
    PompeJusqua([this] { return Form->Handle() == nullptr; }, 5000);
    OublieQuitter();
}
} // namespace
