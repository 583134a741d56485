#include "model/trend_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A log whose sample k holds k PPM, with the newest sample in slot 41.
TrendLog Numbered() {
  TrendLog log;
  log.setNextSample(42);
  for (int k = 0; k < TREND_SAMPLE_COUNT; ++k) log.setSamplePpm(k, static_cast<uint16_t>(k));
  return log;
}

TEST(TrendLinesTest, NewestFirstInto25Characters) {
  TrendLineTexts lines;
  FormatTrendLines(Numbered(), lines);
  EXPECT_STREQ(lines[0], "00/00/2000 00:00:00,   41");
  EXPECT_STREQ(lines[41], "00/00/2000 00:00:00,    0");
  EXPECT_STREQ(lines[42], "00/00/2000 00:00:00,   99");
  for (const char* line : lines) EXPECT_EQ(std::strlen(line), size_t{TREND_LINE_LENGTH});
}

TEST(TrendLinesTest, TheFileIsTheLinesEachWithCrLf) {
  TrendLineTexts lines;
  FormatTrendLines(Numbered(), lines);
  char image[TREND_FILE_SIZE];
  std::memset(image, 'x', sizeof image);
  TrendFileImage(lines, image);
  std::string expected;
  for (const char* line : lines) expected += std::string(line) + "\r\n";
  ASSERT_EQ(expected.size(), size_t{TREND_FILE_SIZE});
  EXPECT_EQ(std::string(image, sizeof image), expected);
}

}  // namespace
