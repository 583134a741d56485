#include "tui/datetime/calendar.h"

#include "calendar/calendar.h"
#include "tui/screen/interrupt_call.h"

namespace {

// The year as the leap-year rule reads it: a year below 100 is 19xx. One outside 0–9999 has no
// leap day.
int RuleYear(int year) {
  if (year < 0 || year > 9999) return 1;
  return year < 100 ? year + 1900 : year;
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
  return pc::IsLeapYear(RuleYear(year)) ? 1 : 0;
}

int MonthLength(int year, int month) { return pc::DaysInMonth(RuleYear(year), month); }

int DayOfYear(int year, int month, int day) {
  if (year < 0 || year > 9999 || !pc::IsValidDate(RuleYear(year), month, day)) return -1;
  return pc::DayOfYear(RuleYear(year), month, day);
}

int DayNumber(int year, int month, int day) {
  const int full = FullYear(year);
  if (full < 0 || !pc::IsValidDate(full, month, day)) return 0;
  return static_cast<int>(pc::DaysSinceEpoch(full, month, day) - pc::DaysSinceEpoch(1899, 12, 31));
}

int WeekdayOf(int year, int month, int day) {
  const int full = FullYear(year);
  if (full < 0 || !pc::IsValidDate(full, month, day)) return 0;
  const int weekday = pc::WeekdayOfDate(full, month, day);
  return weekday == 0 ? 7 : weekday;
}
