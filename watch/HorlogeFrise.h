#pragma once
// The clock of the timeline strips. Their slots are placed on the monotonic clock: summer time, a clock set by hand
// or by the time service neither moves a slot nor loses the strip. Dates reach them, and leave them for a tooltip,
// through the local clock as it stands now: a jump of that clock maps them afresh.
#include <cstdint>
#include <string>

// Now on the strips' clock (milliseconds).
[[nodiscard]] int64_t MaintenantFriseMs();
// Local milliseconds (since 1899-12-30) minus the strips' ones, now.
[[nodiscard]] int64_t DecalageLocalFriseMs();
// A moment of the strips' clock as a local date-time text.
[[nodiscard]] std::string TexteMomentFrise(int64_t ms);
