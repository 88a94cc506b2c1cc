#include "common/TexteEnEntier.h"

#include <gtest/gtest.h>

namespace
{
struct Cas
{
    const char *Texte;
    bool Reussit;
    int32_t Valeur;
};

TEST(TexteEnEntier, TableDesCas)
{
    const Cas cas[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"0X7FFFFFFF", true, 2147483647},
        {"$80000000", false, 0},
        {"-$80000000", true, INT32_MIN},
        {"-0x10", true, -16},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},
        {"1;2", false, 0},
        {"\t5", false, 0},
        {"1a", false, 0},
        {"$G", false, 0},
        {"00012", true, 12},
        {"99999999999999999999", false, 0},
    };
    for (const Cas &c : cas)
    {
        int32_t v = 12345;
        EXPECT_EQ(TexteEnEntier(c.Texte, v), c.Reussit) << '"' << c.Texte << '"';
        if (c.Reussit)
            EXPECT_EQ(v, c.Valeur) << '"' << c.Texte << '"';
        else
            EXPECT_EQ(v, 12345) << "a failed conversion leaves the value alone: " << c.Texte;
    }
}
} // namespace
