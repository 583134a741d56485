#include "calendar/calendar.h"

#include <chrono>

namespace pc {
namespace {

namespace chrono = std::chrono;

chrono::year_month_day Date(int year, int month, int day) {
  return chrono::year{year} / chrono::month{static_cast<unsigned>(month)} /
         chrono::day{static_cast<unsigned>(day)};
}

chrono::sys_days DayOf(int year, int month, int day) {
  return chrono::sys_days{Date(year, month, day)};
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool IsValidDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DayOfYear(int year, int month, int day) {
  return static_cast<int>((DayOf(year, month, day) - DayOf(year, 1, 1)).count()) + 1;
}

int64_t DaysSinceEpoch(int year, int month, int day) {
  return DayOf(year, month, day).time_since_epoch().count();
}

void DateOfDay(int64_t days, int* year, int* month, int* day) {
  const chrono::year_month_day date{chrono::sys_days{chrono::days{days}}};
  *year = static_cast<int>(date.year());
  *month = static_cast<int>(static_cast<unsigned>(date.month()));
  *day = static_cast<int>(static_cast<unsigned>(date.day()));
}

int WeekdayOfDate(int year, int month, int day) {
  return static_cast<int>(chrono::weekday{DayOf(year, month, day)}.c_encoding());
}

int64_t CivilMs(const DateTime& at) {
  return DaysSinceEpoch(at.year, at.month, at.day) * MS_PER_DAY + at.hour * 3600000LL +
         at.minute * 60000LL + at.second * 1000LL + at.millisecond;
}

DateTime DateTimeOfCivilMs(int64_t ms) {
  int64_t days = ms / MS_PER_DAY;
  int64_t rest = ms % MS_PER_DAY;
  if (rest < 0) {
    rest += MS_PER_DAY;
    --days;
  }
  DateTime t;
  DateOfDay(days, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  t.weekday = WeekdayOfDate(t.year, t.month, t.day);
  return t;
}

}  // namespace pc
