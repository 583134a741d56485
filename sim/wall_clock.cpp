#include "sim/wall_clock.h"

#include <chrono>
#include <ctime>

namespace sim {

int64_t CivilMs(const StampTime& time, int millisecond) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{time.year}, month{static_cast<unsigned>(time.month)},
                                      std::chrono::day{static_cast<unsigned>(time.day)}};
  return day.time_since_epoch().count() * 86400000LL + time.hour * 3600000LL +
         time.minute * 60000LL + time.second * 1000LL + millisecond;
}

StampTime CivilTime(int64_t civilMs) {
  using namespace std::chrono;
  int64_t days = civilMs / 86400000, rest = civilMs % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  const year_month_day date{sys_days{std::chrono::days{days}}};
  StampTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  return t;
}

int64_t HostLocalMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return (static_cast<int64_t>(now.tv_sec) + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace sim
