#include "pc/clock.h"

#include <cstdio>
#include <ctime>

namespace pc {
namespace {

bool gVirtual = false;
uint64_t gVirtualMs = 0;       // milliseconds since start
int64_t gVirtualEpochMs = 0;   // local date and time at gVirtualMs = 0, as ms since 1970 (UTC rules)
uint64_t gHostStartUs = 0;

uint64_t HostMonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec / 1000);
}

}  // namespace

void UseHostClock() {
  gVirtual = false;
  gHostStartUs = HostMonotonicUs();
}

void UseVirtualClock(const DateTime& start) {
  gVirtual = true;
  gVirtualMs = 0;
  gVirtualEpochMs = CivilMs(start);
}

bool OnVirtualClock() { return gVirtual; }

uint64_t NowMs() { return NowUs() / 1000; }

uint64_t NowUs() { return gVirtual ? gVirtualMs * 1000 : HostMonotonicUs() - gHostStartUs; }

DateTime Now() {
  if (gVirtual) return DateTimeOfCivilMs(gVirtualEpochMs + static_cast<int64_t>(gVirtualMs));
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The local calendar of the current second, worked out once a second (the safe points read
  // the time very often).
  static time_t cachedSecond = -1;
  static tm local{};
  if (ts.tv_sec != cachedSecond) {
    cachedSecond = ts.tv_sec;
    localtime_r(&cachedSecond, &local);
  }
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  t.weekday = local.tm_wday;
  return t;
}

int64_t UtcMs() {
  if (gVirtual) return gVirtualEpochMs + static_cast<int64_t>(gVirtualMs);
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string UtcIsoText(int64_t utcMs) {
  const DateTime t = DateTimeOfCivilMs(utcMs);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

uint32_t MsOfDay(const DateTime& t) {
  return ((static_cast<uint32_t>(t.hour) * 60 + static_cast<uint32_t>(t.minute)) * 60 +
          static_cast<uint32_t>(t.second)) *
             1000 +
         static_cast<uint32_t>(t.millisecond);
}

int64_t MsUntilTimeOfDay(uint32_t msOfDay) {
  const int64_t ahead =
      (static_cast<int64_t>(msOfDay % MS_PER_DAY) - MsOfDay(Now()) + MS_PER_DAY) % MS_PER_DAY;
  return ahead < MS_PER_DAY / 2 ? ahead : ahead - MS_PER_DAY;
}

void SetVirtualDateTime(const DateTime& at) {
  if (gVirtual) gVirtualEpochMs = CivilMs(at) - static_cast<int64_t>(gVirtualMs);
}

void AdvanceVirtualClock(uint64_t ms) {
  if (gVirtual) gVirtualMs += ms;
}

}  // namespace pc
