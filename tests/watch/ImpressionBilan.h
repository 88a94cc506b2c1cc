#pragma once
// A cycle's report in a failed expectation: its two counts, not its bytes.
#include "watch/PanneGenerale.h"

#include <ostream>

inline void PrintTo(const TBilanCycle &bilan, std::ostream *flux)
{
    *flux << "{EnErreur " << bilan.EnErreur << ", Surveilles " << bilan.Surveilles << "}";
}
