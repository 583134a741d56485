// Folder calendar/: pure date arithmetic, below model/, pc/ and everything that counts days.
//
// The calendar: the proleptic Gregorian calendar on std::chrono's calendar types. Leap years,
// month lengths, the day of the year, day numbers, weekdays, and a local date and time as
// milliseconds on a civil time line (the local time counted as if it were UTC, from 1 January
// 1970). The PC's clock, the program's date helpers, the monitor's time stamps and the simulated
// monitor's clock all count with these.
#pragma once

#include <cstdint>

namespace pc {

// Leap years and month lengths hold for any year; the day counts and weekdays for the years
// −32767 to 32767 that std::chrono::year holds.

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 6;  // 0 Sunday … 6 Saturday
};

inline constexpr int64_t MS_PER_DAY = 24LL * 60 * 60 * 1000;

bool IsLeapYear(int year);
// Days in the month (1–12) of the year; 0 for another month.
int DaysInMonth(int year, int month);
// Whether the day is one of the month (1–12) of the year.
bool IsValidDate(int year, int month, int day);
// 1–366 for a valid date.
int DayOfYear(int year, int month, int day);
// Days from 1 January 1970 to the date (negative before it), for a valid date.
int64_t DaysSinceEpoch(int year, int month, int day);
// The date days after 1 January 1970.
void DateOfDay(int64_t days, int* year, int* month, int* day);
// 0 Sunday … 6 Saturday, for a valid date.
int WeekdayOfDate(int year, int month, int day);

// The civil milliseconds of a date and time (its weekday is not looked at), and back (with the
// weekday).
int64_t CivilMs(const DateTime& at);
DateTime DateTimeOfCivilMs(int64_t ms);

}  // namespace pc
