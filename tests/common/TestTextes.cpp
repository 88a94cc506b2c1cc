#include "common/DateHeure.h"
#include "common/Textes.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
std::string FormatDate(const SYSTEMTIME &st)
{
    char b[128]{};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, b, sizeof b);
    return b;
}

std::string FormatHeure(const SYSTEMTIME &st)
{
    char b[128]{};
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, b, sizeof b);
    return b;
}

TEST(TexteDateHeure, DateCourteBlancHeureLongueSelonLaRegion)
{
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 5;
    st.wHour = 14;
    st.wMinute = 7;
    st.wSecond = 9;
    EXPECT_EQ(TexteDateHeure(ComposeDateHeure({2024, 3, 5, 14, 7, 9, 0})), FormatDate(st) + " " + FormatHeure(st));
    // The tests run with the French regional settings: neither English texts nor another format.
    EXPECT_EQ(TexteDateHeure(ComposeDateHeure({2024, 3, 5, 14, 7, 9, 0})), "05/03/2024 14:07:09");
    EXPECT_EQ(TexteDateHeure(ComposeDateHeure({2024, 11, 25, 9, 30, 0, 0})), "25/11/2024 09:30:00");
}

TEST(TexteDateHeure, MinuitSansHeure)
{
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 5;
    EXPECT_EQ(TexteDateHeure(ComposeDateHeure({2024, 3, 5, 0, 0, 0, 0})), FormatDate(st));
    EXPECT_EQ(TexteDateHeure(ComposeDateHeure({2024, 3, 5, 0, 0, 0, 0})), "05/03/2024");
    // One second past midnight keeps the time.
    EXPECT_NE(TexteDateHeure(ComposeDateHeure({2024, 3, 5, 0, 0, 1, 0})), FormatDate(st));
}

TEST(TexteErreurSysteme, TexteDuSystemeSansPointNiBlancsFinaux)
{
    for (uint32_t code : {2u, 5u, 32u, 87u, 1060u, 1062u, 1460u, 10061u})
    {
        char b[256]{};
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, b,
                                 sizeof b, nullptr);
        std::string attendu(b, n);
        while (!attendu.empty() && (static_cast<unsigned char>(attendu.back()) <= ' ' || attendu.back() == '.'))
            attendu.pop_back();
        const std::string texte = TexteErreurSysteme(code);
        EXPECT_EQ(texte, attendu) << code;
        if (!texte.empty())
        {
            EXPECT_NE(texte.back(), '.');
            EXPECT_GT(static_cast<unsigned char>(texte.back()), ' ');
        }
    }
}

TEST(TexteErreurSysteme, VideQuandLeSystemeNAPasDeTexte)
{
    EXPECT_EQ(TexteErreurSysteme(0x7FFFABCDu), "");
}

TEST(TexteAnsi, AccentsEnPageDeCodeAnsi)
{
    const std::string ansi = TexteAnsi("d\xC3\xA9" "cocher");
    if (GetACP() == 1252)
    {
        EXPECT_EQ(ansi, "d\xE9" "cocher");
    }
    EXPECT_EQ(TexteUtf8(ansi), "d\xC3\xA9" "cocher");
    EXPECT_EQ(TexteAnsi(""), "");
}

TEST(DerniereErreurOu, DefautQuandZero)
{
    SetLastError(0);
    EXPECT_EQ(DerniereErreurOu(10091), 10091u);
    SetLastError(5);
    EXPECT_EQ(DerniereErreurOu(10091), 5u);
}
} // namespace
