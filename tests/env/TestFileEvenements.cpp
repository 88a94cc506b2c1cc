/*
 * Exercises the queue of pending events by itself, first on one thread to pin its bound, its order
 * and its loss count, then with a worker thread to pin what counts as empty. A line goes in
 * through Ajoute, comes out through Prend and is declared handled through Fait. AttendVide waits
 * for that last step, not just for the queue to run out.
 */
#include "env/FileEvenements.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
TEvenementEnAttente Ligne(const std::string &texte)
{
    return {TGenreEvenement::ServiceOk, texte, false};
}

TEST(FileEvenements, BorneeDansLOrdreLaFinPasseToujours)
{
    TFileEvenements file(3);
    for (const char *texte : {"a", "b", "c"})
        EXPECT_TRUE(file.Ajoute(Ligne(texte)));
    EXPECT_FALSE(file.Ajoute(Ligne("d")));
    EXPECT_FALSE(file.Ajoute(Ligne("e")));
    // The bound of 3 is already reached, yet the end marker is accepted and not counted as lost:
    // only d and e make up the 2.
    EXPECT_TRUE(file.Ajoute({TGenreEvenement::FinSurveillance, "", true}));
    EXPECT_EQ(file.Perdues(), 2u);
    for (const char *texte : {"a", "b", "c"}) {
        const TEvenementEnAttente e = file.Prend();
        EXPECT_EQ(e.Ligne, texte);
        EXPECT_FALSE(e.Fin);
        file.Fait();
    }
    EXPECT_TRUE(file.Prend().Fin);
    // Room again once the worker has taken them.
    EXPECT_TRUE(file.Ajoute(Ligne("f")));
}

TEST(FileEvenements, AttendVideJusquAuTraitementDuDernier)
{
    TFileEvenements file(10);
    EXPECT_TRUE(file.AttendVide(0));
    std::atomic<bool> pris{false};
    std::atomic<bool> libere{false};
    std::vector<std::string> traites;
    std::thread travailleur([&] {
        for (int i = 0; i < 2; ++i) {
            const TEvenementEnAttente e = file.Prend(); // waits for the line added below
            pris = true;
            while (!libere)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            traites.push_back(e.Ligne);
            file.Fait();
        }
    });
    EXPECT_TRUE(file.Ajoute(Ligne("premiere")));
    while (!pris)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Nothing left in the queue, but the line taken is not handled yet.
    EXPECT_FALSE(file.AttendVide(50));
    EXPECT_TRUE(file.Ajoute(Ligne("seconde")));
    // Stays true from here on, so the worker's second pass goes straight through its wait loop.
    libere = true;
    EXPECT_TRUE(file.AttendVide(60000));
    travailleur.join();
    EXPECT_EQ(traites, (std::vector<std::string>{"premiere", "seconde"}));
}
} // namespace
