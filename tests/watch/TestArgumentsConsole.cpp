// The console's command line: the path and the switches, in any order and letter case; what cannot be taken is
// reported and the default kept.
#include "watch/ArgumentsConsole.h"

#include <gtest/gtest.h>

namespace {
using TRefus = TArgumentsConsole::TRefus;

TEST(ArgumentsConsole, CheminEtInterrupteursDansLOrdreQuOnVeut)
{
    const struct
    {
        std::vector<std::string> Arguments;
        bool CheminDonne;
        const char *Chemin;
        uint32_t Simultanes;
        bool SiMuet;
    } cas[] = {
        {{}, false, "", 1, false},
        {{"C:\\Domaines.xml"}, true, "C:\\Domaines.xml", 1, false},
        {{"/simultanes:8", "C:\\D.xml"}, true, "C:\\D.xml", 8, false},
        {{"C:\\D.xml", "/SIMULTANES:256"}, true, "C:\\D.xml", 256, false},
        {{"/simultanes:1000", "C:\\D.xml"}, true, "C:\\D.xml", 1000, false},
        {{"/simultanes:1024"}, false, "", 1024, false},
        {{"/Simultanes:1", "C:\\D.xml", "/REDEMARRER-SI-MUET"}, true, "C:\\D.xml", 1, true},
        {{"/redemarrer-si-muet"}, false, "", 1, true},
        // Only the first argument that is not a switch is the path; an empty one counts as a path.
        {{"premier.xml", "second.xml"}, true, "premier.xml", 1, false},
        {{"", "second.xml"}, true, "", 1, false},
        {{"/simultanes:4", "/simultanes:16"}, false, "", 16, false},
        {{"/simultanes:007"}, false, "", 7, false},
        // Two slashes begin a network path, not a switch.
        {{"//serveur/partage/Domaines.xml", "/simultanes:2"}, true, "//serveur/partage/Domaines.xml", 2, false},
        {{"/redemarrer-si-muet", "//serveur/Domaines.xml"}, true, "//serveur/Domaines.xml", 1, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const TArgumentsConsole a = AnalyseArguments(c.Arguments);
        EXPECT_EQ(a.CheminDonne, c.CheminDonne);
        EXPECT_EQ(a.Chemin, c.Chemin);
        EXPECT_EQ(a.Simultanes, c.Simultanes);
        EXPECT_EQ(a.RedemarrerSiMuet, c.SiMuet);
        EXPECT_TRUE(a.Refuses.empty());
    }
}

TEST(ArgumentsConsole, CeQuiNePeutEtrePrisEstSignaleEtLaValeurGardee)
{
    const struct
    {
        const char *Argument;
        TRefus Refus;
    } cas[] = {
        {"/simultanes:0", TRefus::SimultanesInvalide},
        {"/simultanes:1025", TRefus::SimultanesInvalide},
        {"/simultanes:10000", TRefus::SimultanesInvalide},
        {"/simultanes:", TRefus::SimultanesInvalide},
        {"/simultanes:-4", TRefus::SimultanesInvalide},
        {"/simultanes:+4", TRefus::SimultanesInvalide},
        {"/simultanes: 4", TRefus::SimultanesInvalide},
        {"/simultanes:4 ", TRefus::SimultanesInvalide},
        {"/simultanes:0x10", TRefus::SimultanesInvalide},
        {"/simultanes=4", TRefus::Inconnu},
        {"/simultane:4", TRefus::Inconnu},
        {"/redemarrer-si-muet:1", TRefus::Inconnu},
        {"/", TRefus::Inconnu},
        {"/?", TRefus::Inconnu},
        {"/panne-generale:9", TRefus::PanneGeneraleInvalide},
        {"/panne-generale:101", TRefus::PanneGeneraleInvalide},
        {"/panne-generale:", TRefus::PanneGeneraleInvalide},
        {"/panne-generale:50%", TRefus::PanneGeneraleInvalide},
        {"/panne-generalee", TRefus::Inconnu},
        {"/tentatives:0", TRefus::TentativesInvalide},
        {"/tentatives:101", TRefus::TentativesInvalide},
        {"/tentatives:", TRefus::TentativesInvalide},
        {"/tentatives", TRefus::Inconnu},
        {"/maintenance:", TRefus::MaintenanceInvalide},
        {"/maintenances", TRefus::Inconnu},
        {"/frise:0", TRefus::FriseInvalide},
        {"/frise:169", TRefus::FriseInvalide},
        {"/frise:", TRefus::FriseInvalide},
        {"/frise:24h", TRefus::FriseInvalide},
        {"/frises", TRefus::Inconnu},
        {"/zone-notification:1", TRefus::Inconnu},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Argument);
        // After a valid value and before the path: the value stays, the path is still taken.
        const TArgumentsConsole a = AnalyseArguments({"/simultanes:9", c.Argument, "D.xml"});
        ASSERT_EQ(a.Refuses.size(), 1u);
        EXPECT_EQ(a.Refuses[0].Argument, c.Argument);
        EXPECT_EQ(a.Refuses[0].Refus, c.Refus);
        EXPECT_EQ(a.Simultanes, 9u);
        EXPECT_EQ(a.Chemin, "D.xml");
    }
}
TEST(ArgumentsConsole, PanneGeneraleTentativesEtMaintenance)
{
    const struct
    {
        std::vector<std::string> Arguments;
        uint32_t PanneGenerale;
        uint32_t Tentatives;
        bool Maintenance;
        const char *CheminMaintenance;
        const char *Chemin;
    } cas[] = {
        // Absent: nothing of the three is on.
        {{"D.xml"}, 0, 0, false, "", "D.xml"},
        {{"/panne-generale"}, 50, 0, false, "", ""},
        {{"/PANNE-GENERALE:10", "D.xml"}, 10, 0, false, "", "D.xml"},
        {{"/panne-generale:100"}, 100, 0, false, "", ""},
        {{"/tentatives:1"}, 0, 1, false, "", ""},
        {{"/Tentatives:100"}, 0, 100, false, "", ""},
        {{"/maintenance", "D.xml"}, 0, 0, true, "", "D.xml"},
        // The path after the first colon, drive letter and case kept; a network path too.
        {{"/maintenance:C:\\Maint\\M.txt"}, 0, 0, true, "C:\\Maint\\M.txt", ""},
        {{"/MAINTENANCE:\\\\srv\\partage\\M.txt", "D.xml"}, 0, 0, true, "\\\\srv\\partage\\M.txt", "D.xml"},
        {{"/maintenance:M.txt", "/maintenance"}, 0, 0, true, "", ""},
        {{"/panne-generale:30", "/tentatives:3", "/maintenance:m.txt", "/simultanes:4", "D.xml"}, 30, 3, true, "m.txt",
         "D.xml"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const TArgumentsConsole a = AnalyseArguments(c.Arguments);
        EXPECT_EQ(a.PanneGenerale, c.PanneGenerale);
        EXPECT_EQ(a.Tentatives, c.Tentatives);
        EXPECT_EQ(a.Maintenance, c.Maintenance);
        EXPECT_EQ(a.CheminMaintenance, c.CheminMaintenance);
        EXPECT_EQ(a.Chemin, c.Chemin);
        EXPECT_TRUE(a.Refuses.empty());
    }
}
TEST(ArgumentsConsole, FriseEtZoneNotification)
{
    const struct
    {
        std::vector<std::string> Arguments;
        uint32_t FriseHeures;
        bool ZoneNotification;
    } cas[] = {
        {{"D.xml"}, 0, false},
        {{"/frise"}, 24, false},
        {{"/FRISE:1", "D.xml"}, 1, false},
        {{"/frise:168"}, 168, false},
        {{"/frise:8", "/frise"}, 24, false},
        {{"/Zone-Notification", "/frise:2"}, 2, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const TArgumentsConsole a = AnalyseArguments(c.Arguments);
        EXPECT_EQ(a.FriseHeures, c.FriseHeures);
        EXPECT_EQ(a.ZoneNotification, c.ZoneNotification);
        EXPECT_TRUE(a.Refuses.empty());
    }
}
} // namespace
