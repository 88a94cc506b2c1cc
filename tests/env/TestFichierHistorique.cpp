#include "Aides.h"
#include "common/Horloge.h"
#include "common/Textes.h"
#include "common/Ticks.h"
#include "env/FichierHistorique.h"
#include "tests/Ecart.h"
#include "tests/FichierTenu.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace {
// Texts come in the ANSI code page, as the console hands them over.
const TEpisodePanne Episode{
    "SRV-01", "05/03/2024 14:07:09", "05/03/2024 14:12:19", 310, 10061, TexteAnsi("Connexion refusée"), 2, 0};

// Numbered lines of 100 bytes, the last one shorter, exactly n bytes (n >= 2).
std::string Lignes(size_t n)
{
    std::string texte;
    for (int i = 0; n - texte.size() >= 102; ++i) {
        char ligne[101];
        std::snprintf(ligne, sizeof ligne, "%-98.98s\r\n", ("ancienne ligne " + std::to_string(i)).c_str());
        texte += ligne;
    }
    texte.append(n - texte.size() - 2, 'z').append("\r\n");
    return texte;
}

// The close's date and time, pinned so that the dated file's name is known.
TDateHeure HeureFermeture()
{
    return ComposeDateHeure({2024, 3, 5, 14, 7, 9, 500});
}

// Episodes told apart by their server.
TEpisodePanne EpisodeDe(const std::string &serveur)
{
    TEpisodePanne e = Episode;
    e.Serveur = serveur;
    return e;
}

class FichierHistoriqueTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FichierHistorique = Chemin;
        RemplaceSourceDateHeure(&HeureFermeture);
    }
    void TearDown() override
    {
        // No line of this test may go on to the next one's file.
        (void)TermineHistorique(0);
        EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
        FichierHistorique.clear();
        RemplaceSourceDateHeure(nullptr);
    }

    // The names of the files in the test's folder.
    std::set<std::string> Fichiers() const
    {
        std::set<std::string> noms;
        WIN32_FIND_DATAA trouve{};
        HANDLE recherche = FindFirstFileA(Dossier.Fichier("*").c_str(), &trouve);
        if (recherche == INVALID_HANDLE_VALUE)
            return noms;
        do {
            if (std::string(trouve.cFileName) != "." && std::string(trouve.cFileName) != "..")
                noms.insert(trouve.cFileName);
        } while (FindNextFileA(recherche, &trouve));
        FindClose(recherche);
        return noms;
    }

    TDossierTemporaire Dossier;
    const std::string Chemin = Dossier.Fichier("VavovirudEzedivu.csv");
    const std::string NomDate = "VavovirudEzedivu-20240305-140709.csv";
    const std::string Titres = TexteAnsi(EnteteHistoriqueUtf8) + "\r\n";
    const std::string Ligne = ComposeLigneHistorique(Episode);
};

