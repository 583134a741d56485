#include "screens/trend_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/blocks.h"
#include "model/digit_stamp.h"

namespace {

// Sample slot k carries PPM 1000 + k and a stamp of its own, so that a line names its slot.
TrendLog NumberedLog(uint16_t nextSample) {
  TrendLog log;
  log.setNextSample(nextSample);
  for (int k = 0; k < TREND_SAMPLE_COUNT; ++k) {
    log.setSamplePpm(k, static_cast<uint16_t>(1000 + k));
    log.setSampleTime(k, MakeDigitStamp({2003, 1 + k % 12, 1 + k % 28, k % 24, k % 60, k % 60}));
  }
  return log;
}

std::string LineOfSlot(const TrendLog& log, int k) {
  const std::string ppm = std::to_string(log.samplePpm(k));
  return DigitStampText(log.sampleTime(k)) + "," + std::string(5 - ppm.size(), ' ') + ppm;
}

TEST(TrendLinesTest, SampleLineShape) {
  TrendLog log;
  log.setNextSample(1);
  log.setSampleTime(0, MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  log.setSamplePpm(0, 7);
  BuildTrendLines(log);
  EXPECT_STREQ(TrendLines[0], "11/28/2003 09:05:07,    7");
  EXPECT_STREQ(TrendLines[1], "00/00/2000 00:00:00,    0") << "slot 99 of an empty log";
}

TEST(TrendLinesTest, NewestFirstRoundTheRing) {
  struct Case {
    uint16_t nextSample;
    int line, slot;
  };
  const Case cases[] =
      {
          {0, 0, 99},     {0, 1, 98},      {0, 99, 0}, {5, 0, 4},   {5, 4, 0},
          {5, 5, 99},     {1, 0, 0},       {1, 1, 99}, {99, 0, 98}, {100, 0, 99},
          {65535, 0, 34}, {65535, 35, 99},  // a nextSample above 99 counts modulo 100
      };
  for (const Case& c : cases) {
    const TrendLog log = NumberedLog(c.nextSample);
    BuildTrendLines(log);
    EXPECT_EQ(TrendLines[c.line], LineOfSlot(log, c.slot))
        << "nextSample " << c.nextSample << " line " << c.line;
  }
}

TEST(TrendLinesTest, WorstBytesKeepEveryLineAt25Characters) {
  TrendLog log;
  std::memset(log.bytes, 0xFF, TREND_LOG_SIZE);  // nextSample 65535, digits 255, PPM 65535
  std::memset(TrendLines, 'x', sizeof TrendLines);
  BuildTrendLines(log);
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    ASSERT_EQ(std::strlen(TrendLines[i]), static_cast<size_t>(TREND_LINE_LENGTH)) << i;
    EXPECT_STREQ(TrendLines[i], "?\?/?\?/20?\? ?\?:?\?:?\?,65535");
  }
}

}  // namespace
