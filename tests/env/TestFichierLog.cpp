#include "Aides.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "env/FichierLog.h"
#include "tests/Ecart.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {
TDateHeure DateFixe()
{
    return ComposeDateHeure({2024, 3, 5, 14, 7, 9, 0});
}
// DateFixe as the French regional settings write it.
constexpr const char *TexteDateFixe = "05/03/2024 14:07:09";

// This program's name as the log writer puts it after the date: a blank and the executable's file name.
std::string NomDeCeProgramme()
{
    char chemin[MAX_PATH]{};
    const DWORD n = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    const std::string texte(chemin, n);
    std::string nom(1, ' ');
    return nom + texte.substr(texte.find_last_of('\\') + 1);
}

// Whole lines of 100 bytes (98 bytes of text and CR LF), at least n bytes.
std::string Remplissage(uint64_t n)
{
    std::string texte;
    for (uint64_t i = 0; texte.size() < n; ++i) {
        char ligne[101];
        std::snprintf(ligne, sizeof ligne, "%-98.98s\r\n", ("ligne de remplissage " + std::to_string(i)).c_str());
        texte += ligne;
    }
    return texte;
}

// The log writer's state is process-wide: each test starts from a fresh run's state and leaves it so. The line
// counter keeps the value this run of the tests started with: the writer's own.
class FichierLogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CompteurDebut = CompteurEcritures;
        FichierLog = Chemin;
        NomProgramme.clear();
        RemplaceSourceDateHeure(DateFixe);
    }
    void TearDown() override
    {
        FichierLog.clear();
        NomProgramme.clear();
        CompteurEcritures = CompteurDebut;
        RemplaceSourceDateHeure(nullptr);
    }
    static std::string Ligne(const std::string &texte, const std::string &nom = "")
    {
        return TexteDateFixe + nom + " " + texte + "\r\n";
    }

    TDossierTemporaire Dossier;
    const std::string Chemin = Dossier.Fichier("VavovirudEzedivu.log");
    uint32_t CompteurDebut = 0;
};

