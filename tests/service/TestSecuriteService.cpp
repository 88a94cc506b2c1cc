// The executable's check and the service folder's owner and access list, through the security seam where Wine
// keeps nothing, and with the real calls where Wine answers.
#include "common/Possede.h"
#include "service/CheminReseau.h"
#include "service/DossierService.h"
#include "service/VerificationExecutable.h"
#include "tests/service/Essais.h"

#include <sddl.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {
using TGenre = TRefusExecutable::TGenre;
using TFaute = TJugementAcces::TFaute;
// Owned by the administrators, inheritance cut, full control for SYSTEM and the administrators,
// read and execute for users. Cases that expect a refusal over rights change one of the two
// descriptors and keep this one for the other.
constexpr char Sur[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
// An ordinary account's SID, used where the service runs under an account of its own.
constexpr char Compte[] = "S-1-5-21-1-2-3-1105";

// Stands in for the system's drive type query: Z: is a network drive in either case and every
// other root a local disk, so the tests don't depend on the machine's drives.
UINT WINAPI ZReseau(LPCSTR racine)
{
    return (racine[0] == 'Z' || racine[0] == 'z') ? DRIVE_REMOTE : DRIVE_FIXED;
}

// Runs the check on made-up descriptors, one row per situation. A network path is refused even
// with sound descriptors, and the first row shows that the same descriptors pass on a local disk.
TEST(VerificationExecutable, TableDesCas)
{
    // This replacement is global to the process: it is undone after the loop, or later tests would
    // still see Z: as a network drive.
    RemplaceGenreLecteur(&ZReseau);
    const struct
    {
        const char *Nom;
        const char *Executable;
        // Descriptors in SDDL, for the executable's folder and for the executable. Against the
        // 0x1200a9 of the accepted list, 0x1200ab adds bit 0x2 (adding files) and 0x1200e9 adds
        // bit 0x40 (deleting children): one such bit is enough for a refusal.
        std::string Dossier, Fichier;
        // The service's own account may write its executable. The same descriptor is accepted with
        // this SID and refused with an empty one.
        const char *SidCompte;
        DWORD ErreurLecture; // on the folder
        // 0 when accepted, otherwise 5, ERROR_ACCESS_DENIED; the kind of refusal tells the cases
        // apart.
        uint32_t Code;
        TGenre Genre;
        const char *Objet;
        // Set only when an owner or an access entry is to blame; it stays Aucune for a network
        // path or an unreadable descriptor.
        TFaute Faute;
    } cas[] = {
        {"sûr", "C:\\Outils\\V.exe", Sur, Sur, "", 0, 0, TGenre::Aucun, "", TFaute::Aucune},
        {"à la racine d'un disque", "C:\\V.exe", Sur, Sur, "", 0, 0, TGenre::Aucun, "", TFaute::Aucune},
        {"partage", "\\\\serveur\\outils\\V.exe", Sur, Sur, "", 0, 5, TGenre::Reseau, "\\\\serveur\\outils\\V.exe",
         TFaute::Aucune},
        {"partage par \\\\?\\UNC", "\\\\?\\UNC\\serveur\\outils\\V.exe", Sur, Sur, "", 0, 5, TGenre::Reseau,
         "\\\\?\\UNC\\serveur\\outils\\V.exe", TFaute::Aucune},
        {"lecteur réseau", "Z:\\Outils\\V.exe", Sur, Sur, "", 0, 5, TGenre::Reseau, "Z:\\Outils\\V.exe",
         TFaute::Aucune},
        {"lecteur réseau par \\\\?\\", "\\\\?\\z:\\Outils\\V.exe", Sur, Sur, "", 0, 5, TGenre::Reseau,
         "\\\\?\\z:\\Outils\\V.exe", TFaute::Aucune},
        {"dossier : Utilisateurs ajoutent des fichiers", "C:\\Outils\\V.exe",
         "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200ab;;;BU)", Sur, "", 0, 5, TGenre::Modifiable, "C:\\Outils",
         TFaute::EcritureAccordee},
        {"dossier : tout le monde supprime ses fichiers", "C:\\Outils\\V.exe", "O:BAD:P(A;;FA;;;SY)(A;;0x1200e9;;;WD)",
         Sur, "", 0, 5, TGenre::Modifiable, "C:\\Outils", TFaute::EcritureAccordee},
        {"dossier : entrée pour les enfants seulement", "C:\\Outils\\V.exe", "O:BAD:P(A;;FA;;;SY)(A;OICIIO;FA;;;BU)",
         Sur, "", 0, 0, TGenre::Aucun, "", TFaute::Aucune},
        {"fichier : écriture générique", "C:\\Outils\\V.exe", Sur, "O:BAD:P(A;;FA;;;SY)(A;;GW;;;AU)", "", 0, 5,
         TGenre::Modifiable, "C:\\Outils\\V.exe", TFaute::EcritureAccordee},
        {"fichier : propriétaire utilisateur", "C:\\Outils\\V.exe", Sur, "O:AUD:P(A;;FA;;;SY)", "", 0, 5,
         TGenre::Modifiable, "C:\\Outils\\V.exe", TFaute::ProprietaireNonAutorise},
        {"fichier : propriétaire TrustedInstaller", "C:\\Outils\\V.exe", Sur,
         "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:P(A;;FA;;;SY)", "", 0, 0, TGenre::Aucun, "",
         TFaute::Aucune},
        {"fichier : le compte du service l'écrit", "C:\\Outils\\V.exe", Sur,
         std::string("O:BAD:P(A;;FA;;;SY)(A;;FA;;;") + Compte + ")", Compte, 0, 0, TGenre::Aucun, "", TFaute::Aucune},
        {"fichier : un autre l'écrit", "C:\\Outils\\V.exe", Sur,
         std::string("O:BAD:P(A;;FA;;;SY)(A;;FA;;;") + Compte + ")", "", 0, 5, TGenre::Modifiable, "C:\\Outils\\V.exe",
         TFaute::EcritureAccordee},
        {"sécurité illisible", "C:\\Outils\\V.exe", Sur, Sur, "", ERROR_ACCESS_DENIED, 5, TGenre::Illisible,
         "C:\\Outils", TFaute::Aucune},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Nom);
        TSecuriteEssai securite;
        const std::string exe = c.Executable;
        std::string dossier = exe.substr(0, exe.find_last_of('\\'));
        // A root needs its backslash back: `C:\V.exe` is cut to `C:`, which Windows takes as the
        // current folder of that drive, and must become `C:\`.
        if (dossier.size() == 2)
            dossier += '\\';
        securite.Lues[dossier] = c.Dossier;
        securite.Lues[exe] = c.Fichier;
        if (c.ErreurLecture != 0)
            securite.Erreurs[dossier] = c.ErreurLecture;
        TRefusExecutable refus;
        EXPECT_EQ(VerifieExecutable(exe, c.SidCompte, FonctionsSecuriteEssai(securite), refus), c.Code);
        EXPECT_EQ(refus.Genre, c.Genre);
        EXPECT_EQ(refus.Objet, c.Objet);
        EXPECT_EQ(refus.Jugement.Faute, c.Faute);
    }
    RemplaceGenreLecteur(nullptr);
}

