/*
 * Turns two checked six-digit texts into the clock block, built in a local first.
 */
#include "model/clock_set.h"

namespace {

constexpr int kClockTextLength = 6;  // yymmdd, HHMMSS

bool IsSixDigits(const char* text) {
  for (int i = 0; i < kClockTextLength; ++i) {
    // A shorter text fails here at its terminating zero, so nothing beyond it is read.
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return text[kClockTextLength] == '\0';
}

}  // namespace

bool ClockSetFromTexts(const char* date, const char* time, ClockSet* block) {
  if (!IsSixDigits(date) || !IsSixDigits(time)) return false;
  ClockSet built;
  for (int i = 0; i < kClockTextLength; ++i) {
    // The text starts with its highest digit, the block with its lowest: "090507" becomes 7, 0, 5,
    // 0, 9, 0.
    built.bytes[i] = static_cast<uint8_t>(time[kClockTextLength - 1 - i] - '0');
    built.bytes[kClockTextLength + i] = static_cast<uint8_t>(date[kClockTextLength - 1 - i] - '0');
  }
  *block = built;
  return true;
}
