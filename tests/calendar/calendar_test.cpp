// The one calendar: leap years, month lengths, day numbers, weekdays and civil milliseconds.
#include "calendar/calendar.h"

#include <gtest/gtest.h>

namespace {

TEST(Calendar, LeapYearsAndMonthLengths) {
  const struct {
    int year, month, days;
  } cases[] = {
      {2000, 2, 29}, {2100, 2, 28},  {2004, 2, 29}, {2003, 2, 28}, {1900, 2, 28},
      {1600, 2, 29}, {2003, 12, 31}, {2003, 4, 30}, {2003, 1, 31}, {2003, 13, 0},
      {2003, 0, 0},  {-4, 2, 29},    {0, 2, 29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    if (c.month == 2) {
      EXPECT_EQ(pc::IsLeapYear(c.year), c.days == 29) << c.year;
    }
  }
  EXPECT_TRUE(pc::IsValidDate(2000, 2, 29));
  EXPECT_FALSE(pc::IsValidDate(2001, 2, 29));
  EXPECT_FALSE(pc::IsValidDate(2001, 4, 31));
  EXPECT_FALSE(pc::IsValidDate(2001, 1, 0));
  EXPECT_FALSE(pc::IsValidDate(2001, 0, 1));
}

TEST(Calendar, DayNumbersDaysOfTheYearAndWeekdays) {
  const struct {
    int year, month, day;
    int64_t sinceEpoch;
    int dayOfYear, weekday;
  } cases[] = {
      {1970, 1, 1, 0, 1, 4},           {1969, 12, 31, -1, 365, 3},
      {1899, 12, 31, -25568, 365, 0},  {1900, 1, 1, -25567, 1, 1},
      {2000, 2, 29, 11016, 60, 2},     {2000, 12, 31, 11322, 366, 0},
      {2003, 11, 28, 12384, 332, 5},   {2098, 12, 31, 47116, 365, 3},
      {1066, 10, 14, -329893, 287, 0},  // proleptic Gregorian
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(pc::DaysSinceEpoch(c.year, c.month, c.day), c.sinceEpoch);
    EXPECT_EQ(pc::DayOfYear(c.year, c.month, c.day), c.dayOfYear);
    EXPECT_EQ(pc::WeekdayOfDate(c.year, c.month, c.day), c.weekday);
    int year = 0, month = 0, day = 0;
    pc::DateOfDay(c.sinceEpoch, &year, &month, &day);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
  }
}

// Day after day from 1899 to 2100 the count goes up by one, the date by one day of its month and
// the weekday by one.
TEST(Calendar, EveryDayFollowsTheOneBefore) {
  int year = 1899, month = 12, day = 31;
  int64_t count = pc::DaysSinceEpoch(year, month, day);
  int weekday = pc::WeekdayOfDate(year, month, day);
  while (year < 2101) {
    if (++day > pc::DaysInMonth(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
    ++count;
    weekday = (weekday + 1) % 7;
    ASSERT_EQ(pc::DaysSinceEpoch(year, month, day), count) << year << "-" << month << "-" << day;
    ASSERT_EQ(pc::WeekdayOfDate(year, month, day), weekday) << year << "-" << month << "-" << day;
  }
}

TEST(Calendar, CivilMillisecondsAndBack) {
  const struct {
    pc::DateTime at;
    int64_t ms;
  } cases[] = {
      {{1970, 1, 1, 0, 0, 0, 0, 4}, 0},
      {{1969, 12, 31, 23, 59, 59, 999, 3}, -1},
      {{2003, 11, 28, 9, 5, 7, 12, 5}, 12384 * pc::MS_PER_DAY + 32707012},
      {{1999, 1, 1, 0, 0, 0, 0, 5}, 10592 * pc::MS_PER_DAY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(pc::CivilMs(c.at), c.ms);
    const pc::DateTime back = pc::DateTimeOfCivilMs(c.ms);
    EXPECT_EQ(back.year, c.at.year);
    EXPECT_EQ(back.month, c.at.month);
    EXPECT_EQ(back.day, c.at.day);
    EXPECT_EQ(back.hour, c.at.hour);
    EXPECT_EQ(back.minute, c.at.minute);
    EXPECT_EQ(back.second, c.at.second);
    EXPECT_EQ(back.millisecond, c.at.millisecond);
    EXPECT_EQ(back.weekday, c.at.weekday);
  }
}

}  // namespace
