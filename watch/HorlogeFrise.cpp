/*
 * Maps monotonic ticks to local dates through an offset recomputed at each call.
 */
#include "watch/HorlogeFrise.h"

#include "common/Horloge.h"
#include "common/Textes.h"
#include "env/LectureHistorique.h"

int64_t MaintenantFriseMs()
{
    return static_cast<int64_t>(TicksMonotones());
}

int64_t DecalageLocalFriseMs()
{
    return MillisecondesLocales(Maintenant()) - MaintenantFriseMs();
}

std::string TexteMomentFrise(int64_t ms)
{
    // Milliseconds become days: a local 129600000 gives 1.5, noon on 1899-12-31.
    return TexteDateHeure(static_cast<TDateHeure>(ms + DecalageLocalFriseMs()) / 86400000.0);
}
