// The worker-thread stand-in: built whole before its body runs, ended on request, freed by itself.
#include "platform/ThreadTravail.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace {
std::atomic<int> Vivants{0};
std::atomic<int> ValeurVueParLeCorps{0};
std::atomic<bool> CorpsTermine{false};

class TThreadEssai : public TThreadTravail
{
  public:
    static TThreadEssai *Cree()
    {
        auto *thread = new TThreadEssai();
        if (thread->Lance() != 0) {
            delete thread;
            return nullptr;
        }
        return thread;
    }

  private:
    TThreadEssai()
    {
        ++Vivants;
        // Slow on purpose: a body started before the end of construction would see 0.
        ::Sleep(100);
        Valeur = 42;
    }
    ~TThreadEssai() override { --Vivants; }

    void Execute() noexcept override
    {
        ValeurVueParLeCorps = Valeur;
        while (!Terminaison())
            ::Sleep(5);
        CorpsTermine = true;
    }

    int Valeur = 0;
};

bool Attend(const std::atomic<int> &valeur, int attendue)
{
    for (int i = 0; i < 200 && valeur.load() != attendue; ++i)
        ::Sleep(10);
    return valeur.load() == attendue;
}
} // namespace

TEST(ThreadTravail, LeCorpsVoitLObjetCompletPuisLObjetSeLibereApresLaDemande)
{
    TThreadEssai *thread = TThreadEssai::Cree();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(Attend(ValeurVueParLeCorps, 42));
    // Without a termination request the body keeps going and the object stays.
    ::Sleep(100);
    EXPECT_FALSE(CorpsTermine.load());
    EXPECT_EQ(Vivants.load(), 1);

    thread->DemandeTerminaison();
    EXPECT_TRUE(Attend(Vivants, 0));
    EXPECT_TRUE(CorpsTermine.load());
}
