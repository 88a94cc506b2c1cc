/*
 * Exercises the share path, computer name, system directory and registry string lookups, partly
 * against scripted API replacements and partly against the real system. The replacements are plain
 * functions that carry no context, so they find the current test's settings and leave their call
 * records through globals. The share and directory fixtures install nothing permanently: TearDown
 * passes null to drop the replacements. Directory tests also clear the remembered result on both
 * sides, since one answer would otherwise serve the following tests. The registry tests write real
 * values under HKEY_CURRENT_USER and read them back.
 */
#include "Aides.h"
#include "common/ComparaisonAscii.h"
#include "common/Textes.h"
#include "env/RecherchesSysteme.h"

#include <windows.h>
#include <lm.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// A stand-in for NetShareGetInfo and NetApiBufferFree that records what it was asked and what was released.
struct TPartageFactice
{
    DWORD Code = NERR_Success;
    // Independent of Code, so a test can combine a failure with a buffer handed back. When false,
    // the caller's pointer is left untouched.
    bool RendTampon = true;
    const wchar_t *Chemin = L"C:\\Partages\\netlogon";
    int Appels = 0;
    std::wstring Nom;
    const wchar_t *Serveur = nullptr;
    DWORD Niveau = 0;
    SHARE_INFO_2 Info{};
    int Liberations = 0;
    LPVOID Libere = nullptr;
};
// Non-null only between SetUp and TearDown; both replacements dereference it unchecked.
TPartageFactice *Factice = nullptr;

DWORD WINAPI LitPartageFactice(LPWSTR serveur, LPWSTR nom, DWORD niveau, LPBYTE *tampon)
{
    ++Factice->Appels;
    // The name is copied, because the caller's buffer may be gone when the test looks at it. The
    // server is kept as a bare pointer, so tests compare its address, not its text.
    Factice->Nom = nom;
    Factice->Serveur = serveur;
    Factice->Niveau = niveau;
    Factice->Info.shi2_path = const_cast<LPWSTR>(Factice->Chemin);
    if (Factice->RendTampon)
        *tampon = reinterpret_cast<LPBYTE>(&Factice->Info);
    return Factice->Code;
}

DWORD WINAPI LibereTamponFactice(LPVOID tampon)
{
    // Only counted, never freed: the buffer handed out is Etat.Info, a member of the fixture.
    ++Factice->Liberations;
    Factice->Libere = tampon;
    return NERR_Success;
}

class CheminPartageFactice : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Set before the replacements are installed and cleared after they are removed, so neither
        // can run with a null Factice.
        Factice = &Etat;
        RemplaceApiPartages(LitPartageFactice, LibereTamponFactice);
    }
    void TearDown() override
    {
        RemplaceApiPartages(nullptr, nullptr);
        Factice = nullptr;
    }
    TPartageFactice Etat;
};

TEST_F(CheminPartageFactice, SuccesCheminConvertiEtTamponLibere)
{
    Etat.Chemin = L"C:\\Partag\u00e9s\\NETLOGON";
    // The expected text starts as UTF-8, where U+00E9 is the bytes C3 A9, then goes through
    // TexteAnsi to match the narrow result.
    EXPECT_EQ(CheminPartage("NETLOGON"), TexteAnsi("C:\\Partag\xC3\xA9s\\NETLOGON"));
    EXPECT_EQ(Etat.Nom, L"NETLOGON");
    EXPECT_EQ(Etat.Serveur, nullptr);
    // Level 2 is the one that matches SHARE_INFO_2, the structure the replacement fills.
    EXPECT_EQ(Etat.Niveau, 2u);
    EXPECT_EQ(Etat.Liberations, 1);
    EXPECT_EQ(Etat.Libere, &Etat.Info);
}

TEST_F(CheminPartageFactice, ServeurTransmis)
{
    static const wchar_t serveur[] = L"\\\\SRV1";
    EXPECT_EQ(CheminPartage("Partage", serveur), "C:\\Partages\\netlogon");
    EXPECT_EQ(Etat.Serveur, serveur);
    EXPECT_EQ(Etat.Nom, L"Partage");
}

TEST_F(CheminPartageFactice, CheminVideOuAbsent)
{
    Etat.Chemin = L"";
    EXPECT_EQ(CheminPartage("NETLOGON"), "");
    Etat.Chemin = nullptr;
    EXPECT_EQ(CheminPartage("NETLOGON"), "");
    // One release per lookup: a successful call owes its buffer back even when the path in it is
    // empty or null.
    EXPECT_EQ(Etat.Liberations, 2);
}

TEST_F(CheminPartageFactice, EchecsDonnentTexteVideEtTamponRenduLibere)
{
    const struct
    {
        DWORD code;
        bool rendTampon;
    } cas[] = {
        {ERROR_MORE_DATA, true}, // a buffer handed back with a failure is released too
        {NERR_NetNameNotFound, false},
        {ERROR_ACCESS_DENIED, false},
    };
    for (const auto &c : cas) {
        Etat.Code = c.code;
        Etat.RendTampon = c.rendTampon;
        // Reset for each case, so the count checked below belongs to that case alone.
        Etat.Liberations = 0;
        EXPECT_EQ(CheminPartage("NETLOGON"), "") << c.code;
        EXPECT_EQ(Etat.Liberations, c.rendTampon ? 1 : 0) << c.code;
    }
}

