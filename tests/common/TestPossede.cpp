#include "common/Possede.h"

#include <gtest/gtest.h>

namespace
{
bool HandleOuvert(HANDLE h)
{
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

TEST(Possede, FermeAuDestructeurEtAuReset)
{
    HANDLE brut = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(brut, nullptr);
    {
        THandle h(brut);
        EXPECT_TRUE(h.valide());
        EXPECT_TRUE(HandleOuvert(brut));
    }
    EXPECT_FALSE(HandleOuvert(brut));

    THandle h(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE second = h.get();
    h.reset();
    EXPECT_FALSE(h.valide());
    EXPECT_FALSE(HandleOuvert(second));
}

TEST(Possede, DeplacementTransfereLaPropriete)
{
    THandle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE brut = a.get();
    THandle b(std::move(a));
    EXPECT_FALSE(a.valide());
    EXPECT_EQ(b.get(), brut);
    THandle c;
    c = std::move(b);
    EXPECT_TRUE(HandleOuvert(brut));
    EXPECT_EQ(c.release(), brut);
    EXPECT_TRUE(HandleOuvert(brut));
    CloseHandle(brut);
}

TEST(Possede, ValeurInvalideSelonLeGenre)
{
    THandleFichier f(CreateFileA("Z:\\inexistant\\x.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(f.valide());
    EXPECT_EQ(f.get(), INVALID_HANDLE_VALUE);
    THandle p;
    EXPECT_EQ(p.get(), nullptr);
    TSocket s;
    EXPECT_EQ(s.get(), INVALID_SOCKET);
}
} // namespace
