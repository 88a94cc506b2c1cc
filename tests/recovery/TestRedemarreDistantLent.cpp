// The remote restart's two full-length waits: a service that is not installed, and a machine whose service
// manager cannot be reached. Both run at once: they share no service.
#include "recovery/OperationsService.h"
#include "recovery/RedemarreService.h"
#include "tests/Chronometre.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {
constexpr const char *MachineInexistante = "MACHINE-INEXISTANTE";

// What Windows answers for a machine that does not exist; every other name reaches the real manager.
SC_HANDLE WINAPI OuvreOuRefuse(LPCSTR machine, LPCSTR base, DWORD acces)
{
    if (machine != nullptr && std::strcmp(machine, MachineInexistante) == 0) {
        ::SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    return ::OpenSCManagerA(machine, base, acces);
}

struct TMesure
{
    uint32_t Resultat = 0;
    DWORD Duree = 0;
};

TMesure Mesure(const char *service, const char *machine)
{
    const DWORD debut = ::GetTickCount();
    TMesure m;
    m.Resultat = RedemarreServiceDistant(service, 15000, machine);
    m.Duree = ::GetTickCount() - debut;
    return m;
}
} // namespace

TEST(RedemarreServiceDistantLent, AbsentEtMachineInexistanteAttendentLesDeuxDelais)
{
    RemplaceOuvreGestionnaire(&OuvreOuRefuse);
    TMesure absent;
    TMesure inexistante;
    std::thread a([&] { absent = Mesure("RezizazDistantJamaisInstalle", ""); });
    std::thread b([&] { inexistante = Mesure("Zarazururaz", MachineInexistante); });
    a.join();
    b.join();
    RemplaceOuvreGestionnaire(nullptr);

    // 1060 does not end the stop wait: 15 s, 2 s of pause, then 15 s of run wait. The pause is a Sleep, not a tick
    // difference: two steps allowed. The upper bound only catches a wait that never ends.
    EXPECT_EQ(absent.Resultat, 1060u);
    EXPECT_EQ(inexistante.Resultat, static_cast<uint32_t>(RPC_S_SERVER_UNAVAILABLE));
    for (const TMesure &m : {absent, inexistante}) {
        EXPECT_GT(m.Duree, 32000 - 2 * PasTicksMs);
        EXPECT_LT(m.Duree, 90000u);
    }
}
