// The tool's command line: the three forms, the account, the watch's switches as the console reads them, the
// server list; anything else refused with a reason.
#include "service/ArgumentsServiceSurveillance.h"

#include <gtest/gtest.h>

namespace {
using TForme = TArgumentsServiceSurveillance::TForme;

TEST(ArgumentsServiceSurveillance, FormesAcceptees)
{
    const struct
    {
        std::vector<std::string> Arguments;
        TForme Forme;
        const char *Compte; // nullptr: none given
        std::vector<std::string> Commutateurs;
        bool Maintenance;
        const char *CheminMaintenance;
        const char *Liste;
    } cas[] = {
        {{"etat"}, TForme::Etat, nullptr, {}, false, "", ""},
        {{"ETAT"}, TForme::Etat, nullptr, {}, false, "", ""},
        {{"desinstaller"}, TForme::Desinstaller, nullptr, {}, false, "", ""},
        {{"installer", "C:\\D.xml"}, TForme::Installer, nullptr, {}, false, "", "C:\\D.xml"},
        {{"Installer", "/compte:DOMAINE\\surveillance$", "/simultanes:64", "\\\\serveur\\NETLOGON\\Domaines.xml"},
         TForme::Installer,
         "DOMAINE\\surveillance$",
         {"/simultanes:64"},
         false,
         "",
         "\\\\serveur\\NETLOGON\\Domaines.xml"},
        // Switches before or after the list, in the order given; /maintenance apart with its path as written.
        {{"installer", "/redemarrer-si-muet", "D.xml", "/PANNE-GENERALE", "/tentatives:5", "/frise:12",
          "/maintenance:\\\\srv\\p\\m.txt", "/COMPTE:.\\veille"},
         TForme::Installer,
         ".\\veille",
         {"/redemarrer-si-muet", "/PANNE-GENERALE", "/tentatives:5", "/frise:12"},
         true,
         "\\\\srv\\p\\m.txt",
         "D.xml"},
        {{"installer", "/maintenance", "/panne-generale:70", "/frise", "//serveur/partage/D.xml"},
         TForme::Installer,
         nullptr,
         {"/panne-generale:70", "/frise"},
         true,
         "",
         "//serveur/partage/D.xml"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const TArgumentsServiceSurveillance a = AnalyseArgumentsServiceSurveillance(c.Arguments);
        EXPECT_EQ(a.Refus, "");
        EXPECT_EQ(a.Forme, c.Forme);
        EXPECT_EQ(a.CompteDonne, c.Compte != nullptr);
        EXPECT_EQ(a.Compte, c.Compte ? c.Compte : "");
        EXPECT_EQ(a.Commutateurs, c.Commutateurs);
        EXPECT_EQ(a.Maintenance, c.Maintenance);
        EXPECT_EQ(a.CheminMaintenance, c.CheminMaintenance);
        EXPECT_EQ(a.CheminListe, c.Liste);
    }
}

TEST(ArgumentsServiceSurveillance, RefusNommes)
{
    const struct
    {
        std::vector<std::string> Arguments;
        const char *Raison; // part of the reason
    } cas[] = {
        {{}, "installer, desinstaller ou etat"},
        {{"demarrer"}, "Forme inconnue : demarrer"},
        {{"etat", "x"}, "Argument en trop : x"},
        {{"desinstaller", "/simultanes:2"}, "Argument en trop : /simultanes:2"},
        {{"installer"}, "liste des serveurs"},
        {{"installer", "/simultanes:4"}, "liste des serveurs"},
        {{"installer", "a.xml", "b.xml"}, "Argument en trop : b.xml"},
        {{"installer", ""}, "vide"},
        {{"installer", "/simultanes:0", "D.xml"}, "Valeur invalide : /simultanes:0"},
        {{"installer", "/simultanes:2000", "D.xml"}, "Valeur invalide : /simultanes:2000"},
        {{"installer", "/panne-generale:5", "D.xml"}, "Valeur invalide"},
        {{"installer", "/tentatives", "D.xml"}, "Commutateur inconnu : /tentatives"},
        {{"installer", "/tentatives:101", "D.xml"}, "Valeur invalide"},
        {{"installer", "/maintenance:", "D.xml"}, "Valeur invalide"},
        {{"installer", "/frise:169", "D.xml"}, "Valeur invalide"},
        {{"installer", "/inconnu", "D.xml"}, "Commutateur inconnu : /inconnu"},
        {{"installer", "/zone-notification", "D.xml"}, "/zone-notification"},
        {{"installer", "/ZONE-NOTIFICATION", "D.xml"}, "zone de notification"},
        {{"installer", "/compte:", "D.xml"}, "Compte vide"},
        {{"installer", "/compte:A\\b", "/compte:A\\c", "D.xml"}, "deux fois"},
        {{"installer", "/service", "D.xml"}, "Commutateur inconnu : /service"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const TArgumentsServiceSurveillance a = AnalyseArgumentsServiceSurveillance(c.Arguments);
        EXPECT_EQ(a.Forme, TForme::Aucune);
        EXPECT_NE(a.Refus.find(c.Raison), std::string::npos) << a.Refus;
    }
}
} // namespace
