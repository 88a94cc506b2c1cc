#include "env/Antislash.h"

#include <gtest/gtest.h>

namespace {
TEST(AjouteAntislash, UnSeulAntislashFinal)
{
    const struct
    {
        const char *chemin, *attendu;
    } cas[] = {
        {"", ""},
        {"C:\\", "C:\\"},
        {"C:\\Users\\moi\\Documents", "C:\\Users\\moi\\Documents\\"},
        {"C:\\Users\\moi\\Documents\\", "C:\\Users\\moi\\Documents\\"},
        {"\\\\", "\\\\"},
        {"/", "/\\"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(AjouteAntislash(c.chemin), c.attendu) << c.chemin;
}
} // namespace
