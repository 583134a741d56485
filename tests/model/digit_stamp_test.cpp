#include "model/digit_stamp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A stamp from its digits in reading order: month, day, year, hours, minutes, seconds.
DigitStamp Stamp(int mm, int dd, int yy, int hh, int mi, int ss) {
  DigitStamp s;
  const int pairs[6] = {ss, mi, hh, dd, mm, yy};
  for (int i = 0; i < 6; ++i) {
    s.digits[2 * i] = static_cast<uint8_t>(pairs[i] % 10);
    s.digits[2 * i + 1] = static_cast<uint8_t>(pairs[i] / 10);
  }
  return s;
}

TEST(DigitStamp, FormatsMonthDayCenturyYearAndTime) {
  const struct {
    DigitStamp stamp;
    const char* text;
  } cases[] = {
      {Stamp(11, 28, 3, 9, 5, 7), "11/28/2003 09:05:07"},
      {Stamp(12, 31, 99, 23, 59, 59), "12/31/1999 23:59:59"},
      {Stamp(1, 1, 0, 0, 0, 0), "01/01/2000 00:00:00"},
      {Stamp(6, 15, 98, 12, 0, 1), "06/15/2098 12:00:01"},
      {DigitStamp{}, "00/00/2000 00:00:00"},
  };
  for (const auto& c : cases) {
    char text[20];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(FormatDigitStamp(c.stamp, text), 19);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(DigitStampText(c.stamp), c.text);
  }
}

TEST(DigitStamp, BytesAboveNineKeepTheTextAt19Characters) {
  DigitStamp s = Stamp(11, 28, 99, 9, 5, 7);
  s.digits[0] = 10;    // seconds units
  s.digits[9] = 255;   // month tens
  s.digits[11] = 200;  // year tens: no longer the pair 99
  char text[21];
  text[20] = '#';  // the byte after the output stays
  EXPECT_EQ(FormatDigitStamp(s, text), 19);
  EXPECT_STREQ(text, "?1/28/20?9 09:05:0?");
  EXPECT_EQ(text[20], '#');

  DigitStamp all;
  std::memset(all.digits, 0xFF, sizeof all.digits);
  EXPECT_EQ(DigitStampText(all), "?\?/?\?/20?\? ?\?:?\?:?\?");
}

TEST(DigitStamp, MakeGivesDigitsLeastSignificantFirst) {
  const DigitStamp s = MakeDigitStamp({2003, 11, 28, 9, 5, 7});
  const uint8_t expected[12] = {7, 0, 5, 0, 9, 0, 8, 2, 1, 1, 3, 0};
  EXPECT_EQ(std::memcmp(s.digits, expected, 12), 0);
  EXPECT_EQ(DigitStampText(MakeDigitStamp({1999, 12, 31, 23, 59, 58})), "12/31/1999 23:59:58");
  // Out-of-range fields still give digits 0–9.
  const DigitStamp odd = MakeDigitStamp({2150, 1, 1, 0, -1, 130});
  for (uint8_t d : odd.digits) EXPECT_LE(d, 9);
}

TEST(DigitStamp, DecodeAcceptsRealTimesOnly) {
  StampTime t;
  ASSERT_TRUE(DecodeDigitStamp(Stamp(2, 29, 4, 23, 59, 59), &t));
  EXPECT_EQ(t.year, 2004);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 23);
  ASSERT_TRUE(DecodeDigitStamp(Stamp(1, 1, 99, 0, 0, 0), &t));
  EXPECT_EQ(t.year, 1999);
  ASSERT_TRUE(DecodeDigitStamp(Stamp(1, 1, 98, 0, 0, 0), &t));
  EXPECT_EQ(t.year, 2098);

  const DigitStamp bad[] = {
      Stamp(2, 29, 3, 0, 0, 0), Stamp(4, 31, 3, 0, 0, 0), Stamp(13, 1, 3, 0, 0, 0),
      Stamp(0, 1, 3, 0, 0, 0),  Stamp(1, 0, 3, 0, 0, 0),  Stamp(1, 1, 3, 24, 0, 0),
      Stamp(1, 1, 3, 0, 60, 0), Stamp(1, 1, 3, 0, 0, 60), DigitStamp{},
  };
  for (const DigitStamp& s : bad) {
    EXPECT_FALSE(DecodeDigitStamp(s, &t)) << DigitStampText(s);
  }
  DigitStamp big = Stamp(1, 1, 3, 0, 0, 0);
  big.digits[4] = 12;
  EXPECT_FALSE(DecodeDigitStamp(big, &t));
}

TEST(DigitStamp, IsoTextOfRealTimesAndEmptyOtherwise) {
  DigitStamp aboveNine = Stamp(11, 28, 3, 9, 5, 7);
  aboveNine.digits[1] = 10;  // seconds tens
  const struct {
    DigitStamp stamp;
    const char* iso;
  } cases[] = {
      {Stamp(11, 28, 3, 9, 5, 7), "2003-11-28T09:05:07"},
      {Stamp(12, 31, 99, 23, 59, 59), "1999-12-31T23:59:59"},
      {Stamp(2, 29, 4, 0, 0, 0), "2004-02-29T00:00:00"},
      {Stamp(6, 15, 98, 12, 0, 1), "2098-06-15T12:00:01"},
      {Stamp(2, 29, 3, 0, 0, 0), ""},
      {Stamp(1, 1, 3, 24, 0, 0), ""},
      {DigitStamp{}, ""},
      {aboveNine, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitStampIso(c.stamp), c.iso) << DigitStampText(c.stamp);
}

}  // namespace
