// The monitor's local date and time as civil milliseconds (calendar/calendar.h: the local time
// written as if it were UTC), and the host's local time.
#pragma once

#include <cstdint>

#include "model/digit_stamp.h"

namespace sim {

int64_t CivilMs(const StampTime& time, int millisecond = 0);
StampTime CivilTime(int64_t civilMs);

// The host's local date and time now.
int64_t HostLocalMs();

}  // namespace sim
