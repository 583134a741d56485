// Folder tui/datetime/: the DOS clock, the calendar rules, dates and times as text, elapsed time
// and waits. It stands on tui/screen/'s interrupt call and keyboard alone.
//
// Dates and times as text, in numbered styles.
#pragma once

#include "tui/datetime/calendar.h"  // ReadDate and ReadTime, which DateString and TimeString use

// A buffer of this size holds any text of NumberText (width below it), FormatDate and FormatTime.
inline constexpr int DATE_TIME_TEXT_SIZE = 16;

// Date styles.
inline constexpr int DATE_STYLE_YYMMDD = 1;     // 920105
inline constexpr int DATE_STYLE_MONTH_DAY = 7;  // Jan 5, 1992
// Time styles.
inline constexpr int TIME_STYLE_HHMMSS = 3;    // 140509
inline constexpr int TIME_STYLE_12_HOUR = 18;  // 02:05 PM

// Results.
inline constexpr int FORMAT_OK = 0;
inline constexpr int FORMAT_BAD_STYLE = -1;
inline constexpr int FORMAT_BAD_DATE = -2;
inline constexpr int FORMAT_BAD_HOURS = -2;
inline constexpr int FORMAT_BAD_MINUTES = -3;
inline constexpr int FORMAT_BAD_SECONDS = -4;
inline constexpr int FORMAT_BAD_HUNDREDTHS = -5;

extern const char* const MONTH_NAMES[12];

// The value in decimal and its length; 0 with nothing written when it is longer than width.
int NumberText(char* buffer, int value, int width);
// The date in the style; on failure (FORMAT_BAD_DATE, then FORMAT_BAD_STYLE) the buffer is left
// as it was. A year below 100 is 19xx.
int FormatDate(char* buffer, int year, int month, int day, int style);
// The time in the style; the style, hours, minutes, seconds and hundredths are tested in that
// order, and on failure the buffer is left as it was.
int FormatTime(char* buffer, int hours, int minutes, int seconds, int hundredths, int style);
// Today's date and the time now, formatted.
int DateString(char* buffer, int style);
int TimeString(char* buffer, int style);