// The real calls: a folder whose access list grants everyone write (SetFileSecurity, which Wine turns into the
// Unix mode) is read with that entry and refused. Wine also gives the user's own SID full control of it, which
// comes first in its list, so the writer named may be either.
TEST(VerificationExecutable, DossierOuvertATousAvecLesVraisAppels)
{
    TDossierEssai dossier("ouvert");
    const std::string exe = dossier.Fichier("VavovirudEzedivu.exe");
    EcritFichier(exe, "MZ");
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)",
                                                                     SDDL_REVISION_1, &sd, nullptr));
    const TMemoireLocale libere(sd);
    ASSERT_TRUE(SetFileSecurityA(dossier.Chemin().c_str(), DACL_SECURITY_INFORMATION, sd)) << GetLastError();
    // Filled by the check with the kind of refusal, the object concerned and the judgement of its
    // access list.
    TRefusExecutable refus;
    EXPECT_EQ(VerifieExecutable(exe, "", FonctionsSecuriteSysteme(), refus),
              static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(refus.Genre, TGenre::Modifiable);
    EXPECT_EQ(refus.Objet, dossier.Chemin());
    EXPECT_EQ(refus.Jugement.Faute, TFaute::EcritureAccordee);
    // Read again on its own, to show that the entry for everyone really came back from the system
    // and that the refusal doesn't rest only on the entry Wine adds.
    TSecuriteObjet lue;
    ASSERT_EQ(LitSecuriteObjet(dossier.Chemin(), FonctionsSecuriteSysteme(), lue), 0u);
    EXPECT_FALSE(lue.DaclNulle);
    // S-1-1-0 is everyone. The entry must be an allowing one and share at least one bit with the
    // writing rights; its exact mask is left open because Wine rebuilds it from the Unix mode.
    const bool toutLeMonde = std::any_of(lue.Entrees.begin(), lue.Entrees.end(), [](const TEntreeAcces &e) {
        return e.Genre == TEntreeAcces::TGenre::Autorise && e.Sid == "S-1-1-0" &&
               (e.Masque & MasqueEcriture(true)) != 0;
    });
    EXPECT_TRUE(toutLeMonde);
    EXPECT_TRUE(JugeAcces(lue, true, EcrivainsAutorises("")).Faute == TFaute::EcritureAccordee);
}

