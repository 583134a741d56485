/*
 * Converts between calendar times, digit stamps and text. Building a stamp splits each field into
 * a units byte and a tens byte without checking the date, so a bad date is noticed only on
 * decoding. The ISO text goes through that decoding and is empty on refusal, while the slashed
 * text is made straight from the digits and works for any stamp.
 */
#include "model/digit_stamp.h"

#include <cstdio>

#include "calendar/calendar.h"

namespace {

char DigitChar(uint8_t digit) { return digit <= 9 ? static_cast<char>('0' + digit) : '?'; }

// The two digits of value 0–99 into bytes units and tens of the stamp.
void PutPair(DigitStamp& stamp, size_t unitsIndex, int value) {
  // The remainder keeps the sign of value, so −1 stays −1 here and the next line lifts it to 99;
  // 2003 gives 3, stored as units 3 and tens 0.
  value %= 100;
  if (value < 0) value += 100;
  stamp.digits[unitsIndex] = static_cast<uint8_t>(value % 10);
  stamp.digits[unitsIndex + 1] = static_cast<uint8_t>(value / 10);
}

// The number of the digit pair at unitsIndex, or −1 when a byte is above 9.
int PairValue(const DigitStamp& stamp, size_t unitsIndex) {
  const uint8_t units = stamp.digits[unitsIndex], tens = stamp.digits[unitsIndex + 1];
  // The bytes are unsigned, so only the upper bound needs a test; −1 cannot collide with a real
  // pair, 0–99.
  if (units > 9 || tens > 9) return -1;
  return tens * 10 + units;
}

}  // namespace

int FormatDigitStamp(const DigitStamp& stamp, char* text) {
  const uint8_t* d = stamp.digits;
  const bool nineteenth = d[11] == 9 && d[10] == 9;
  const char shape[] = "MM/DD/CCYY HH:MM:SS";
  // Stamp byte shown at each position of the shape; −1 for the fixed characters and the century.
  const int source[DIGIT_STAMP_TEXT_LENGTH] = {9,  8, -1, 7,  6, -1, -1, -1, 11, 10,
                                               -1, 5, 4,  -1, 3, 2,  -1, 1,  0};
  for (int i = 0; i < DIGIT_STAMP_TEXT_LENGTH; ++i) {
    text[i] = source[i] >= 0 ? DigitChar(d[source[i]]) : shape[i];
  }
  // Overwrites the two C placeholders the loop copied from shape.
  text[6] = nineteenth ? '1' : '2';
  text[7] = nineteenth ? '9' : '0';
  text[DIGIT_STAMP_TEXT_LENGTH] = '\0';
  return DIGIT_STAMP_TEXT_LENGTH;
}

std::string DigitStampText(const DigitStamp& stamp) {
  char text[DIGIT_STAMP_TEXT_LENGTH + 1];
  FormatDigitStamp(stamp, text);
  return text;
}

std::string DigitStampIso(const DigitStamp& stamp) {
  StampTime t;
  if (!DecodeDigitStamp(stamp, &t)) return {};
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

DigitStamp MakeDigitStamp(const StampTime& time) {
  DigitStamp stamp;
  PutPair(stamp, 0, time.second);
  PutPair(stamp, 2, time.minute);
  PutPair(stamp, 4, time.hour);
  PutPair(stamp, 6, time.day);
  PutPair(stamp, 8, time.month);
  PutPair(stamp, 10, time.year);
  return stamp;
}

// Leaves time untouched on failure.
bool DecodeDigitStamp(const DigitStamp& stamp, StampTime* time) {
  const int second = PairValue(stamp, 0), minute = PairValue(stamp, 2), hour = PairValue(stamp, 4);
  const int day = PairValue(stamp, 6), month = PairValue(stamp, 8), year = PairValue(stamp, 10);
  if (second < 0 || minute < 0 || hour < 0 || day < 0 || month < 0 || year < 0) return false;
  // The century must be settled before the date check, since it decides leap years: 00 becomes
  // 2000, which has a 29 February, and 99 becomes 1999, which has none.
  const int fullYear = year == 99 ? 1999 : 2000 + year;
  if (second > 59 || minute > 59 || hour > 23 || !pc::IsValidDate(fullYear, month, day)) {
    return false;
  }
  *time = StampTime{fullYear, month, day, hour, minute, second};
  return true;
}
