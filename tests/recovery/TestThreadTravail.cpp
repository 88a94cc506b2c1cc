// The worker-thread stand-in: its body runs once started, goes on until asked to end, and the object then frees
// itself.
#include "platform/ThreadTravail.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

namespace {
std::atomic<int> Vivants{0};
std::atomic<int> CorpsDemarres{0};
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
    TThreadEssai() { ++Vivants; }
    ~TThreadEssai() override { --Vivants; }

    void Execute() noexcept override
    {
        ++CorpsDemarres;
        while (!Terminaison())
            ::Sleep(5);
        CorpsTermine = true;
    }
};

bool Attend(const std::atomic<int> &valeur, int attendue)
{
    for (const DWORD debut = ::GetTickCount(); valeur.load() != attendue && ::GetTickCount() - debut < 10000;)
        ::Sleep(10);
    return valeur.load() == attendue;
}
} // namespace

TEST(ThreadTravail, LeCorpsTourneJusquALaDemandePuisLObjetSeLibere)
{
    TThreadEssai *thread = TThreadEssai::Cree();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(Attend(CorpsDemarres, 1));
    // Without a termination request the body keeps going and the object stays.
    ::Sleep(100);
    EXPECT_FALSE(CorpsTermine.load());
    EXPECT_EQ(Vivants.load(), 1);

    thread->DemandeTerminaison();
    EXPECT_TRUE(Attend(Vivants, 0));
    EXPECT_TRUE(CorpsTermine.load());
    EXPECT_EQ(CorpsDemarres.load(), 1);
}
