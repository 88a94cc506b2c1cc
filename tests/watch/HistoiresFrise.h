#pragma once
// A row's history over a strip's whole span, noted as the console notes it, one check every 10 s: the cases whose
// memory TestFrise bounds and BenchFrise prints. Each calls `suivi` after every cycle (or slot), so that the strip's
// size is seen at every moment, not only at the end.
#include "watch/Frise.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

namespace histoires_frise {
constexpr int64_t CycleMs = 10000;
using E = TEtatFrise;
using TSuivi = std::function<void(const TFrise &)>;

// An answer every cycle.
inline void Sain(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    for (int64_t t = debut; t < fin; t += CycleMs) {
        (void)f.Note(e, t, E::Reussite);
        suivi(f);
    }
}

// A failure every cycle, one code.
inline void EnPanne(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    for (int64_t t = debut; t < fin; t += CycleMs) {
        (void)f.Note(e, t, E::Echec, 10061);
        suivi(f);
    }
}

// A failure every cycle, one code, a restart attempted more than 120 s into it and then every 180 s; while the
// restart's thread runs (30 s), the row's turn notes it instead of a query.
inline void EnPanneRedemarrages(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    int64_t derniereTentative = debut - 60000, finThread = debut;
    for (int64_t t = debut; t < fin; t += CycleMs) {
        if (t < finThread) {
            (void)f.Note(e, t, E::Redemarrage, 0, false);
        } else {
            (void)f.Note(e, t, E::Echec, 10061);
            if (t - derniereTentative > 180000) {
                (void)f.Note(e, t, E::Redemarrage);
                derniereTentative = t;
                finThread = t + 30000;
            }
        }
        suivi(f);
    }
}

inline void Maintenance(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    for (int64_t t = debut; t < fin; t += CycleMs) {
        (void)f.Note(e, t, E::Maintenance);
        suivi(f);
    }
}

// The failure's code alternates between 10060 and 10061 at every check.
inline void CodesAlternes(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    int n = 0;
    for (int64_t t = debut; t < fin; t += CycleMs) {
        (void)f.Note(e, t, E::Echec, n++ % 2 == 0 ? 10060 : 10061);
        suivi(f);
    }
}

// Success and failure in turn.
inline void Bascule(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    int n = 0;
    for (int64_t t = debut; t < fin; t += CycleMs) {
        (void)f.Note(e, t, n++ % 2 == 0 ? E::Reussite : E::Echec, 10061);
        suivi(f);
    }
}

// A failure at every check with its restart given up (or held): both noted.
inline void EchecRetenu(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    for (int64_t t = debut; t < fin; t += CycleMs) {
        (void)f.Note(e, t, E::Echec, 10061);
        (void)f.Note(e, t, E::Redemarrage, 0, false);
        suivi(f);
    }
}

// Flapping, then the history's episodes over every slot, each with its own code among twelve.
inline void HistoriqueSurTout(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    Bascule(f, e, debut, fin, suivi);
    const int64_t duree = e.DureeCaseMs();
    int n = 0;
    for (int64_t t = debut; t < fin; t += duree) {
        f.MarquePanne(e, t, std::min(t + duree / 2, fin - CycleMs), 10050 + n++ % 12);
        suivi(f);
    }
}

// Every slot sees answers, failures and attempts, up to 300 of each: counts that differ from slot to slot and
// saturate in a third of them.
inline void Saturation(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    const int64_t duree = e.DureeCaseMs();
    int64_t n = 0;
    for (int64_t t = e.DebutCase(e.Case(debut) + 1); t + duree <= fin; t += duree, ++n) {
        const int64_t compte = (n * 37) % 300 + 1;
        for (int64_t i = 0; i < compte; ++i) {
            const int64_t u = t + i * (duree / 4) / compte;
            (void)f.Note(e, u, E::Reussite);
            (void)f.Note(e, u, E::Echec, 10061);
            (void)f.Note(e, u, E::Redemarrage);
        }
        suivi(f);
    }
}

// Anything in every slot: states, counts, restarts held, 40 codes drawn at random, the row unchecked now and then.
inline void Desordre(TFrise &f, const TEchelleFrise &e, int64_t debut, int64_t fin, const TSuivi &suivi)
{
    std::mt19937 alea(12345);
    const int64_t duree = e.DureeCaseMs();
    for (int64_t t = e.DebutCase(e.Case(debut) + 1); t + duree <= fin; t += duree) {
        const auto notes = static_cast<int>(alea() % 40);
        for (int i = 0; i < notes; ++i) {
            const int64_t u = t + i * (duree / 41);
            const auto etat = static_cast<E>(1 + alea() % 4);
            (void)f.Note(e, u, etat, static_cast<int32_t>(10000 + alea() % 40), alea() % 4 != 0);
            if (alea() % 16 == 0)
                f.Interrompt();
        }
        suivi(f);
    }
}

struct THistoire
{
    const char *Nom;
    void (*Joue)(TFrise &, const TEchelleFrise &, int64_t, int64_t, const TSuivi &);
};

// A server whose state and failure code hold: at most 1 KB.
inline constexpr THistoire Courantes[] = {
    {"sain", Sain},
    {"en panne", EnPanne},
    {"en panne, redémarrages", EnPanneRedemarrages},
    {"maintenance", Maintenance},
};

// Whatever its history: at most 3 KB.
inline constexpr THistoire Pires[] = {
    {"codes alternés", CodesAlternes},          {"bascule", Bascule},       {"échec retenu", EchecRetenu},
    {"historique sur tout", HistoriqueSurTout}, {"saturation", Saturation}, {"désordre", Desordre},
};

// The strip after a history of its whole span and 40 slots more, ending at fin: its older slots are rewritten once in
// 32 moves, and each moment between is seen. `octetsMax`: the most it held.
inline TFrise Joue(const THistoire &h, const TEchelleFrise &e, int64_t fin, size_t *octetsMax = nullptr)
{
    TFrise f;
    size_t plus = 0;
    h.Joue(f, e, fin - static_cast<int64_t>(e.Heures()) * 3600000 - 40 * e.DureeCaseMs(), fin,
           [&plus](const TFrise &g) { plus = std::max(plus, g.Octets()); });
    if (octetsMax)
        *octetsMax = plus;
    return f;
}
} // namespace histoires_frise
