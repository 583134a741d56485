#include "screens/trend_log.h"

#include <cstdio>

#include "model/digit_stamp.h"

char TrendLines[TREND_SAMPLE_COUNT][TREND_LINE_SLOT];

void BuildTrendLines(const TrendLog& log) {
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    const int slot = TrendSlot(log, i);
    char stamp[DIGIT_STAMP_TEXT_LENGTH + 1];
    FormatDigitStamp(log.sampleTime(slot), stamp);
    std::snprintf(TrendLines[i], TREND_LINE_SLOT, "%s,%5u", stamp,
                  static_cast<unsigned>(log.samplePpm(slot)));
  }
}