// An empty SID and S-1-5-18, which is SYSTEM itself, give the same two entries. Any other account
// gets a third one of its own, with full control.
TEST(DossierService, CreeAvecSonProprietaireEtSaListe)
{
    TDossierEssai racine("cree");
    const std::string dossier = racine.Fichier("VavovirudEzedivu");
    const struct
    {
        const char *SidCompte;
        std::string Attendu;
    } cas[] = {
        {"", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
        {"S-1-5-18", "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
        {Compte, std::string("O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;") + Compte + ")"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.SidCompte);
        // Each turn must find no folder, or it would be reported as taken over instead of created.
        // The first call has nothing to remove and its failure doesn't matter.
        RemoveDirectoryA(dossier.c_str());
        TSecuriteEssai securite;
        TBilanDossier bilan;
        ASSERT_EQ(PrepareDossierService(dossier, c.SidCompte, FonctionsSecuriteEssai(securite), bilan), 0u);
        EXPECT_TRUE(bilan.Cree);
        EXPECT_EQ(bilan.ObjetsRepris, 0u);
        // A new folder is empty, so its own descriptor is the only one written.
        ASSERT_EQ(securite.Ecrites.size(), 1u);
        EXPECT_EQ(securite.Ecrites[0].first, dossier);
        // Both sides go through the same normalisation, so that they are compared in one form.
        EXPECT_EQ(SddlFichierNormalise(securite.Ecrites[0].second), SddlFichierNormalise(c.Attendu));
        EXPECT_NE(GetFileAttributesA(dossier.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
}

// Taking over an existing folder replaces the owner and list of everything under it, at any depth
// shown here, and reports who could write before.
TEST(DossierService, RepritAvecCeQuIlContient)
{
    TDossierEssai racine("repris");
    const std::string dossier = racine.Fichier("VavovirudEzedivu");
    ASSERT_TRUE(CreateDirectoryA(dossier.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dossier + "\\ancien").c_str(), nullptr));
    EcritFichier(dossier + "\\VavovirudEzedivu.dat", "SRV01\r\n");
    EcritFichier(dossier + "\\ancien\\VavovirudEzedivu.log", "x");
    TSecuriteEssai securite;
    // As an ordinary user would have left it in %ProgramData%.
    securite.Lues[dossier] = "O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-1001)";
    TBilanDossier bilan;
    ASSERT_EQ(PrepareDossierService(dossier, Compte, FonctionsSecuriteEssai(securite), bilan), 0u);
    EXPECT_FALSE(bilan.Cree);
    EXPECT_TRUE(bilan.EtaitModifiable);
    // The judgement dates from before the change and names the user whose entry gave the right to
    // write.
    EXPECT_EQ(bilan.JugementAvant.Sid, "S-1-5-21-1-2-3-1001");
    // The subfolder and the two files; the folder itself is not counted, though it makes a fourth
    // write.
    EXPECT_EQ(bilan.ObjetsRepris, 3u);
    // Files get plain entries, while folders carry OICI so that whatever is created in them later
    // inherits the same rights.
    const std::string entrees = std::string("(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;") + Compte + ")";
    const std::string entreesHeritees = std::string("(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;") + Compte + ")";
    // Sorted by path, which frees the comparison from the order in which the content is walked.
    // Comparing whole maps also catches a write to any path not listed.
    std::map<std::string, std::string> ecrites;
    for (const auto &[chemin, sddl] : securite.Ecrites)
        ecrites[chemin] = SddlFichierNormalise(sddl);
    EXPECT_EQ(ecrites, (std::map<std::string, std::string>{
                           {dossier, SddlFichierNormalise("O:BAD:P" + entreesHeritees)},
                           {dossier + "\\ancien", SddlFichierNormalise("O:BAD:P" + entreesHeritees)},
                           {dossier + "\\VavovirudEzedivu.dat", SddlFichierNormalise("O:BAD:P" + entrees)},
                           {dossier + "\\ancien\\VavovirudEzedivu.log", SddlFichierNormalise("O:BAD:P" + entrees)},
                       }));
    // The folder is changed before what it holds: nothing new can come in meanwhile.
    EXPECT_EQ(securite.Ecrites.front().first, dossier);
}

// A hard link is a second name for one file, and the descriptor belongs to the file: changing it
// through the service folder would also change the file outside. The takeover must stop and name
// the link.
TEST(DossierService, FichierAPlusieursNomsRefuse)
{
    TDossierEssai racine("liens");
    const std::string dossier = racine.Fichier("VavovirudEzedivu");
    ASSERT_TRUE(CreateDirectoryA(dossier.c_str(), nullptr));
    const std::string ailleurs = racine.Fichier("fichier-systeme.txt");
    EcritFichier(ailleurs, "x");
    ASSERT_TRUE(CreateHardLinkA((dossier + "\\VavovirudEzedivu.log").c_str(), ailleurs.c_str(), nullptr))
        << GetLastError();
    TSecuriteEssai securite;
    TBilanDossier bilan;
    EXPECT_EQ(PrepareDossierService(dossier, "", FonctionsSecuriteEssai(securite), bilan), 4395u);
    EXPECT_TRUE(bilan.Lien);
    EXPECT_EQ(bilan.Objet, dossier + "\\VavovirudEzedivu.log");
    // Writes to other objects, such as the folder itself, are allowed before the refusal; only the
    // linked file must stay untouched.
    for (const auto &ecrite : securite.Ecrites)
        EXPECT_NE(ecrite.first, dossier + "\\VavovirudEzedivu.log");
}

// The real calls, as far as Wine goes: the folder is made and taken over without an error.
TEST(DossierService, AvecLesVraisAppels)
{
    TDossierEssai racine("vrais");
    const std::string dossier = racine.Fichier("VavovirudEzedivu");
    TBilanDossier bilan;
    ASSERT_EQ(PrepareDossierService(dossier, "", FonctionsSecuriteSysteme(), bilan), 0u) << bilan.Objet;
    EXPECT_TRUE(bilan.Cree);
    EcritFichier(dossier + "\\VavovirudEzedivu.csv", "x");
    // The same report is passed again: the second call must overwrite what the first left in it,
    // Cree included, and count the one file added in between.
    ASSERT_EQ(PrepareDossierService(dossier, "", FonctionsSecuriteSysteme(), bilan), 0u) << bilan.Objet;
    EXPECT_FALSE(bilan.Cree);
    EXPECT_EQ(bilan.ObjetsRepris, 1u);
}

// Slashes count in both directions, and the prefix `\\?\` is looked through: followed by `UNC` it
// is a share, followed by a drive letter the drive decides.
TEST(CheminReseau, CheminsDesAutresOrdinateurs)
{
    RemplaceGenreLecteur(&ZReseau);
    const struct
    {
        const char *Chemin;
        // Lecteur is the narrower answer: true for a network drive letter, false for a UNC path,
        // though Reseau is true for both. `\\.\pipe\x` counts as network too, while a relative
        // path doesn't.
        bool Reseau, Lecteur;
    } cas[] = {
        {"C:\\Outils\\V.exe", false, false},     {"c:/Outils/V.exe", false, false},
        {"Z:\\Outils\\V.exe", true, true},       {"z:V.exe", true, true},
        {"\\\\serveur\\p\\V.exe", true, false},  {"//serveur/p/V.exe", true, false},
        {"\\\\?\\UNC\\serveur\\p", true, false}, {"\\\\?\\C:\\Outils", false, false},
        {"\\\\?\\Z:\\Outils", true, true},       {"\\\\.\\pipe\\x", true, false},
        {"Outils\\V.exe", false, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Chemin);
        EXPECT_EQ(CheminReseau(c.Chemin), c.Reseau);
        EXPECT_EQ(LecteurReseau(c.Chemin), c.Lecteur);
    }
    // Gives the real drive query back to the tests that follow.
    RemplaceGenreLecteur(nullptr);
}
} // namespace
