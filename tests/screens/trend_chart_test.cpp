#include "screens/trend_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "link/block_transfers_test_support.h"
#include "model/device_image.h"
#include "pc/host/speaker.h"
#include "pc/keyboard.h"
#include "screens/edit_test_support.h"
#include "screens/trend_log.h"
#include "support/probe.h"
#include "support/trend_fixture.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"
#include "tui/screen/video.h"
#include "tui/window_test_support.h"

namespace {

using namespace link_test;
using namespace trend_fixture;
using window_test::kPageBytes;
using window_test::TextMemory;

constexpr uint8_t kF2 = pc::SCAN_F1 + 1;
constexpr uint8_t kLower = 0xDC, kFull = 0xDB, kLine = 0xC4;

// The chart's cells, for the known trend of 1000 PPM at the top on 18 rows of 2 steps: plot row
// 20 at the bottom to row 3 at the top, the baseline on row 21, the times on row 22; sample i of
// the newest 63 (37 to 99) in column 9 + i − 37.
constexpr int kPlotColumn = 9;
int ColumnOf(int sample, int first = 37) { return kPlotColumn + sample - first; }

uint8_t WindowAttr() { return MakeAttribute(WindowColors.fg, WindowColors.bg); }
uint8_t AlertAttr() { return MakeAttribute(AlertColors.fg, AlertColors.bg); }

// The columns of a row that hold a character.
std::set<int> ColumnsWith(int row, uint8_t ch) {
  std::set<int> columns;
  for (int col = 0; col < 80; ++col) {
    if (pc::headless::CharAt(row, col) == ch) columns.insert(col);
  }
  return columns;
}

class TrendChartScreenTest : public edit_test::EditScreenTest {
 protected:
  void SetUp() override {
    EditScreenTest::SetUp();
    MousePresent = 0;
    PointerLevel = -1;
  }
};

TEST_F(TrendChartScreenTest, CellsOfTheKnownTrend) {
  probe::At(100, [] {
    // The window, its title and shadow.
    EXPECT_EQ(Char(2, 1), 0xDA);
    EXPECT_EQ(Char(23, 77), 0xD9);
    EXPECT_EQ(Text(2, 30, 19), "ZONE 05 TREND CHART");
    EXPECT_EQ(Attr(2, 30), WindowAttr());
    EXPECT_EQ(Attr(24, 3), MakeAttribute(CGA_LIGHT_GREY, CGA_BLACK)) << "the shadow below";
    EXPECT_EQ(Attr(10, 79), MakeAttribute(CGA_LIGHT_GREY, CGA_BLACK)) << "and beside";
    // The scale: the top, its half where EVAC stands, 0 on the baseline.
    EXPECT_EQ(Text(3, 2, 7), "  1000\xB4");
    EXPECT_EQ(Text(12, 2, 7), "   500\xB4");
    EXPECT_EQ(Text(4, 2, 7), "      \xB3");
    EXPECT_EQ(Text(21, 2, 8), "     0\xC0\xC4");
    EXPECT_EQ(ColumnsWith(21, kLine).size(), 63u) << "the baseline under the 63 samples";
    // Bars: sample 40 (20 PPM) one half row, 64 (500 PPM) nine rows, 89 (1000) to the top.
    const struct {
      int sample, row;
      uint8_t ch;
    } cells[] = {
        {39, 20, ' '},   {40, 20, kLower}, {40, 18, ' '},    {64, 20, kFull}, {64, 13, kFull},
        {64, 12, kFull}, {64, 11, ' '},    {65, 11, kLower}, {89, 3, kFull},  {88, 3, kLower},
        {90, 3, ' '},    {99, 12, kFull},  {99, 11, ' '},    {kGap, 20, ' '}, {kGap, 16, ' '},
    };
    for (const auto& c : cells) {
      EXPECT_EQ(Char(c.row, ColumnOf(c.sample)), c.ch) << "sample " << c.sample << " row " << c.row;
    }
    EXPECT_EQ(ColumnsWith(3, kFull), std::set<int>{ColumnOf(89)})
        << "only 1000 PPM reaches the top";
    EXPECT_EQ(Attr(20, ColumnOf(64)), WindowAttr());
    // The levels: LEAK 100 on row 19, SPILL 300 on row 15, EVAC 500 on row 12, a line in the
    // alert colours where no bar covers it and its name at the right edge.
    const struct {
      int row;
      const char* name;
      int firstBar;  // the first sample whose bar reaches the row
    } levels[] = {{19, "LEAK ", 43}, {15, "SPILL", 54}, {12, "EVAC ", 62}};
    for (const auto& l : levels) {
      SCOPED_TRACE(l.name);
      EXPECT_EQ(Text(l.row, 72, 5), l.name);
      EXPECT_EQ(Attr(l.row, 72), AlertAttr());
      EXPECT_EQ(Attr(l.row, 76), AlertAttr());
      for (int sample = 37; sample <= 99; ++sample) {
        const int col = ColumnOf(sample);
        EXPECT_EQ(Attr(l.row, col), AlertAttr()) << sample;
        const bool bar = sample >= l.firstBar && sample != kGap;
        if (bar) {
          EXPECT_TRUE(Char(l.row, col) == kFull || Char(l.row, col) == kLower) << sample;
        } else {
          EXPECT_EQ(Char(l.row, col), kLine) << sample;
        }
      }
      EXPECT_EQ(Attr(l.row + 1, ColumnOf(37)), WindowAttr()) << "the row under the level";
    }
    // The first, middle and last times of the samples shown.
    EXPECT_EQ(Text(22, 9, 19), "11/28/2003 09:15:00");   // sample 37
    EXPECT_EQ(Text(22, 31, 19), "11/28/2003 17:00:00");  // sample 68
    EXPECT_EQ(Text(22, 53, 19), "11/29/2003 00:45:00");  // sample 99
  });
  probe::Type(200, "\x1b");
  const std::vector<uint8_t> before = TextMemory(kPageBytes);
  ShowTrendChart(RiseLog(37), RiseZone(), 4);
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(TextMemory(kPageBytes), before);
}

TEST_F(TrendChartScreenTest, FlatLineAtZeroWithLevelsAtZero) {
  probe::At(100, [] {
    EXPECT_EQ(Text(3, 2, 7), "     1\xB4") << "a scale of 1 PPM";
    EXPECT_EQ(Text(12, 2, 7), "      \xB3") << "no half of an odd top";
    EXPECT_EQ(Text(21, 2, 7), "     0\xC0");
    for (int row = 3; row <= 19; ++row) {
      EXPECT_EQ(Text(row, kPlotColumn, 63), std::string(63, ' ')) << "no bar on row " << row;
    }
    EXPECT_EQ(ColumnsWith(20, kLine).size(), 63u) << "the three levels on the bottom row";
    EXPECT_EQ(Text(20, 72, 5), "EVAC ") << "the highest name of the row";
    EXPECT_EQ(Attr(20, 72), AlertAttr());
    EXPECT_EQ(Text(22, 9, 19), "11/28/2003 09:15:00");
  });
  probe::TypeExtended(200, kF2);  // F2 closes it too
  ShowTrendChart(FlatLog(), ZoneParams{}, 0);
  EXPECT_EQ(probe::Pending(), 0);
}

TEST_F(TrendChartScreenTest, ScrollKeys) {
  struct Step {
    uint8_t scan;
    int first;  // the sample in the first column afterwards
  };
  const Step steps[] = {
      {pc::SCAN_RIGHT, 37},  // already the newest
      {pc::SCAN_LEFT, 36},   {pc::SCAN_LEFT, 35},      {pc::SCAN_RIGHT, 36},
      {pc::SCAN_HOME, 0},    {pc::SCAN_LEFT, 0},       {pc::SCAN_PAGE_DOWN, 37},
      {pc::SCAN_PAGE_UP, 0}, {pc::SCAN_RIGHT, 1},      {pc::SCAN_END, 37},
      {pc::SCAN_PAGE_UP, 0}, {pc::SCAN_PAGE_DOWN, 37}, {pc::SCAN_PAGE_DOWN, 37},
  };
  uint64_t t = 100;
  for (const Step& s : steps) {
    probe::TypeExtended(t, s.scan);
    probe::At(t + 50, [s] {
      SCOPED_TRACE(testing::Message() << "scan " << int(s.scan) << " first " << s.first);
      // Sample 89, the only one at the top, and the gap under the level lines.
      std::set<int> top;
      if (89 - s.first < 63) top.insert(ColumnOf(89, s.first));
      EXPECT_EQ(ColumnsWith(3, kFull), top);
      for (int sample = std::max(40, s.first); sample < s.first + 63; ++sample) {
        EXPECT_EQ(Char(20, ColumnOf(sample, s.first)) == ' ', sample == kGap)
            << "from the rise on, only the gap is empty: " << sample;
      }
      EXPECT_EQ(Text(22, 9, 19), DigitStampText(RiseStamp(s.first)));
      EXPECT_EQ(Text(22, 53, 19), DigitStampText(RiseStamp(s.first + 62)));
      EXPECT_EQ(Text(12, 2, 6), "   500") << "the scale stays";
    });
    t += 100;
  }
  probe::Type(t, "\x1b");
  ShowTrendChart(RiseLog(), RiseZone(), 4);
  EXPECT_EQ(probe::Pending(), 0);
}

// Get Trend data: F2 in the list shows the chart, Escape (or F2) gives back the list exactly as
// it was, which goes on from where it was; nothing more is read from the monitor.
TEST_F(TrendChartScreenTest, F2InTheTrendListAndBack) {
  DeviceImage.zones[4] = RiseZone();
  const TrendLog log = RiseLog(37);
  const Bytes block(log.bytes, log.bytes + TREND_LOG_SIZE);
  AnswerAt(8, ReadResponse(block));
  // Zone 5 in the chooser: items 0-3 are zones 1-4, then a separator.
  for (int i = 0; i < 5; ++i) probe::TypeExtended(10, pc::SCAN_DOWN);
  probe::Type(11, "\r");
  // In the list: 45 down (the bar on the last row, line 26 the first shown), then a page up
  // (line 6 the first shown, the bar on line 25).
  for (int i = 0; i < 45; ++i) probe::TypeExtended(3000 + 10 * i, pc::SCAN_DOWN);
  probe::TypeExtended(3500, pc::SCAN_PAGE_UP);
  std::vector<uint8_t> list;
  probe::At(3600, [&list] {
    list = TextMemory(kPageBytes);
    EXPECT_EQ(Text(4, 26, 25), std::string(TrendLines[6]).substr(0, 25)) << "scrolled";
    EXPECT_EQ(Attr(23, 26), MakeAttribute(WindowColors.bg, WindowColors.fg)) << "the bar";
  });
  uint64_t t = 3700;
  for (uint8_t close : {uint8_t{pc::SCAN_ESCAPE}, kF2}) {
    probe::TypeExtended(t, kF2);
    probe::At(t + 100, [] {
      EXPECT_EQ(Text(2, 30, 19), "ZONE 05 TREND CHART");
      EXPECT_EQ(ColumnsWith(3, kFull), std::set<int>{ColumnOf(89)});
      EXPECT_EQ(Text(19, 72, 4), "LEAK");
      EXPECT_FALSE(pc::headless::CursorVisible());
    });
    probe::TypeExtended(t + 200, pc::SCAN_HOME);  // scrolled, and still all given back
    if (close == pc::SCAN_ESCAPE) {
      probe::Type(t + 300, "\x1b");
    } else {
      probe::TypeExtended(t + 300, kF2);
    }
    probe::At(t + 400, [&list] { EXPECT_EQ(TextMemory(kPageBytes), list); });
    t += 500;
  }
  probe::TypeExtended(t, pc::SCAN_UP);  // the list goes on from its bar
  probe::At(t + 100, [] {
    EXPECT_EQ(Attr(22, 26), MakeAttribute(WindowColors.bg, WindowColors.fg)) << "the bar";
    EXPECT_EQ(Attr(23, 26), MakeAttribute(WindowColors.fg, WindowColors.bg));
  });
  probe::Type(t + 200, "\x1b\x1b");  // the list, then the save prompt
  const uint32_t tones = pc::TonesSounded();
  GetTrendCommand();
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(pc::TonesSounded(), tones) << "F2 is taken without the error beep";
  EXPECT_EQ(peer->SentBytes(), ReadRequest(1, 48 + 4, 1502)) << "one read only";
}

}  // namespace
