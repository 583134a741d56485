// The PC's date and time from DOS, and the program's reading of the calendar (calendar/calendar.h):
// leap years, month lengths, the day of the year, a running day number and the weekday, with
// their answers for what is no date. A year below 100 means 19xx where the calendar rules need a
// full year.
#pragma once

// Today's date (DOS get-date service): a four-digit year, month 1–12, day 1–31.
void ReadDate(int* year, int* month, int* day);
// The time now (DOS get-time service): hours 0–23, minutes and seconds 0–59, hundredths 0–99.
void ReadTime(int* hours, int* minutes, int* seconds, int* hundredths);

// 1 leap year, 0 not, −1 for a year outside 0–9999.
int IsLeapYear(int year);
// Days in the month (1–12) of the year; 0 for another month.
int MonthLength(int year, int month);
// 1–366, or −1 for an invalid date or a year outside 0–9999.
int DayOfYear(int year, int month, int day);
// Days since 31 December 1899 (1 January 1900 is day 1), or 0 for an invalid date. Years from
// 1000 to 9999 are counted in the Gregorian calendar; before 1900 the count is 0 or negative.
int DayNumber(int year, int month, int day);
// 1 Monday … 7 Sunday, or 0 for an invalid date.
int WeekdayOf(int year, int month, int day);
