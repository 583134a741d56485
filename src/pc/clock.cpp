#include "pc/clock.h"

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

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

DateTime FromEpochMs(int64_t ms) {
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  DateTime t;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  t.weekday = WeekdayOfDate(t.year, t.month, t.day);
  return t;
}

int64_t ToEpochMs(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400000 + t.hour * 3600000LL +
         t.minute * 60000LL + t.second * 1000LL + t.millisecond;
}

}  // namespace

int WeekdayOfDate(int year, int month, int day) {
  const int64_t days = DaysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

void UseHostClock() {
  gVirtual = false;
  gHostStartUs = HostMonotonicUs();
}

void UseVirtualClock(const DateTime& start) {
  gVirtual = true;
  gVirtualMs = 0;
  gVirtualEpochMs = ToEpochMs(start);
}

bool OnVirtualClock() { return gVirtual; }

uint64_t NowMs() { return NowUs() / 1000; }

uint64_t NowUs() { return gVirtual ? gVirtualMs * 1000 : HostMonotonicUs() - gHostStartUs; }

DateTime Now() {
  if (gVirtual) return FromEpochMs(gVirtualEpochMs + static_cast<int64_t>(gVirtualMs));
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

uint32_t MsOfDay(const DateTime& t) {
  return ((static_cast<uint32_t>(t.hour) * 60 + static_cast<uint32_t>(t.minute)) * 60 +
          static_cast<uint32_t>(t.second)) *
             1000 +
         static_cast<uint32_t>(t.millisecond);
}

int64_t MsUntilTimeOfDay(uint32_t msOfDay) {
  constexpr int64_t kDay = kMsPerDay;
  const int64_t ahead = (static_cast<int64_t>(msOfDay % kMsPerDay) - MsOfDay(Now()) + kDay) % kDay;
  return ahead < kDay / 2 ? ahead : ahead - kDay;
}

void SetVirtualDateTime(const DateTime& at) {
  if (gVirtual) gVirtualEpochMs = ToEpochMs(at) - static_cast<int64_t>(gVirtualMs);
}

void AdvanceVirtualClock(uint64_t ms) {
  if (gVirtual) gVirtualMs += ms;
}

}  // namespace pc