TEST_F(CheminPartageFactice, NomDePlusDe50CaracteresChercheVide)
{
    // 50 characters is the longest name passed on as is. With 51, the API is still called, but
    // with an empty name rather than one cut to 50, which could match another share.
    const std::string cinquante(50, 'P');
    EXPECT_EQ(CheminPartage(cinquante), "C:\\Partages\\netlogon");
    EXPECT_EQ(Etat.Nom, std::wstring(50, L'P'));
    Etat.Code = NERR_NetNameNotFound;
    Etat.RendTampon = false;
    EXPECT_EQ(CheminPartage(cinquante + "P"), "");
    EXPECT_EQ(Etat.Nom, L"");
}

TEST(CheminPartage, PartageInconnuDuSystemeDonneTexteVide)
{
    // Looked up for real: a share that does not exist (Wine answers 2310 for every share).
    EXPECT_EQ(CheminPartage("VE_PARTAGE_INEXISTANT"), "");
    EXPECT_EQ(CheminPartage(std::string(60, 'N')), "");
}

TEST(NomOrdinateur, NomNetBiosDuSysteme)
{
    char attendu[MAX_COMPUTERNAME_LENGTH + 1]{};
    // Goes in as the buffer size including the terminator, and comes back as the length without
    // it.
    DWORD taille = sizeof attendu;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameNetBIOS, attendu, &taille));
    const std::string nom = NomOrdinateur();
    EXPECT_FALSE(nom.empty());
    EXPECT_LE(nom.size(), static_cast<size_t>(MAX_COMPUTERNAME_LENGTH));
    EXPECT_TRUE(EgalSansCasseAscii(nom, attendu)) << nom << " / " << attendu;
}

// GetSystemDirectoryA stand-ins: each answers what the current test asks for.
std::atomic<int> AppelsDossier{0};
// Atomic like the counter, since several threads call the replacement at once in the last
// directory test.
std::atomic<UINT> RetourDossier{0};
const char *TexteDossier = "";
UINT WINAPI DossierFactice(LPSTR tampon, UINT taille)
{
    ++AppelsDossier;
    const UINT n = RetourDossier.load();
    // Follows the real function's contract: 0 is a failure, and a value not below the buffer size
    // is the size needed, with no text copied.
    if (n > 0 && n < taille)
        lstrcpynA(tampon, TexteDossier, static_cast<int>(taille));
    return n;
}
UINT WINAPI DossierLent(LPSTR tampon, UINT taille)
{
    // Holds the first call open long enough for the other threads to arrive before a result is
    // remembered.
    Sleep(50);
    return DossierFactice(tampon, taille);
}

class DossierSystemeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Without this, a directory remembered earlier would be returned and the replacement never
        // called.
        OublieDossierSysteme();
        AppelsDossier = 0;
    }
    void TearDown() override
    {
        RemplaceGetSystemDirectory(nullptr);
        OublieDossierSysteme();
    }
    // Keeps the pointer, so the text must outlive the lookups. The returned length is given
    // separately, which lets a test announce a failure or an oversized result.
    void Repond(const char *texte, UINT retour)
    {
        TexteDossier = texte;
        RetourDossier = retour;
    }
};

TEST_F(DossierSystemeTest, DossierDuSystemeSansAntislashFinal)
{
    char attendu[MAX_PATH]{};
    ASSERT_GT(GetSystemDirectoryA(attendu, MAX_PATH), 0u);
    const std::string dossier = DossierSysteme();
    ASSERT_FALSE(dossier.empty());
    EXPECT_NE(dossier.back(), '\\');
    EXPECT_TRUE(EgalSansCasseAscii(AjouteAntislash(dossier), AjouteAntislash(attendu)));
}

TEST_F(DossierSystemeTest, EchecDonneLeDossierParDefautEtRedemandeEnsuite)
{
    RemplaceGetSystemDirectory(DossierFactice);
    // Neither fallback is remembered: the returns 0, 280 and 7 cost one call each, hence the count
    // of 3. The last one is kept, minus its final backslash.
    Repond("", 0);
    EXPECT_EQ(DossierSysteme(), "C:\\Windows\\System32");
    Repond("", MAX_PATH + 20); // too long for the buffer
    EXPECT_EQ(DossierSysteme(), "C:\\Windows\\System32");
    Repond("D:\\Sys\\", 7);
    EXPECT_EQ(DossierSysteme(), "D:\\Sys");
    EXPECT_EQ(AppelsDossier.load(), 3);
    // Found once, never asked again.
    Repond("E:\\Autre", 8);
    EXPECT_EQ(DossierSysteme(), "D:\\Sys");
    EXPECT_EQ(AppelsDossier.load(), 3);
}

