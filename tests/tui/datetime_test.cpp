#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "hooks/headless_script.h"
#include "pc/clock.h"
#include "pc/safe_point.h"
#include "support/test_machine.h"
#include "tui/datetime/calendar.h"
#include "tui/datetime/date_format.h"
#include "tui/datetime/waits.h"
#include "tui/screen/keyboard.h"

namespace {

using DateTimeTest = HeadlessTest;

struct Date {
  int year, month, day;
};

TEST(CalendarTest, LeapYearsAndDaysOfTheYear) {
  struct Case {
    Date date;
    int dayOfYear;
  } cases[] = {
      {{2000, 2, 29}, 60}, {{1900, 2, 29}, -1},   {{1992, 2, 29}, 60},   {{92, 2, 29}, 60},
      {{0, 2, 29}, -1},    {{1992, 12, 31}, 366}, {{1993, 12, 31}, 365}, {{1993, 3, 1}, 60},
      {{1992, 3, 1}, 61},  {{1992, 4, 31}, -1},   {{1992, 13, 1}, -1},   {{1992, 0, 1}, -1},
      {{1992, 1, 0}, -1},  {{10000, 1, 1}, -1},   {{-1, 1, 1}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayOfYear(c.date.year, c.date.month, c.date.day), c.dayOfYear)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  EXPECT_EQ(IsLeapYear(2000), 1);
  EXPECT_EQ(IsLeapYear(1900), 0);
  EXPECT_EQ(IsLeapYear(0), 0) << "a two-digit year: 1900";
  EXPECT_EQ(IsLeapYear(96), 1);
  EXPECT_EQ(IsLeapYear(2100), 0);
  EXPECT_EQ(IsLeapYear(10000), -1);
  EXPECT_EQ(IsLeapYear(-4), -1);
}

TEST(CalendarTest, DayNumbersAndWeekdays) {
  struct Case {
    Date date;
    int dayNumber, weekday;
  } cases[] = {
      {{1900, 1, 1}, 1, 1},       {{2000, 1, 1}, 36525, 6},  {{1992, 1, 5}, 33607, 7},
      {{92, 1, 5}, 33607, 7},     {{2001, 1, 1}, 36891, 1},  {{2003, 11, 28}, 37952, 5},
      {{2099, 12, 31}, 73049, 4}, {{2000, 2, 29}, 36584, 2}, {{1900, 2, 29}, 0, 0},
      {{1992, 2, 30}, 0, 0},      {{1992, 13, 1}, 0, 0},     {{999, 1, 1}, 0, 0},
      {{10000, 1, 1}, 0, 0},      {{-5, 1, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day);
    EXPECT_EQ(DayNumber(c.date.year, c.date.month, c.date.day), c.dayNumber);
    EXPECT_EQ(WeekdayOf(c.date.year, c.date.month, c.date.day), c.weekday);
  }
  // Outside 1900–2099 the weekday still follows the calendar.
  EXPECT_EQ(WeekdayOf(2400, 1, 1), 6);
  EXPECT_EQ(WeekdayOf(1899, 12, 31), 7);
  EXPECT_EQ(WeekdayOf(1066, 10, 14), 7);  // proleptic Gregorian
}

TEST(DateFormatTest, NumberTextRefusesWhatIsWiderThanTheWidth) {
  char buffer[DATE_TIME_TEXT_SIZE];
  std::strcpy(buffer, "keep");
  EXPECT_EQ(NumberText(buffer, 12345, 4), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(NumberText(buffer, 12345, 5), 5);
  EXPECT_STREQ(buffer, "12345");
  EXPECT_EQ(NumberText(buffer, 7, 2), 1);
  EXPECT_STREQ(buffer, "7");
  EXPECT_EQ(NumberText(buffer, -42, 3), 3);
  EXPECT_STREQ(buffer, "-42");
}

TEST(DateFormatTest, DateStyles) {
  struct Case {
    Date date;
    int style, result;
    const char* text;  // null: the buffer stays as it was
  } cases[] = {
      {{1992, 1, 5}, 1, 0, "920105"},        {{1992, 1, 5}, 7, 0, "Jan 5, 1992"},
      {{92, 1, 5}, 7, 0, "Jan 5, 1992"},     {{5, 1, 5}, 7, 0, "Jan 5, 1905"},
      {{2003, 11, 28}, 1, 0, "031128"},      {{2003, 11, 28}, 7, 0, "Nov 28, 2003"},
      {{2000, 2, 29}, 7, 0, "Feb 29, 2000"}, {{1900, 2, 29}, 7, -2, nullptr},
      {{1992, 1, 5}, 2, -1, nullptr},        {{1992, 1, 32}, 99, -2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day
                                    << " style " << c.style);
    char buffer[DATE_TIME_TEXT_SIZE];
    std::strcpy(buffer, "keep");
    EXPECT_EQ(FormatDate(buffer, c.date.year, c.date.month, c.date.day, c.style), c.result);
    EXPECT_STREQ(buffer, c.text ? c.text : "keep");
  }
}

TEST(DateFormatTest, TimeStylesAndTheirArgumentChecksInOrder) {
  struct Case {
    int hours, minutes, seconds, hundredths, style, result;
    const char* text;
  } cases[] = {
      {14, 5, 9, 0, 3, 0, "140509"},      {0, 0, 0, 0, 3, 0, "000000"},
      {14, 5, 9, 0, 18, 0, "02:05 PM"},   {0, 30, 0, 0, 18, 0, "00:30 AM"},
      {12, 30, 0, 0, 18, 0, "12:30 PM"},  {11, 59, 59, 99, 18, 0, "11:59 AM"},
      {23, 1, 0, 0, 18, 0, "11:01 PM"},   {24, 60, 60, 100, 7, -1, nullptr},
      {24, 60, 60, 100, 3, -2, nullptr},  {-1, 0, 0, 0, 18, -2, nullptr},
      {23, 60, 60, 100, 3, -3, nullptr},  {23, 59, 60, 100, 3, -4, nullptr},
      {23, 59, 59, 100, 18, -5, nullptr}, {23, 59, 59, -1, 3, -5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds << "."
                                    << c.hundredths << " style " << c.style);
    char buffer[DATE_TIME_TEXT_SIZE];
    std::strcpy(buffer, "keep");
    EXPECT_EQ(FormatTime(buffer, c.hours, c.minutes, c.seconds, c.hundredths, c.style), c.result);
    EXPECT_STREQ(buffer, c.text ? c.text : "keep");
  }
}

TEST(WaitsTest, ElapsedTimeBorrowsAndCountsPastMidnight) {
  struct Case {
    ClockTime start, end, difference;
    double seconds;
  } cases[] = {
      {{10, 0, 0, 0}, {10, 0, 0, 5}, {0, 0, 0, 5}, 0.05},
      {{10, 59, 59, 99}, {11, 0, 0, 0}, {0, 0, 0, 1}, 0.01},
      {{9, 5, 7, 50}, {10, 6, 5, 20}, {1, 0, 57, 70}, 3657.7},
      {{23, 59, 59, 50}, {0, 0, 1, 50}, {0, 0, 2, 0}, 2.0},
      {{12, 0, 0, 0}, {12, 0, 0, 0}, {0, 0, 0, 0}, 0.0},
      {{12, 0, 0, 1}, {12, 0, 0, 0}, {23, 59, 59, 99}, 86399.99},
  };
  for (const Case& c : cases) {
    ClockTime d{-1, -1, -1, -1};
    EXPECT_DOUBLE_EQ(ElapsedTime(c.start, c.end, &d), c.seconds);
    EXPECT_EQ(d.hours, c.difference.hours);
    EXPECT_EQ(d.minutes, c.difference.minutes);
    EXPECT_EQ(d.seconds, c.difference.seconds);
    EXPECT_EQ(d.hundredths, c.difference.hundredths);
  }
}

TEST_F(DateTimeTest, DateAndTimeComeFromTheDosClock) {
  pc::SetVirtualDateTime({1992, 1, 5, 14, 5, 9, 470});
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  ReadDate(&year, &month, &day);
  EXPECT_EQ(year, 1992);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 5);
  ReadTime(&hours, &minutes, &seconds, &hundredths);
  EXPECT_EQ(hours, 14);
  EXPECT_EQ(minutes, 5);
  EXPECT_EQ(seconds, 9);
  EXPECT_GE(hundredths, 47);
  EXPECT_LE(hundredths, 48);
  char buffer[DATE_TIME_TEXT_SIZE];
  EXPECT_EQ(DateString(buffer, 1), 0);
  EXPECT_STREQ(buffer, "920105");
  EXPECT_EQ(DateString(buffer, 7), 0);
  EXPECT_STREQ(buffer, "Jan 5, 1992");
  EXPECT_EQ(TimeString(buffer, 3), 0);
  EXPECT_STREQ(buffer, "140509");
  EXPECT_EQ(TimeString(buffer, 18), 0);
  EXPECT_STREQ(buffer, "02:05 PM");
  EXPECT_EQ(TimeString(buffer, 4), -1);
}

TEST_F(DateTimeTest, WaitRefusesArgumentsOutOfRangeWithoutWaiting) {
  struct Case {
    int hours, minutes, seconds, hundredths, result;
  } cases[] = {{24, 60, 60, 100, -1}, {-1, 0, 0, 0, -1},  {0, 60, 60, 100, -2},
               {0, 0, 60, 100, -3},   {0, 0, 0, 100, -4}, {0, 0, 0, -1, -4}};
  for (const Case& c : cases) {
    const uint64_t start = pc::NowMs();
    EXPECT_EQ(WaitFor(c.hours, c.minutes, c.seconds, c.hundredths), c.result);
    EXPECT_EQ(WaitForOrKey(c.hours, c.minutes, c.seconds, c.hundredths), c.result);
    EXPECT_EQ(pc::NowMs(), start);
  }
}

TEST_F(DateTimeTest, WaitLastsTheRequestedTime) {
  struct Case {
    pc::DateTime at;
    int seconds, hundredths;
  } cases[] = {
      {{2003, 11, 28, 9, 5, 7, 0}, 0, 5},
      {{2003, 11, 28, 9, 5, 7, 0}, 1, 0},
      {{2003, 12, 31, 23, 59, 59, 500}, 2, 0},  // across midnight
      {{2003, 12, 31, 23, 59, 59, 990}, 0, 1},
  };
  // Each starts on a whole hundredth, the resolution of the clock.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.hour << ":" << c.at.minute << ":" << c.at.second << "."
                                    << c.at.millisecond);
    pc::SetVirtualDateTime(c.at);
    const uint64_t start = pc::NowMs();
    ASSERT_EQ(WaitFor(0, 0, c.seconds, c.hundredths), 0);
    const uint64_t waited = pc::NowMs() - start;
    const uint64_t wanted = static_cast<uint64_t>(c.seconds * 1000 + c.hundredths * 10);
    EXPECT_GE(waited, wanted);
    EXPECT_LE(waited, wanted + 20) << "ends within the clock's resolution";
  }
}

// At every safe point, the latest moment at which an idle poll's sleep would end.
class SleepWatch final : public pc::SafePointClient {
 public:
  SleepWatch() { pc::AddSafePointClient(this); }
  ~SleepWatch() override { pc::RemoveSafePointClient(this); }
  bool Service(uint64_t nowMs) override {
    latestWake = std::max(latestWake, nowMs + static_cast<uint64_t>(pc::IdleSleepLimitMs()));
    return false;
  }
  uint64_t latestWake = 0;
};

TEST_F(DateTimeTest, NoIdlePollOfAWaitSleepsPastItsEnd) {
  struct Case {
    pc::DateTime at;
    int seconds, hundredths;
    bool orKey;
  } cases[] = {
      {{2003, 11, 28, 9, 5, 7, 3}, 1, 0, false},
      {{2003, 11, 28, 9, 5, 7, 3}, 1, 0, true},
      {{2003, 11, 28, 9, 5, 7, 47}, 0, 5, false},
      {{2003, 12, 31, 23, 59, 59, 995}, 0, 10, false},  // across midnight
      {{2003, 11, 28, 9, 5, 7, 0}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.at.hour << ":" << c.at.minute << ":" << c.at.second << "." << c.at.millisecond
                 << " + " << c.seconds << "." << c.hundredths << (c.orKey ? " or a key" : ""));
    pc::SetVirtualDateTime(c.at);
    const uint64_t start = pc::NowMs();
    // The wait reads its start at its first safe point, a millisecond on; it ends when the clock
    // reads that many hundredths more.
    const uint32_t startMs = pc::MsOfDay(c.at) + 1;
    const uint64_t end =
        start + (startMs / 10 + static_cast<uint32_t>(c.seconds * 100 + c.hundredths)) * 10 -
        pc::MsOfDay(c.at);
    SleepWatch watch;
    ASSERT_EQ(c.orKey ? WaitForOrKey(0, 0, c.seconds, c.hundredths)
                      : WaitFor(0, 0, c.seconds, c.hundredths),
              0);
    const uint64_t ended = pc::NowMs();
    EXPECT_GE(ended, end);
    EXPECT_LE(ended, end + 2);
    EXPECT_LE(watch.latestWake, ended) << "an idle poll could sleep past the end of the wait";
    EXPECT_GT(pc::IdleSleepLimitMs(), 0) << "after the wait, idle polls sleep again";
  }
}

TEST_F(DateTimeTest, WaitForOrKeyEndsAtAKeyAndLeavesItWaiting) {
  const uint64_t start = pc::NowMs();
  pc::headless::TypeKeyAt(start + 700, 'x', 0x2D);
  ASSERT_EQ(WaitForOrKey(0, 1, 0, 0), 0);
  const uint64_t waited = pc::NowMs() - start;
  EXPECT_GE(waited, 700u);
  EXPECT_LT(waited, 800u);
  ASSERT_EQ(KeyAvailable(), 1);
  EXPECT_EQ(ReadKey(KEYS_ALL), 'x');

  const uint64_t again = pc::NowMs();
  ASSERT_EQ(WaitForOrKey(0, 0, 3, 0), 0);
  EXPECT_GE(pc::NowMs() - again, 2990u) << "without a key the whole time passes";

  pc::headless::TypeText("y");
  const uint64_t typed = pc::NowMs();
  ASSERT_EQ(WaitForOrKey(0, 1, 0, 0), 0);
  EXPECT_LT(pc::NowMs() - typed, 10u) << "a key already waiting ends the wait at once";
  EXPECT_EQ(ReadKey(KEYS_ALL), 'y');
}

}  // namespace
