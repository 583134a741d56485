/*
 * Turns dates, times and numbers into short texts in numbered styles. FormatDate and FormatTime
 * check their values, collect the text in a TextBuilder and copy it out only at the end, which
 * keeps the caller's buffer untouched on failure. DateString and TimeString feed them from the DOS
 * clock.
 */
#include "tui/datetime/date_format.h"

#include <cstdio>
#include <cstring>

#include "tui/datetime/calendar.h"

// Indexed from 0, so month 1 is entry 0.
const char* const MONTH_NAMES[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

namespace {

// Appends to a text being built.
struct TextBuilder {
  char text[DATE_TIME_TEXT_SIZE] = {};
  int length = 0;

  // Stops after n characters, at the end of s or when 15 characters are held, whichever comes
  // first; what does not fit is dropped silently. The text stays terminated after each call.
  void Add(const char* s, int n) {
    for (int i = 0; i < n && s[i] && length < DATE_TIME_TEXT_SIZE - 1; ++i) text[length++] = s[i];
    text[length] = '\0';
  }
  void Add(const char* s) { Add(s, DATE_TIME_TEXT_SIZE); }
  void AddNumber(int value) {
    char digits[DATE_TIME_TEXT_SIZE];
    if (NumberText(digits, value, DATE_TIME_TEXT_SIZE - 1) > 0) Add(digits);
  }
  // Pads 0 to 9 with a zero but does not cut longer numbers, so callers pass values below 100.
  void AddTwoDigits(int value) {
    if (value >= 0 && value < 10) Add("0");
    AddNumber(value);
  }
  int CopyTo(char* buffer) const {
    std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
    return FORMAT_OK;
  }
};

}  // namespace

// The width counts digits and a minus sign but not the terminator, so the buffer needs width + 1
// bytes. For example, 1992 with width 3 gives 0.
int NumberText(char* buffer, int value, int width) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", value);
  if (length < 0 || length > width) return 0;
  std::memcpy(buffer, digits, static_cast<size_t>(length) + 1);
  return length;
}

int FormatDate(char* buffer, int year, int month, int day, int style) {
  // WeekdayOf gives 0 only for an invalid date, so it serves as the validity test. It must come
  // before the month is used as an index below.
  if (WeekdayOf(year, month, day) == 0) return FORMAT_BAD_DATE;
  TextBuilder t;
  switch (style) {
    case DATE_STYLE_YYMMDD:
      t.AddTwoDigits(year % 100);
      t.AddTwoDigits(month);
      t.AddTwoDigits(day);
      break;
    case DATE_STYLE_MONTH_DAY:
      // Three letters of the full name make the short one: January gives Jan.
      t.Add(MONTH_NAMES[month - 1], 3);
      t.Add(" ");
      t.AddNumber(day);
      t.Add(", ");
      if (year < 100) {
        t.Add("19");
        t.AddTwoDigits(year);
      } else {
        t.AddNumber(year);
      }
      break;
    default:
      return FORMAT_BAD_STYLE;
  }
  return t.CopyTo(buffer);
}

int FormatTime(char* buffer, int hours, int minutes, int seconds, int hundredths, int style) {
  if (style != TIME_STYLE_HHMMSS && style != TIME_STYLE_12_HOUR) return FORMAT_BAD_STYLE;
  if (hours < 0 || hours > 23) return FORMAT_BAD_HOURS;
  if (minutes < 0 || minutes > 59) return FORMAT_BAD_MINUTES;
  if (seconds < 0 || seconds > 59) return FORMAT_BAD_SECONDS;
  if (hundredths < 0 || hundredths > 99) return FORMAT_BAD_HUNDREDTHS;
  TextBuilder t;
  if (style == TIME_STYLE_HHMMSS) {
    t.AddTwoDigits(hours);
    t.AddTwoDigits(minutes);
    t.AddTwoDigits(seconds);
  } else {
    // Hour 14 becomes 02, while 12 stays as it is and gets PM.
    t.AddTwoDigits(hours > 12 ? hours - 12 : hours);
    t.Add(":");
    t.AddTwoDigits(minutes);
    t.Add(hours < 12 ? " AM" : " PM");
  }
  return t.CopyTo(buffer);
}

int DateString(char* buffer, int style) {
  int year = 0, month = 0, day = 0;
  ReadDate(&year, &month, &day);
  return FormatDate(buffer, year, month, day, style);
}

int TimeString(char* buffer, int style) {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  ReadTime(&hours, &minutes, &seconds, &hundredths);
  return FormatTime(buffer, hours, minutes, seconds, hundredths, style);
}