TEST_F(FichierLogTest, CheminVideRienNEstEcritNiCree)
{
    FichierLog.clear();
    EcritLog("rien");
    EXPECT_FALSE(Existe(Chemin));
    WIN32_FIND_DATAA trouve{};
    HANDLE recherche = FindFirstFileA(Dossier.Fichier("*.*").c_str(), &trouve);
    int fichiers = 0;
    if (recherche != INVALID_HANDLE_VALUE) {
        do
            fichiers += (trouve.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
        while (FindNextFileA(recherche, &trouve));
        FindClose(recherche);
    }
    EXPECT_EQ(fichiers, 0);
    EXPECT_EQ(CompteurEcritures, 50u);
    EXPECT_EQ(NomProgramme, "");
}

TEST_F(FichierLogTest, FichierCreeParCeLancementPorteLeNomDuProgramme)
{
    const std::string debut = TexteAnsi("D\xC3\xA9"
                                        "but de la surveillance");
    EcritLog(debut);
    EcritLog("suite");
    const std::string nom = NomDeCeProgramme();
    EXPECT_EQ(NomProgramme, nom);
    EXPECT_EQ(LitFichier(Chemin), Ligne(debut, nom) + Ligne("suite", nom));
    if (GetACP() == 1252) {
        EXPECT_NE(LitFichier(Chemin).find("D\xE9"
                                          "but"),
                  std::string::npos);
    }
}

TEST_F(FichierLogTest, NomDuProgrammeSeulementQuandCeLancementACreeLeFichier)
{
    EcritFichier(Chemin, "ancienne ligne\r\n");
    EcritLog("a");
    EcritLog("b");
    EXPECT_EQ(NomProgramme, "");
    EXPECT_EQ(LitFichier(Chemin), "ancienne ligne\r\n05/03/2024 14:07:09 a\r\n05/03/2024 14:07:09 b\r\n");
    // Removed behind its back: this run creates it, and from then on every line carries the name.
    ASSERT_TRUE(DeleteFileA(Chemin.c_str()));
    EcritLog("c");
    EcritLog("d");
    const std::string nom = NomDeCeProgramme();
    EXPECT_EQ(LitFichier(Chemin), Ligne("c", nom) + Ligne("d", nom));
}

TEST_F(FichierLogTest, TexteVideDonneUneLigneVideQuiCompte)
{
    EcritFichier(Chemin, "");
    EcritLog("");
    EXPECT_EQ(CompteurEcritures, 0u); // the first line of the run checked the size
    EcritLog("a");
    EcritLog("");
    EXPECT_EQ(LitFichier(Chemin), "\r\n" + Ligne("a") + "\r\n");
    EXPECT_EQ(CompteurEcritures, 2u);
}

TEST_F(FichierLogTest, LignesNonEcritesNeComptentPas)
{
    FichierLog = Dossier.Fichier("absent\\VavovirudEzedivu.log");
    EcritLog("a");
    EcritLog("b");
    EXPECT_EQ(CompteurEcritures, 50u);
    EXPECT_FALSE(Existe(Dossier.Fichier("absent")));
}

TEST_F(FichierLogTest, TailleVerifieeAux1er52eEt103eLignes)
{
    EcritFichier(Chemin, "");
    for (int numero = 1; numero <= 103; ++numero) {
        // Always above the limit, so that any size check would show as a cut.
        const uint64_t avant = TailleFichier(Chemin);
        if (avant < 600000)
            AjouteAuFichier(Chemin, Remplissage(600000 - avant));
        const uint64_t gonfle = TailleFichier(Chemin);
        const std::string texte = "ligne " + std::to_string(numero);
        EcritLog(texte);
        const uint64_t apres = TailleFichier(Chemin);
        if (numero == 1 || numero == 52 || numero == 103)
            EXPECT_LT(apres, gonfle) << numero;
        else
            EXPECT_EQ(apres, gonfle + Ligne(texte).size()) << numero;
    }
    EXPECT_EQ(CompteurEcritures, 0u);
    const std::string contenu = LitFichier(Chemin);
    EXPECT_EQ(contenu.substr(contenu.size() - Ligne("ligne 103").size()), Ligne("ligne 103"));
}

TEST_F(FichierLogTest, CoupeQuandLaLigneAmeneA512000Octets)
{
    const std::string ligne = Ligne("derniere");
    for (const uint64_t total : {511999u, 512000u}) {
        const std::string avant = Remplissage(total).substr(0, total - ligne.size() - 2) + "\r\n";
        EcritFichier(Chemin, avant);
        // Each time the first line of a run.
        CompteurEcritures = CompteurDebut;
        EcritLog("derniere");
        const std::string entier = avant + ligne;
        ASSERT_EQ(entier.size(), total);
        const std::string contenu = LitFichier(Chemin);
        if (total < 512000)
            EXPECT_EQ(contenu, entier);
        else
            EXPECT_EQ(contenu, entier.substr(entier.find("\r\n", entier.size() / 4) + 2));
    }
}

class ReduitLogTest : public FichierLogTest
{
};

TEST_F(ReduitLogTest, CoupeAuPremierCrLfApresLeQuart)
{
    const std::string lignes = Remplissage(512000); // 5120 lines of 100 bytes
    std::string sansCrLfApresLeQuart = lignes.substr(0, 1000) + std::string(511000, 'z');
    for (size_t i = 200000; i < 511000; i += 1000) {
        sansCrLfApresLeQuart[i] = '\n';
        sansCrLfApresLeQuart[i + 1] = '\r';
        sansCrLfApresLeQuart[i + 500] = '\r';
    }
    std::string seulCrLfFinal = lignes.substr(0, 1000) + std::string(510998, 'z') + "\r\n";
    const struct
    {
        const char *quoi;
        std::string contenu;
        std::string attendu;
    } cas[] = {
        {"511999 octets: laisse", lignes.substr(0, 511999), lignes.substr(0, 511999)},
        {"512000 octets: coupe au debut d'une ligne", lignes, lignes.substr(128100)},
        {"pas de CR LF depuis le quart: laisse", sansCrLfApresLeQuart, sansCrLfApresLeQuart},
        {"seul le CR LF final: vide", seulCrLfFinal, ""},
    };
    for (const auto &c : cas) {
        EcritFichier(Chemin, c.contenu);
        ReduitLog();
        EXPECT_TRUE(LitFichier(Chemin) == c.attendu) << c.quoi << ": " << TailleFichier(Chemin);
    }
}

TEST_F(ReduitLogTest, RienSansCheminNiFichier)
{
    FichierLog.clear();
    ReduitLog();
    FichierLog = Chemin;
    ReduitLog();
    EXPECT_FALSE(Existe(Chemin));
}

TEST_F(ReduitLogTest, FichierOccupeLaisseTelQuel)
{
    const std::string lignes = Remplissage(600000);
    EcritFichier(Chemin, lignes);
    THandleFichier ecrivain(CreateFileA(Chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(ecrivain);
    ReduitLog();
    ecrivain.reset();
    EXPECT_TRUE(LitFichier(Chemin) == lignes);
}

TEST_F(ReduitLogTest, FichierDePlusDe2GoVide)
{
    {
        // Sparse where the file system allows it, so this costs no disk.
        THandleFichier f(
            CreateFileA(Chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(f);
        DWORD octets = 0;
        DeviceIoControl(f.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &octets, nullptr);
        LARGE_INTEGER taille{};
        taille.QuadPart = 0x80000000LL;
        ASSERT_TRUE(SetFilePointerEx(f.get(), taille, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(f.get()));
    }
    ASSERT_EQ(TailleFichier(Chemin), 0x80000000ull);
    ReduitLog();
    EXPECT_EQ(TailleFichier(Chemin), 0u);
}

TEST_F(FichierLogTest, AutreProcessusQuiTientLeFichier)
{
    EcritFichier(Chemin, "");
    {
        // Lets go after 700 ms: the line waits for it, then goes in, well before the 5000 ms are up.
        TEvenement tient("tient_log_court");
        TInfoProcessus aide;
        ASSERT_TRUE(LanceAide("TientFichier.exe", "\"" + Chemin + "\" 700 " + tient.Nom(), aide));
        ASSERT_EQ(WaitForSingleObject(tient.get(), 10000), WAIT_OBJECT_0);
        EcritLog("attendue");
        EXPECT_EQ(LitFichier(Chemin), Ligne("attendue"));
        EXPECT_EQ(CompteurEcritures, 0u);
        EXPECT_EQ(AttendFin(aide, 10000), 0u);
    }
    {
        // Holds it until the writer has given up: the line is dropped after 5000 ms and not counted.
        TEvenement tient("tient_log_long");
        TEvenement lacher("lache_log_long");
        TInfoProcessus aide;
        ASSERT_TRUE(
            LanceAide("TientFichier.exe", "\"" + Chemin + "\" 60000 " + tient.Nom() + " " + lacher.Nom(), aide));
        ASSERT_EQ(WaitForSingleObject(tient.get(), 10000), WAIT_OBJECT_0);
        const DWORD debut = GetTickCount();
        EcritLog("perdue");
        const DWORD ecoule = GetTickCount() - debut;
        SetEvent(lacher.get());
        EXPECT_GE(ecoule, 4900u);
        EXPECT_EQ(LitFichier(Chemin), Ligne("attendue"));
        EXPECT_EQ(CompteurEcritures, 0u);
        EXPECT_EQ(AttendFin(aide, 10000), 0u);
    }
    EcritLog("ensuite");
    EXPECT_EQ(LitFichier(Chemin), Ligne("attendue") + Ligne("ensuite"));
}

TEST_F(FichierLogTest, DeuxProcessusEcriventEnMemeTempsSansPerteNiMelange)
{
    RemplaceSourceDateHeure(nullptr);
    constexpr int ParProcessus = 500;
    TEvenement pret("ecrit_pret");
    TEvenement depart("ecrit_depart");
    TInfoProcessus aide;
    ASSERT_TRUE(LanceAide(
        "EcritLignes.exe",
        "\"" + Chemin + "\" B " + std::to_string(ParProcessus) + " " + pret.Nom() + " " + depart.Nom(), aide));
    ASSERT_EQ(WaitForSingleObject(pret.get(), 10000), WAIT_OBJECT_0);
    SetEvent(depart.get());
    for (int i = 0; i < ParProcessus; ++i) {
        char texte[16];
        std::snprintf(texte, sizeof texte, "A-%03d", i);
        EcritLog(texte);
    }
    ASSERT_EQ(AttendFin(aide, 60000), 0u);

    const std::string contenu = LitFichier(Chemin);
    ASSERT_GE(contenu.size(), 2u);
    EXPECT_EQ(contenu.substr(contenu.size() - 2), "\r\n");
    std::set<std::string> vus;
    size_t lignes = 0;
    for (size_t debut = 0; debut < contenu.size();) {
        const size_t fin = contenu.find("\r\n", debut);
        ASSERT_NE(fin, std::string::npos);
        const std::string ligne = contenu.substr(debut, fin - debut);
        debut = fin + 2;
        ++lignes;
        ASSERT_EQ(ligne.find_first_of("\r\n"), std::string::npos) << ligne;
        // Date, maybe the program name, a blank, then A-nnn or B-nnn: nothing torn, nothing run together.
        const size_t blanc = ligne.rfind(' ');
        ASSERT_NE(blanc, std::string::npos) << ligne;
        const std::string texte = ligne.substr(blanc + 1);
        EXPECT_TRUE(texte.size() == 5 && (texte[0] == 'A' || texte[0] == 'B') && texte[1] == '-') << ligne;
        const std::string avant = ligne.substr(0, blanc);
        EXPECT_TRUE(!avant.empty() && avant.find("A-") == std::string::npos && avant.find("B-") == std::string::npos)
            << ligne;
        EXPECT_TRUE(vus.insert(texte).second) << "deux fois: " << ligne;
    }
    EXPECT_EQ(lignes, 2u * ParProcessus);
    EXPECT_EQ(vus.size(), 2u * ParProcessus);
}

// A clock one second further at each reading, so that a line dated at the wrong moment shows.
int SecondesLues = 0;
TDateHeure HorlogeQuiAvance()
{
    const int n = SecondesLues++;
    return ComposeDateHeure({2024, 3, 5, 14 + n / 3600, n / 60 % 60, n % 60, 0});
}

class EcritLignesLogTest : public FichierLogTest
{
  protected:
    // What a run of writes leaves.
    struct TEtat
    {
        std::string Contenu;
        uint32_t Compteur = 0;
        std::string Nom;
    };
    // Writes the texts into a file of its own from the same start (content, line counter, program name) and the
    // same clock: as one batch, or with EcritLog for each in turn.
    TEtat Ecrit(const std::string &nomFichier, const std::string &debut, uint32_t compteur, const std::string &nom,
                const std::vector<std::string> &textes, bool enLot)
    {
        FichierLog = Dossier.Fichier(nomFichier);
        EcritFichier(FichierLog, debut);
        CompteurEcritures = compteur;
        NomProgramme = nom;
        SecondesLues = 0;
        RemplaceSourceDateHeure(HorlogeQuiAvance);
        if (enLot) {
            EcritLignesLog(textes);
        } else {
            for (const std::string &texte : textes)
                EcritLog(texte);
        }
        return {LitFichier(FichierLog), CompteurEcritures, NomProgramme};
    }
    // n texts of about `longueur` bytes, every seventh empty.
    static std::vector<std::string> Textes(size_t n, size_t longueur)
    {
        std::vector<std::string> textes;
        for (size_t i = 0; i < n; ++i) {
            std::string texte = "evenement " + std::to_string(i) + " ";
            texte.resize(longueur, 'x');
            textes.push_back(i % 7 == 3 ? std::string() : texte);
        }
        return textes;
    }
    // Exactly n bytes of whole lines.
    static std::string Debut(uint64_t n) { return Remplissage(n).substr(0, n - 2) + "\r\n"; }
};

// The batch leaves exactly the bytes, line counter and program name that single lines leave, wherever the size
// check falls: before, inside or at the end of the batch, or several times in it.
TEST_F(EcritLignesLogTest, MemesOctetsQueLigneParLigne)
{
    const std::string nom = NomDeCeProgramme();
    const struct
    {
        const char *Quoi;
        uint64_t Taille;
        uint32_t Compteur;
        size_t Lignes;
        size_t Longueur; // of each text
        const char *Nom;
        bool Coupe; // the batch cuts the file at least once
    } cas[] = {
        {"sous le seuil apres la 1re ligne verifiee", 511000, 50, 1, 20, "", false},
        {"la 1re ligne passe le seuil et la fait couper", 511990, 50, 1, 20, "", true},
        {"au seuil: coupe apres la 1re de 2", 512000, 50, 2, 20, nom.c_str(), true},
        {"au seuil: coupe apres la 2e, en fin de lot", 512000, 49, 2, 20, "", true},
        {"verification pas encore due malgre la taille", 511999, 49, 1, 20, "", false},
        {"la 51e ligne passe le seuil, en fin de lot", 511000, 0, 51, 20, "", true},
        {"la 51e ligne passe le seuil, une ligne apres", 511000, 0, 52, 20, nom.c_str(), true},
        {"au-dessus: coupe a la 41e de 52", 600000, 10, 52, 20, "", true},
        {"au-dessus: coupe a la 51e de 120, pas a la 102e", 600000, 0, 120, 20, "", true},
        {"petit fichier: trois verifications sans coupe", 300000, 50, 120, 20, nom.c_str(), false},
        {"longues lignes: coupes aux 1re, 52e et 103e de 120", 600000, 50, 120, 3000, "", true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.Quoi);
        const std::string debut = Debut(c.Taille);
        const std::vector<std::string> textes = Textes(c.Lignes, c.Longueur);
        const TEtat lot = Ecrit("lot.log", debut, c.Compteur, c.Nom, textes, true);
        const TEtat seules = Ecrit("seules.log", debut, c.Compteur, c.Nom, textes, false);
        EXPECT_TRUE(lot.Contenu == seules.Contenu) << Ecart(lot.Contenu, seules.Contenu);
        EXPECT_EQ(lot.Compteur, seules.Compteur);
        EXPECT_EQ(lot.Nom, seules.Nom);
        size_t ajoutes = 0;
        for (const std::string &texte : textes)
            ajoutes += texte.empty() ? 2 : 19 + std::string(c.Nom).size() + 1 + texte.size() + 2;
        EXPECT_EQ(seules.Contenu.size() != debut.size() + ajoutes, c.Coupe);
        // Whatever was cut, the batch's last line ends the file.
        const std::string derniere = textes.back() + "\r\n";
        EXPECT_EQ(lot.Contenu.substr(lot.Contenu.size() - derniere.size()), derniere);
    }
}

TEST_F(EcritLignesLogTest, FichierAbsentCreeEtNomme)
{
    CompteurEcritures = 50;
    // Nothing to write: nothing is created.
    EcritLignesLog({});
    EXPECT_FALSE(Existe(Chemin));
    EXPECT_EQ(NomProgramme, "");

    const std::vector<std::string> textes = {"a", "", "c"};
    EcritLignesLog(textes);
    const std::string nom = NomDeCeProgramme();
    EXPECT_EQ(NomProgramme, nom);
    EXPECT_EQ(LitFichier(Chemin), Ligne("a", nom) + "\r\n" + Ligne("c", nom));
    EXPECT_EQ(CompteurEcritures, 2u); // the first line of the run checked the size

    // The same from one line at a time.
    FichierLog = Dossier.Fichier("seules.log");
    NomProgramme.clear();
    CompteurEcritures = 50;
    for (const std::string &texte : textes)
        EcritLog(texte);
    EXPECT_EQ(LitFichier(FichierLog), LitFichier(Chemin));
    EXPECT_EQ(CompteurEcritures, 2u);
}

TEST_F(EcritLignesLogTest, FichierTenuAilleursLotPerduUneSeuleAttente)
{
    EcritFichier(Chemin, "avant\r\n");
    CompteurEcritures = 20;
    TEvenement tient("tient_lot");
    TEvenement lacher("lache_lot");
    TInfoProcessus aide;
    ASSERT_TRUE(LanceAide("TientFichier.exe", "\"" + Chemin + "\" 60000 " + tient.Nom() + " " + lacher.Nom(), aide));
    ASSERT_EQ(WaitForSingleObject(tient.get(), 10000), WAIT_OBJECT_0);
    const DWORD debut = GetTickCount();
    EcritLignesLog(std::vector<std::string>{"a", "b", "c", "d", "e"});
    const DWORD ecoule = GetTickCount() - debut;
    SetEvent(lacher.get());
    EXPECT_EQ(AttendFin(aide, 10000), 0u);
    EXPECT_GE(ecoule, 4900u);
    // Hang catcher, and one wait for the batch rather than one per line (25 s).
    EXPECT_LT(ecoule, 20000u);
    EXPECT_EQ(LitFichier(Chemin), "avant\r\n");
    EXPECT_EQ(CompteurEcritures, 20u);

    EcritLignesLog(std::vector<std::string>{"f", "g"});
    EXPECT_EQ(LitFichier(Chemin), "avant\r\n" + Ligne("f") + Ligne("g"));
    EXPECT_EQ(CompteurEcritures, 22u);
}

// Each batch holds the file from its first line to its last: another writer's lines come between batches, never
// inside one.
TEST_F(EcritLignesLogTest, DeuxProcessusLotsJamaisEntremeles)
{
    RemplaceSourceDateHeure(nullptr);
    constexpr int ParProcessus = 500;
    constexpr int ParLot = 10;
    TEvenement pret("lots_pret");
    TEvenement depart("lots_depart");
    TInfoProcessus aide;
    ASSERT_TRUE(LanceAide("EcritLignes.exe",
                          "\"" + Chemin + "\" B " + std::to_string(ParProcessus) + " " + pret.Nom() + " " +
                              depart.Nom() + " lots",
                          aide));
    ASSERT_EQ(WaitForSingleObject(pret.get(), 10000), WAIT_OBJECT_0);
    SetEvent(depart.get());
    for (int i = 0; i < ParProcessus; i += ParLot) {
        std::vector<std::string> lot;
        for (int j = i; j < i + ParLot; ++j) {
            char texte[16];
            std::snprintf(texte, sizeof texte, "A-%03d", j);
            lot.push_back(texte);
        }
        EcritLignesLog(lot);
    }
    ASSERT_EQ(AttendFin(aide, 60000), 0u);

    std::vector<std::string> textes;
    const std::string contenu = LitFichier(Chemin);
    for (size_t debut = 0; debut < contenu.size();) {
        const size_t fin = contenu.find("\r\n", debut);
        ASSERT_NE(fin, std::string::npos);
        const std::string ligne = contenu.substr(debut, fin - debut);
        textes.push_back(ligne.substr(ligne.rfind(' ') + 1));
        debut = fin + 2;
    }
    ASSERT_EQ(textes.size(), 2u * ParProcessus);
    std::set<std::string> vus(textes.begin(), textes.end());
    EXPECT_EQ(vus.size(), textes.size());
    for (size_t i = 0; i < textes.size(); i += ParLot) {
        // A batch's lines, in order, from a number that starts a batch.
        ASSERT_EQ(textes[i].size(), 5u) << textes[i];
        const char ecrivain = textes[i][0];
        const int premier = std::atoi(textes[i].c_str() + 2) / ParLot * ParLot;
        std::vector<std::string> attendu;
        for (int j = premier; j < premier + ParLot; ++j) {
            char texte[16];
            std::snprintf(texte, sizeof texte, "%c-%03d", ecrivain, j);
            attendu.push_back(texte);
        }
        const std::vector<std::string> lot(textes.begin() + static_cast<ptrdiff_t>(i),
                                           textes.begin() + static_cast<ptrdiff_t>(i + ParLot));
        ASSERT_EQ(lot, attendu) << "lot de la ligne " << i;
    }
}
} // namespace
