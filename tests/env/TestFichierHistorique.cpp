#include "Aides.h"
#include "common/Textes.h"
#include "env/FichierHistorique.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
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

class FichierHistoriqueTest : public ::testing::Test
{
  protected:
    void SetUp() override { FichierHistorique = Chemin; }
    void TearDown() override { FichierHistorique.clear(); }

    TDossierTemporaire Dossier;
    const std::string Chemin = Dossier.Fichier("VavovirudEzedivu.csv");
    const std::string Titres = TexteAnsi(EnteteHistoriqueUtf8) + "\r\n";
    const std::string Ligne = ComposeLigneHistorique(Episode);
};

TEST_F(FichierHistoriqueTest, CheminVideRienNEstCree)
{
    FichierHistorique.clear();
    EcritEpisode(Episode);
    EXPECT_FALSE(Existe(Chemin));
    FichierHistorique = Dossier.Fichier("absent\\VavovirudEzedivu.csv");
    EcritEpisode(Episode);
    EXPECT_FALSE(Existe(Dossier.Fichier("absent")));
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

TEST_F(FichierHistoriqueTest, AttendLAutreProcessusQuiTientLeFichier)
{
    EcritFichier(Chemin, Titres);
    TEvenement tient("tient_historique");
    TInfoProcessus aide;
    ASSERT_TRUE(LanceAide("TientFichier.exe", "\"" + Chemin + "\" 700 " + tient.Nom(), aide));
    ASSERT_EQ(WaitForSingleObject(tient.get(), 10000), WAIT_OBJECT_0);
    EcritEpisode(Episode);
    EXPECT_EQ(LitFichier(Chemin), Titres + Ligne);
    EXPECT_EQ(AttendFin(aide, 10000), 0u);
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
    ASSERT_EQ(AttendFin(aide, 60000), 0u);

    // Exactly one title line, first, whoever created the file; then every episode whole, once.
    const std::string contenu = LitFichier(Chemin);
    ASSERT_EQ(contenu.substr(0, Titres.size()), Titres);
    const std::string reste = "05/03/2024 14:07:09;05/03/2024 14:12:19;310;10061;\"refus; net\";2;0";
    std::set<std::string> vus;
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
    }
    EXPECT_EQ(lignes, 2u * ParProcessus);
    EXPECT_EQ(vus.size(), 2u * ParProcessus);
}
} // namespace
