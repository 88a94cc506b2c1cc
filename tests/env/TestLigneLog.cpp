#include "env/LigneLog.h"

#include <gtest/gtest.h>

namespace {
TEST(ComposeLigneLog, DateNomBlancTexteEtCrLf)
{
    EXPECT_EQ(ComposeLigneLog("05/03/2024 14:07:09", "", "Surveillance"), "05/03/2024 14:07:09 Surveillance\r\n");
    EXPECT_EQ(ComposeLigneLog("05/03/2024", " Prog.exe", "a b "), "05/03/2024 Prog.exe a b \r\n");
    EXPECT_EQ(ComposeLigneLog("05/03/2024", "", " "), "05/03/2024  \r\n");
}

TEST(ComposeLigneLog, TexteVideLigneVide)
{
    EXPECT_EQ(ComposeLigneLog("05/03/2024 14:07:09", " Prog.exe", ""), "\r\n");
}
} // namespace
