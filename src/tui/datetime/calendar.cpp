#include "tui/datetime/calendar.h"

#include <cstdint>

#include "tui/screen/interrupt_call.h"

namespace {

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Days from 1 January of year 1 to 1 January of year (year ≥ 1).
int DaysBeforeYear(int year) {
  const int y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// The full year of a date DayNumber accepts (a year of 100 or less is 19xx; otherwise the
// century must be 10 to 99), or −1.
int FullYear(int year) {
  if (year < 0) return -1;
  if (year <= 100) return 1900 + year;
  const int century = year / 100;
  return century >= 10 && century <= 99 ? year : -1;
}

}  // namespace

void ReadDate(int* year, int* month, int* day) {
  InterruptRegs r;
  r.ah = 0x2A;
  CallInterrupt(0x21, &r, &r);
  *year = (r.ch << 8) | r.cl;
  *month = r.dh;
  *day = r.dl;
}

void ReadTime(int* hours, int* minutes, int* seconds, int* hundredths) {
  InterruptRegs r;
  r.ah = 0x2C;
  CallInterrupt(0x21, &r, &r);
  *hours = r.ch;
  *minutes = r.cl;
  *seconds = r.dh;
  *hundredths = r.dl;
}

int IsLeapYear(int year) {
  if (year < 0 || year > 9999) return -1;
  if (year < 100) year += 1900;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int MonthLength(int year, int month) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year) == 1) return 29;
  return kMonthLengths[month - 1];
}

int DayOfYear(int year, int month, int day) {
  if (year < 0 || year > 9999) return -1;
  if (month < 1 || month > 12 || day < 1 || day > MonthLength(year, month)) return -1;
  const int leapDay = month > 2 && IsLeapYear(year) == 1 ? 1 : 0;
  return kDaysBeforeMonth[month - 1] + day + leapDay;
}

int DayNumber(int year, int month, int day) {
  const int full = FullYear(year);
  if (full < 0) return 0;
  const int dayOfYear = DayOfYear(full, month, day);
  if (dayOfYear < 0) return 0;
  return DaysBeforeYear(full) - DaysBeforeYear(1900) + dayOfYear;
}

int WeekdayOf(int year, int month, int day) {
  const int full = FullYear(year);
  if (full < 0 || DayOfYear(full, month, day) < 0) return 0;
  const int weekday = (DayNumber(year, month, day) % 7 + 7) % 7;
  return weekday == 0 ? 7 : weekday;
}
