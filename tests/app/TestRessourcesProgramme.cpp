// What the program's file carries for Windows: its manifest asks for the administrator's full token where the
// user has one (the local restart needs it on a server with UAC), common controls 6 and dpi awareness.
#include "tests/recovery/Outils.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;

namespace {
class TModule
{
  public:
    explicit TModule(HMODULE m) noexcept : M(m) {}
    ~TModule()
    {
        if (M)
            ::FreeLibrary(M);
    }
    TModule(const TModule &) = delete;
    TModule &operator=(const TModule &) = delete;
    HMODULE M;
};

std::string Ressource(HMODULE module, LPCSTR type, LPCSTR nom)
{
    const HRSRC r = ::FindResourceA(module, nom, type);
    if (!r)
        return {};
    const HGLOBAL g = ::LoadResource(module, r);
    const void *donnees = g ? ::LockResource(g) : nullptr;
    return donnees ? std::string(static_cast<const char *>(donnees), ::SizeofResource(module, r)) : std::string();
}

TEST(RessourcesProgramme, ManifesteDuProgramme)
{
    const std::string exe = DossierBinaires() + "\\VavovirudEzedivu.exe";
    const TModule module(::LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(module.M, nullptr);
    const std::string manifeste = Ressource(module.M, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
    ASSERT_FALSE(manifeste.empty());
    EXPECT_THAT(manifeste, HasSubstr("level=\"highestAvailable\""));
    EXPECT_THAT(manifeste, HasSubstr("uiAccess=\"false\""));
    EXPECT_THAT(manifeste, HasSubstr("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    EXPECT_THAT(manifeste, HasSubstr(">true</dpiAware>"));
}
} // namespace
