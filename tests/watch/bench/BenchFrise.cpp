// Figures of the timeline strip, printed, never asserted (native build; configure with -DSANITIZE=OFF for figures
// that mean something):
//   bytes per row after a whole strip of each history, at 1, 24 and 168 hours;
//   cycles every 10 s over 10 000 rows that fail with one code: ns per Note landing in the newest slot, and per Note
//   that moves the ring on (the slot added at the packet's end, the packet rewritten once in 32 moves);
//   a cell of 80 buckets drawn: its buckets read at once, against one bucket at a time; a bucket's tooltip.
#include "watch/Frise.h"
#include "tests/watch/HistoiresFrise.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {
constexpr int64_t Heure = 3600000;
constexpr int64_t T0 = 46000LL * 24 * Heure;
constexpr int Lignes = 10000;

double Ns(std::chrono::steady_clock::time_point debut, long long fois)
{
    const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - debut).count();
    return ns / static_cast<double>(fois);
}

void Octets()
{
    std::printf("Bytes per row, at the end of a whole strip (checks every 10 s) / the most at any moment:\n"
                "%-24s %12s %12s %12s\n",
                "", "1 h", "24 h", "168 h");
    const auto ligne = [](const histoires_frise::THistoire &h) {
        std::printf("%-24s", h.Nom);
        for (const uint32_t heures : {1u, 24u, 168u}) {
            size_t plus = 0;
            const size_t fin = histoires_frise::Joue(h, TEchelleFrise(heures), T0, &plus).Octets();
            std::printf(" %5zu / %4zu", fin, plus);
        }
        std::printf("\n");
    };
    for (const auto &h : histoires_frise::Courantes)
        ligne(h);
    for (const auto &h : histoires_frise::Pires)
        ligne(h);
    std::printf("(sizeof(TFrise) = %zu)\n", sizeof(TFrise));
}

void Cycles(uint32_t heures)
{
    const TEchelleFrise echelle(heures);
    // 10 000 rows that failed for the whole strip, then cycles every 10 s for 20 minutes.
    std::vector<TFrise> frises(Lignes, histoires_frise::Joue(histoires_frise::Courantes[1], echelle, T0));
    long long dansLaCase = 0, avance = 0;
    double nsCase = 0, nsAvance = 0;
    for (int64_t t = T0; t < T0 + Heure / 3; t += histoires_frise::CycleMs) {
        const bool bouge = echelle.Case(t) != echelle.Case(t - histoires_frise::CycleMs);
        const auto debut = std::chrono::steady_clock::now();
        for (TFrise &f : frises)
            (void)f.Note(echelle, t, TEtatFrise::Echec, 10061, true, histoires_frise::CycleMs);
        const double ns = Ns(debut, 1);
        (bouge ? nsAvance : nsCase) += ns;
        (bouge ? avance : dansLaCase) += Lignes;
    }
    size_t octets = 0;
    for (const TFrise &f : frises)
        octets += f.Octets();
    std::printf("%3u h, %d rows failing: Note in the newest slot ", heures, Lignes);
    if (dansLaCase != 0)
        std::printf("%.0f ns", nsCase / static_cast<double>(dansLaCase));
    else
        std::printf("- (a slot is shorter than a cycle)");
    std::printf(", Note moving the ring on %.0f ns; %.1f MB for the rows\n", nsAvance / static_cast<double>(avance),
                static_cast<double>(octets) / 1e6);

    const int64_t derniere = echelle.Case(T0 + Heure / 3);
    std::vector<uint8_t> etats(80);
    unsigned somme = 0;
    auto debut = std::chrono::steady_clock::now();
    for (const TFrise &f : frises) {
        f.EtatsSeaux(derniere, etats);
        somme += etats[79];
    }
    const double cellule = Ns(debut, Lignes);
    debut = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        for (uint32_t s = 0; s < 80; ++s)
            somme += static_cast<unsigned>(frises[static_cast<size_t>(i)].EtatSeau(derniere, s, 80));
    const double unParUn = Ns(debut, 1000);
    debut = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        somme += frises[static_cast<size_t>(i)].ResumeSeau(echelle, derniere, static_cast<uint32_t>(i % 80), 80).Echecs;
    const double bulle = Ns(debut, 1000);
    std::printf("%3u h: a cell of 80 buckets %.0f ns (one bucket at a time: %.0f ns), a tooltip %.0f ns [%u]\n", heures,
                cellule, unParUn, bulle, somme % 2);
}
} // namespace

int main()
{
#if defined(__SANITIZE_ADDRESS__)
    std::printf("Built with AddressSanitizer: times are not the product's.\n");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    std::printf("Built with AddressSanitizer: times are not the product's.\n");
#endif
#endif
    Octets();
    for (const uint32_t heures : {1u, 24u, 168u})
        Cycles(heures);
    return 0;
}
