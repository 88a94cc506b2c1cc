#include "env/CoupeLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr size_t Aucun = std::string_view::npos;

struct Cas
{
    const char *quoi;
    std::string contenu;
    size_t attendu;
};

TEST(DebutConserve, PremierCrLfApresLeQuart)
{
    const std::string x12(12, 'x');
    const Cas cas[] = {
        {"vide", "", Aucun},
        {"sans CR LF", std::string(40, 'x'), Aucun},
        // 16 bytes: the quarter is offset 4.
        {"CR LF seulement avant le quart", "ab\r\n" + x12, Aucun},
        {"CR juste avant le quart, LF au quart", "xxx\r\n" + std::string(11, 'x'), Aucun},
        {"CR au quart", "xxxx\r\n" + std::string(10, 'x'), 6},
        {"premier de plusieurs", "xxxxxx\r\nxx\r\nxxxx", 8},
        {"LF CR n'est pas une paire", "xxxx\n\r" + std::string(10, 'x'), Aucun},
        {"CR CR LF", "xxxx\r\r\n" + std::string(9, 'x'), 7},
        {"CR final sans LF", std::string(15, 'x') + "\r", Aucun},
        {"seul CR LF final: rien n'est garde", "ab\r\n" + std::string(10, 'x') + "\r\n", 16},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(DebutConserve(c.contenu), c.attendu) << c.quoi;
}

TEST(DebutConserve, DixOctetsApresLeQuart)
{
    // 400 bytes, quarter at 100; the first CR LF from there lies ten bytes past it.
    std::string contenu(400, 'y');
    contenu[50] = '\r';
    contenu[51] = '\n';
    contenu[110] = '\r';
    contenu[111] = '\n';
    contenu[200] = '\r';
    contenu[201] = '\n';
    EXPECT_EQ(DebutConserve(contenu), 112u);
}
} // namespace
