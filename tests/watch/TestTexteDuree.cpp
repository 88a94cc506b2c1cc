/*
 * Checks the text given for a count of seconds on both sides of each change of unit, up to the
 * largest 32-bit value.
 */
#include "watch/TexteDuree.h"

#include <gtest/gtest.h>

namespace
{
TEST(TexteDuree, QuatrePlages)
{
    // 4294967295 is 49710 × 86400 + 23295, hence 6h28m15s.
    const struct
    {
        uint32_t Secondes;
        const char *Texte;
    } cas[] = {
        {0, "0s"},
        {59, "59s"},
        {60, "1m0s"},
        {61, "1m1s"},
        {3599, "59m59s"},
        {3600, "1h0m0s"},
        {3661, "1h1m1s"},
        {86399, "23h59m59s"},
        {86400, "1j 0h0m0s"},
        {90061, "1j 1h1m1s"},
        {10 * 86400 + 23 * 3600 + 59 * 60 + 59, "10j 23h59m59s"},
        {4294967295u, "49710j 6h28m15s"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TexteDuree(c.Secondes), c.Texte) << c.Secondes;
}
} // namespace
