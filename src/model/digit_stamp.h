// The monitor's date and time: twelve bytes of one decimal digit each, least significant first
// (seconds units, seconds tens, minutes …, year tens). Used by every log, the zone peak time and
// the clock setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t DIGIT_STAMP_SIZE = 12;
// Length of the MM/DD/CCYY HH:MM:SS text; the output of FormatDigitStamp needs one byte more.
inline constexpr int DIGIT_STAMP_TEXT_LENGTH = 19;

struct DigitStamp {
  uint8_t digits[DIGIT_STAMP_SIZE] = {};
};
static_assert(sizeof(DigitStamp) == DIGIT_STAMP_SIZE);

// A calendar date and time as a stamp can carry it (years 1999 to 2098).
struct StampTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

constexpr DigitStamp LoadDigitStamp(const uint8_t* p) {
  DigitStamp stamp;
  for (size_t i = 0; i < DIGIT_STAMP_SIZE; ++i) stamp.digits[i] = p[i];
  return stamp;
}

constexpr void StoreDigitStamp(uint8_t* p, const DigitStamp& stamp) {
  for (size_t i = 0; i < DIGIT_STAMP_SIZE; ++i) p[i] = stamp.digits[i];
}

// Writes the 19-character text MM/DD/CCYY HH:MM:SS and its terminating zero into text (at least
// 20 bytes) and returns 19. The century is 19 for the year digits 99 and 20 otherwise. A byte
// above 9 shows as "?", so the text keeps its 19 characters whatever the stamp holds.
int FormatDigitStamp(const DigitStamp& stamp, char* text);
std::string DigitStampText(const DigitStamp& stamp);
// The stamp as an ISO 8601 local time, "2003-11-28T09:05:07"; "" when DecodeDigitStamp refuses it.
std::string DigitStampIso(const DigitStamp& stamp);

// The stamp of a date and time; the year is kept within its century (the stamp holds two digits),
// other fields are taken modulo their digit range so every byte stays 0–9.
DigitStamp MakeDigitStamp(const StampTime& time);

// The date and time of a stamp; false when a byte is above 9 or the fields are not a real date
// and time (month 13, 31 April, 24 o'clock …).
bool DecodeDigitStamp(const DigitStamp& stamp, StampTime* time);
