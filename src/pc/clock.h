// The virtual PC's clock: the host's clock, or a virtual clock that only the program's own waits
// and safe points move (tests run on it, so they never sleep).
#pragma once

#include <cstdint>
#include <string>

#include "calendar/calendar.h"

namespace pc {

// The timer's input clock: channel 0 of the PIT ticks the BIOS clock every 65536 counts (about
// 18.2 times a second), channel 2 sounds the speaker at PIT_CLOCK_HZ / its divisor.
inline constexpr uint32_t PIT_CLOCK_HZ = 1193180;

void UseHostClock();
void UseVirtualClock(const DateTime& start);
bool OnVirtualClock();

// Milliseconds since the machine was started; never goes back.
uint64_t NowMs();
// The same in microseconds (on the virtual clock, NowMs() × 1000), for waits that must not end
// early by the part of a millisecond that NowMs() leaves out.
uint64_t NowUs();
// The local date and time now.
DateTime Now();
// Milliseconds since 1970 in UTC now, for records kept beside the program's own clock: the host's
// real time; on the virtual clock its local time read as UTC.
int64_t UtcMs();
// Milliseconds since 1970 in UTC as an ISO 8601 time to the second: "2027-01-02T13:40:50Z".
std::string UtcIsoText(int64_t utcMs);

// Virtual clock only: sets the date and time (the millisecond counter goes on).
void SetVirtualDateTime(const DateTime& at);
// Virtual clock only: moves time on.
void AdvanceVirtualClock(uint64_t ms);

// Milliseconds since midnight of a time of day.
uint32_t MsOfDay(const DateTime& t);

// Milliseconds from now until the time of day reads msOfDay, the nearer way round the day: 0 or
// less when it got there within the last twelve hours.
int64_t MsUntilTimeOfDay(uint32_t msOfDay);

}  // namespace pc