TEST_F(FichierHistoriqueTest, CheminVideRienNEstCree)
{
    FichierHistorique.clear();
    EcritEpisode(Episode);
    EXPECT_FALSE(Existe(Chemin));
    EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
    const TClotureHistorique rien = TermineHistorique(1000);
    EXPECT_EQ(rien.LignesDatees, 0u);
    EXPECT_EQ(rien.FichierDate, "");
    EXPECT_EQ(rien.Erreur, 0u);
    EXPECT_EQ(rien.Perdues, 0u);
    EXPECT_TRUE(Fichiers().empty());

    // A folder that does not exist: the line waits, then the close cannot date it either and counts it lost.
    FichierHistorique = Dossier.Fichier("absent\\VavovirudEzedivu.csv");
    EcritEpisode(Episode);
    EXPECT_FALSE(Existe(Dossier.Fichier("absent")));
    EXPECT_EQ(LignesHistoriqueEnAttente(), 1u);
    const TClotureHistorique perdue = TermineHistorique(1000);
    EXPECT_EQ(perdue.LignesDatees, 0u);
    EXPECT_EQ(perdue.FichierDate, ""); // none could be made
    EXPECT_EQ(perdue.Erreur, static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(perdue.Perdues, 1u);
    EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
    EXPECT_TRUE(Fichiers().empty());
}

TEST_F(FichierHistoriqueTest, TitresSeulementEnTeteDUnFichierNouveauOuVide)
{
    TEpisodePanne ouvert = Episode;
    ouvert.Fin.clear();
    ouvert.ResultatDerniereTentative.reset();
    EcritEpisode(Episode);
    EcritEpisode(ouvert);
    EXPECT_EQ(LitFichier(Chemin), Titres + Ligne + ComposeLigneHistorique(ouvert));
    if (GetACP() == 1252) {
        EXPECT_EQ(LitFichier(Chemin).substr(0, 14), "Serveur;D\xE9"
                                                    "but;");
        EXPECT_NE(LitFichier(Chemin).find("refus\xE9"
                                          "e;2;0\r\n"),
                  std::string::npos);
    }

    // A file that already holds lines gets none; an empty one gets them first.
    EcritFichier(Chemin, "autre;contenu\r\n");
    EcritEpisode(Episode);
    EXPECT_EQ(LitFichier(Chemin), "autre;contenu\r\n" + Ligne);
    EcritFichier(Chemin, "");
    EcritEpisode(Episode);
    EXPECT_EQ(LitFichier(Chemin), Titres + Ligne);
}

TEST_F(FichierHistoriqueTest, CoupeQuandLaLigneAmeneA5Mo)
{
    for (const size_t total : {5242879u, 5242880u}) {
        const std::string avant = Titres + Lignes(total - Titres.size() - Ligne.size());
        EcritFichier(Chemin, avant);
        EcritEpisode(Episode);
        const std::string entier = avant + Ligne;
        ASSERT_EQ(entier.size(), total);
        const std::string contenu = LitFichier(Chemin);
        if (total < 5242880) {
            EXPECT_TRUE(contenu == entier);
            continue;
        }
        // The titles, then from the line after the one the quarter falls in: 100-byte lines, 13107 of them gone.
        EXPECT_TRUE(contenu == Titres + entier.substr(entier.find("\r\n", entier.size() / 4) + 2)) << contenu.size();
        EXPECT_EQ(contenu.substr(Titres.size(), 20), "ancienne ligne 13107");
        EXPECT_EQ(contenu.substr(contenu.size() - Ligne.size()), Ligne);
        // What is left stays below the limit for the lines that follow.
        EcritEpisode(Episode);
        EXPECT_TRUE(LitFichier(Chemin) == contenu + Ligne);
    }
}

TEST_F(FichierHistoriqueTest, FichierTenuRienNAttendLesLignesVontQuandIlEstLibre)
{
    const struct
    {
        const char *quoi;
        bool tableur;
        std::string avant;
    } cas[] = {
        {"tableur, titres", true, TexteAnsi(EnteteHistoriqueUtf8) + "\r\n"},
        {"tableur, fichier vide", true, ""},
        {"autre console, autres lignes", false, "autre;contenu\r\n"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.quoi);
        EcritFichier(Chemin, c.avant);
        const std::string un = ComposeLigneHistorique(EpisodeDe("SRV-01"));
        const std::string deux = ComposeLigneHistorique(EpisodeDe("SRV-02"));
        const std::string trois = ComposeLigneHistorique(EpisodeDe("SRV-03"));
        {
            // Held for 2.5 s only: a writer that waited for the file, even for less time than a spreadsheet keeps
            // it, would see it free again and write the lines instead of keeping them.
            TTientFichier tient(Chemin, c.tableur, 2500);
            ASSERT_TRUE(tient.Tenu);
            // Kept, without a wait: each line is tried once, and both wait while the file stays held.
            const uint32_t ouvertures = OuverturesHistorique();
            EcritEpisode(EpisodeDe("SRV-01"));
            EcritEpisode(EpisodeDe("SRV-02"));
            EXPECT_EQ(OuverturesHistorique() - ouvertures, 2u);
            EXPECT_EQ(LignesHistoriqueEnAttente(), 2u);
            EXPECT_EQ(EcritHistoriqueEnAttente(), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(LignesHistoriqueEnAttente(), 2u);
            EXPECT_EQ(LitFichier(Chemin), c.avant);
            ASSERT_EQ(tient.Lache(), 0u);
        }
        // Free again: the next try writes them in order, titles first in an empty file, then new lines follow.
        EXPECT_EQ(EcritHistoriqueEnAttente(), 0u);
        EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
        EcritEpisode(EpisodeDe("SRV-03"));
        EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
        EXPECT_EQ(LitFichier(Chemin), (c.avant.empty() ? Titres : c.avant) + un + deux + trois);
        EXPECT_EQ(EcritHistoriqueEnAttente(), 0u);
        EXPECT_EQ(LitFichier(Chemin), (c.avant.empty() ? Titres : c.avant) + un + deux + trois);
    }
}

TEST_F(FichierHistoriqueTest, LignesEnAttenteCoupeesA5MoCommeUneAUne)
{
    const std::string un = ComposeLigneHistorique(EpisodeDe("SRV-01"));
    const std::string deux = ComposeLigneHistorique(EpisodeDe("SRV-02"));
    const std::string trois = ComposeLigneHistorique(EpisodeDe("SRV-03"));
    // The first waiting line brings the file to 5 MB exactly: the cut comes before the next two.
    const std::string avant = Titres + Lignes(TailleCoupeHistorique - Titres.size() - un.size());
    EcritFichier(Chemin, avant);
    {
        TTientFichier tient(Chemin, true);
        ASSERT_TRUE(tient.Tenu);
        for (const char *serveur : {"SRV-01", "SRV-02", "SRV-03"})
            EcritEpisode(EpisodeDe(serveur));
        EXPECT_EQ(LignesHistoriqueEnAttente(), 3u);
        ASSERT_EQ(tient.Lache(), 0u);
    }
    EXPECT_EQ(EcritHistoriqueEnAttente(), 0u);
    // The cut of a file that has just reached 5 MB with the first line: the titles, then from the line after the one
    // a quarter of the file falls in (100-byte lines, 13107 of them gone), then the two lines that came after.
    const std::string contenu = LitFichier(Chemin);
    const std::string entier = avant + un;
    const std::string garde = entier.substr(Titres.size() + 13107 * 100);
    EXPECT_EQ(garde.substr(0, 20), "ancienne ligne 13107");
    EXPECT_TRUE(contenu == Titres + garde + deux + trois) << Ecart(contenu, Titres + garde + deux + trois);
}

TEST_F(FichierHistoriqueTest, FermetureFichierTenuLesLignesVontDansUnFichierDate)
{
    EcritFichier(Chemin, Titres);
    TTientFichier tient(Chemin, true);
    ASSERT_TRUE(tient.Tenu);
    EcritEpisode(EpisodeDe("SRV-01"));
    EcritEpisode(EpisodeDe("SRV-02"));
    ASSERT_EQ(LignesHistoriqueEnAttente(), 2u);

    const DWORD debut = GetTickCount();
    const TClotureHistorique cloture = TermineHistorique(1000);
    const DWORD ecoule = EcartTicks(debut, GetTickCount());
    // Tried again for its whole budget (a clock step at each end), and no hang.
    EXPECT_GE(ecoule, 1000u - 32u);
    EXPECT_LT(ecoule, 1000u + 2000u);

    EXPECT_EQ(cloture.FichierDate, Dossier.Fichier(NomDate));
    EXPECT_EQ(cloture.LignesDatees, 2u);
    EXPECT_EQ(cloture.Erreur, 0u);
    EXPECT_EQ(cloture.Perdues, 0u);
    EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
    EXPECT_EQ(LitFichier(Dossier.Fichier(NomDate)),
              Titres + ComposeLigneHistorique(EpisodeDe("SRV-01")) + ComposeLigneHistorique(EpisodeDe("SRV-02")));

    // The history itself never gets them as well.
    ASSERT_EQ(tient.Lache(), 0u);
    EXPECT_EQ(EcritHistoriqueEnAttente(), 0u);
    EXPECT_EQ(LitFichier(Chemin), Titres);
    EXPECT_EQ(Fichiers(), (std::set<std::string>{"VavovirudEzedivu.csv", NomDate}));
}

TEST_F(FichierHistoriqueTest, FermetureNEcrasePasUnFichierDateExistant)
{
    EcritFichier(Chemin, Titres);
    const std::string autre = "VavovirudEzedivu-20240305-140709-2.csv";
    EcritFichier(Dossier.Fichier(NomDate), "premier\r\n");
    EcritFichier(Dossier.Fichier(autre), "second\r\n");
    TTientFichier tient(Chemin, true);
    ASSERT_TRUE(tient.Tenu);
    EcritEpisode(Episode);

    const TClotureHistorique cloture = TermineHistorique(0);
    const std::string troisieme = "VavovirudEzedivu-20240305-140709-3.csv";
    EXPECT_EQ(cloture.FichierDate, Dossier.Fichier(troisieme));
    EXPECT_EQ(cloture.LignesDatees, 1u);
    EXPECT_EQ(cloture.Erreur, 0u);
    EXPECT_EQ(LitFichier(Dossier.Fichier(troisieme)), Titres + Ligne);
    EXPECT_EQ(LitFichier(Dossier.Fichier(NomDate)), "premier\r\n");
    EXPECT_EQ(LitFichier(Dossier.Fichier(autre)), "second\r\n");
}

TEST_F(FichierHistoriqueTest, FermetureSansLigneEnAttentePasDeFichierDate)
{
    // Nothing written at all.
    const TClotureHistorique rien = TermineHistorique(1000);
    EXPECT_EQ(rien.FichierDate, "");
    EXPECT_EQ(rien.LignesDatees, 0u);
    EXPECT_EQ(rien.Perdues, 0u);
    EXPECT_TRUE(Fichiers().empty());

    // Lines written long ago, and lines that wait for a spreadsheet that lets go within the close's budget.
    EcritEpisode(EpisodeDe("SRV-01"));
    ASSERT_EQ(LignesHistoriqueEnAttente(), 0u);
    TTientFichier tient(Chemin, true, 500);
    ASSERT_TRUE(tient.Tenu);
    EcritEpisode(EpisodeDe("SRV-02"));
    EXPECT_EQ(LignesHistoriqueEnAttente(), 1u);
    const TClotureHistorique libere = TermineHistorique(20000);
    EXPECT_EQ(libere.FichierDate, "");
    EXPECT_EQ(libere.LignesDatees, 0u);
    EXPECT_EQ(libere.Erreur, 0u);
    EXPECT_EQ(libere.Perdues, 0u);
    EXPECT_EQ(LignesHistoriqueEnAttente(), 0u);
    EXPECT_EQ(LitFichier(Chemin),
              Titres + ComposeLigneHistorique(EpisodeDe("SRV-01")) + ComposeLigneHistorique(EpisodeDe("SRV-02")));
    EXPECT_EQ(Fichiers(), std::set<std::string>{"VavovirudEzedivu.csv"});
    EXPECT_EQ(tient.Lache(), 0u);
}

TEST_F(FichierHistoriqueTest, AuDelaDeLaCapaciteLesPlusAnciennesPartentEtSontComptees)
{
    EcritFichier(Chemin, Titres);
    TTientFichier tient(Chemin, true);
    ASSERT_TRUE(tient.Tenu);
    constexpr size_t EnTrop = 5;
    const auto serveur = [](size_t i) {
        char nom[16];
        std::snprintf(nom, sizeof nom, "S-%05u", static_cast<unsigned>(i));
        return std::string(nom);
    };
    for (size_t i = 0; i < CapaciteHistorique + EnTrop; ++i)
        EcritEpisode(EpisodeDe(serveur(i)));
    EXPECT_EQ(LignesHistoriqueEnAttente(), CapaciteHistorique);

    const TClotureHistorique cloture = TermineHistorique(0);
    EXPECT_EQ(cloture.LignesDatees, CapaciteHistorique);
    EXPECT_EQ(cloture.Perdues, EnTrop);
    EXPECT_EQ(cloture.Erreur, 0u);
    std::string attendu = Titres;
    for (size_t i = EnTrop; i < CapaciteHistorique + EnTrop; ++i)
        attendu += ComposeLigneHistorique(EpisodeDe(serveur(i)));
    EXPECT_TRUE(LitFichier(cloture.FichierDate) == attendu);

    // The count starts again after a close.
    EXPECT_EQ(TermineHistorique(0).Perdues, 0u);
}

TEST_F(FichierHistoriqueTest, DeuxProcessusCreentEtEcriventSansPerteNiMelange)
{
    constexpr int ParProcessus = 300;
    TEvenement pret("historique_pret");
    TEvenement depart("historique_depart");
    TInfoProcessus aide;
    ASSERT_TRUE(LanceAide("EcritLignes.exe",
                          "\"" + Chemin + "\" B " + std::to_string(ParProcessus) + " " + pret.Nom() + " " +
                              depart.Nom() + " historique",
                          aide));
    ASSERT_EQ(WaitForSingleObject(pret.get(), 10000), WAIT_OBJECT_0);
    SetEvent(depart.get());
    for (int i = 0; i < ParProcessus; ++i) {
        char serveur[16];
        std::snprintf(serveur, sizeof serveur, "A-%03d", i);
        EcritEpisode({serveur, "05/03/2024 14:07:09", "05/03/2024 14:12:19", 310, 10061, "refus; net", 2, 0});
    }
    // The lines the other writer kept from going in at once go in at the close; none needs the dated file.
    const TClotureHistorique cloture = TermineHistorique(20000);
    EXPECT_EQ(cloture.LignesDatees, 0u);
    EXPECT_EQ(cloture.Perdues, 0u);
    EXPECT_EQ(cloture.FichierDate, "");
    ASSERT_EQ(AttendFin(aide, 60000), 0u);

    // Exactly one title line, first, whoever created the file; then every episode whole, once.
    const std::string contenu = LitFichier(Chemin);
    ASSERT_EQ(contenu.substr(0, Titres.size()), Titres);
    const std::string reste = "05/03/2024 14:07:09;05/03/2024 14:12:19;310;10061;\"refus; net\";2;0";
    std::set<std::string> vus;
    std::map<char, std::string> dernier; // each writer's lines keep their order
    size_t lignes = 0;
    for (size_t debut = Titres.size(); debut < contenu.size();) {
        const size_t fin = contenu.find("\r\n", debut);
        ASSERT_NE(fin, std::string::npos);
        const std::string ligne = contenu.substr(debut, fin - debut);
        debut = fin + 2;
        ++lignes;
        const std::string serveur = ligne.substr(0, 5);
        EXPECT_TRUE((serveur[0] == 'A' || serveur[0] == 'B') && serveur[1] == '-' && ligne.substr(5) == ";" + reste)
            << ligne;
        EXPECT_TRUE(vus.insert(serveur).second) << "deux fois: " << ligne;
        EXPECT_LT(dernier[serveur[0]], serveur) << ligne;
        dernier[serveur[0]] = serveur;
    }
    EXPECT_EQ(lignes, 2u * ParProcessus);
    EXPECT_EQ(vus.size(), 2u * ParProcessus);
}
} // namespace