TEST_F(DossierSystemeTest, LongueurJusteDansLeTampon)
{
    RemplaceGetSystemDirectory(DossierFactice);
    // 3 + 256 = 259 characters, which with the terminator fills a MAX_PATH buffer of 260 exactly.
    const std::string long259 = "C:\\" + std::string(256, 'd');
    Repond(long259.c_str(), 259);
    EXPECT_EQ(DossierSysteme(), long259);
}

TEST_F(DossierSystemeTest, PremierRemplissageSurPlusieursThreads)
{
    RemplaceGetSystemDirectory(DossierLent);
    const std::string attendu = "C:\\" + std::string(200, 's');
    Repond(attendu.c_str(), static_cast<UINT>(attendu.size()));
    // Sized before any thread starts, so the references stay valid and each thread writes its own
    // element.
    std::vector<std::string> resultats(8);
    std::vector<std::thread> threads;
    for (std::string &r : resultats)
        threads.emplace_back([&r] { r = DossierSysteme(); });
    for (std::thread &t : threads)
        t.join();
    for (const std::string &r : resultats)
        EXPECT_EQ(r, attendu);
    EXPECT_EQ(AppelsDossier.load(), 1);
}

// Registry values under a key of this test's own, removed at the end.
class LitChaineRegistreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SousCle.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, Cle.put(),
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // Closed before the deletion, as a deleted key lingers until its last handle is closed.
        Cle.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, SousCle.c_str());
    }
    void Pose(const char *nom, DWORD type, const std::string &octets)
    {
        // Stores exactly the bytes given: a terminator is written only if the string contains one.
        ASSERT_EQ(RegSetValueExA(Cle.get(), nom, 0, type, reinterpret_cast<const BYTE *>(octets.data()),
                                 static_cast<DWORD>(octets.size())),
                  ERROR_SUCCESS);
    }
    // The process id keeps simultaneous runs out of each other's key.
    const std::string SousCle = "Software\\VE_TestsEnv_" + std::to_string(GetCurrentProcessId());
    TCleRegistre Cle;
};

TEST_F(LitChaineRegistreTest, ValeursLues)
{
    using namespace std::string_literals;
    // These lengths surround 1024 bytes: 1023 plus the terminator makes 1024 exactly, while 1000 +
    // 1 + 23 plus the terminator makes 1025.
    const std::string longue1023(1023, 'a');
    const std::string longue1024 = std::string(1000, 'b') + "\xE9" + std::string(23, 'c');
    const std::string longue5000(5000, 'd');
    // The s suffix keeps embedded nuls, so "abc\0def" is stored as 7 bytes and read back as "abc",
    // up to the first nul. The accented literals are split after \xE9 because the following e
    // would be taken as another hex digit.
    const struct
    {
        const char *nom;
        DWORD type;
        std::string octets;
        std::string attendu;
    } cas[] = {
        {"Personal", REG_SZ, "C:\\users\\moi\\Documents\0"s, "C:\\users\\moi\\Documents"},
        {"Vide", REG_SZ, "\0"s, ""},
        {"VideSansNul", REG_SZ, "", ""},
        {"Accent", REG_SZ,
         "Donn\xE9"
         "es\0"s,
         "Donn\xE9"
         "es"},
        {"NonDeveloppe", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s, "%SystemRoot%\\x"},
        {"Juste1023", REG_SZ, longue1023 + '\0', longue1023},
        {"Longue1024", REG_SZ, longue1024 + '\0', longue1024},
        {"Longue5000", REG_SZ, longue5000 + '\0', longue5000},
        {"Binaire", REG_BINARY, "abc\0def"s, "abc"},
        {"BinaireLong", REG_BINARY, std::string(3000, 'e'), std::string(3000, 'e')},
    };
    for (const auto &c : cas)
        Pose(c.nom, c.type, c.octets);
    for (const auto &c : cas) {
        // Filled beforehand, so the cases expecting an empty text prove that the output was
        // overwritten.
        std::string texte = "reste";
        EXPECT_TRUE(LitChaineRegistre(HKEY_CURRENT_USER, SousCle, c.nom, texte)) << c.nom;
        EXPECT_EQ(texte, c.attendu) << c.nom;
    }
}

TEST_F(LitChaineRegistreTest, CleOuValeurAbsenteDonneFauxEtTexteVide)
{
    std::string texte = "reste";
    EXPECT_FALSE(LitChaineRegistre(HKEY_CURRENT_USER, SousCle, "Absente", texte));
    EXPECT_EQ(texte, "");
    texte = "reste";
    // Here the key itself is missing, whereas above only the value was; both must return false and
    // clear the text.
    EXPECT_FALSE(LitChaineRegistre(HKEY_CURRENT_USER, SousCle + "\\Absente", "Personal", texte));
    EXPECT_EQ(texte, "");
}

// The key start-up reads the Personal folder from. Its "Personal" value belongs to the console tests, which point
// it elsewhere while they run: the Desktop folder beside it is read instead.
TEST(LitChaineRegistre, DossierDeLUtilisateur)
{
    std::string texte;
    EXPECT_TRUE(LitChaineRegistre(
        HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop", texte));
    EXPECT_FALSE(texte.empty());
}
} // namespace
