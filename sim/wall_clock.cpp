#include "sim/wall_clock.h"

#include <ctime>

#include "calendar/calendar.h"

namespace sim {

int64_t CivilMs(const StampTime& time, int millisecond) {
  return pc::CivilMs({time.year, time.month, time.day, time.hour, time.minute, time.second,
                      millisecond});
}

StampTime CivilTime(int64_t civilMs) {
  const pc::DateTime t = pc::DateTimeOfCivilMs(civilMs);
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

int64_t HostLocalMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return (static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace sim
