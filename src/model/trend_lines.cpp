#include "model/trend_lines.h"

#include <cstdio>
#include <cstring>

#include "model/digit_stamp.h"

void FormatTrendLines(const TrendLog& log, TrendLineTexts& lines) {
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    const int slot = TrendSlot(log, i);
    char stamp[DIGIT_STAMP_TEXT_LENGTH + 1];
    FormatDigitStamp(log.sampleTime(slot), stamp);
    std::snprintf(lines[i], TREND_LINE_SLOT, "%s,%5u", stamp,
                  static_cast<unsigned>(log.samplePpm(slot)));
  }
}

void TrendFileImage(const TrendLineTexts& lines, char (&image)[TREND_FILE_SIZE]) {
  char* p = image;
  for (const char* line : lines) {
    std::memcpy(p, line, TREND_LINE_LENGTH);
    p[TREND_LINE_LENGTH] = '\r';
    p[TREND_LINE_LENGTH + 1] = '\n';
    p += TREND_LINE_LENGTH + 2;
  }
}
