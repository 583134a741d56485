#include "ctl/trend_chart_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/digit_stamp.h"
#include "support/trend_fixture.h"

namespace {

using namespace trend_fixture;

// The chart's lines, each as its characters (UTF-8 sequences).
using Cells = std::vector<std::string>;
std::vector<Cells> Lines(const std::string& text) {
  std::vector<Cells> lines(1);
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    size_t length = 1;
    while (i + length < text.size() && (static_cast<uint8_t>(text[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    lines.back().push_back(text.substr(i, length));
    i += length;
  }
  EXPECT_TRUE(lines.back().empty()) << "the text ends with a line feed";
  lines.pop_back();
  return lines;
}

std::string Join(const Cells& cells, size_t from = 0, size_t count = std::string::npos) {
  std::string text;
  for (size_t i = from; i < cells.size() && i - from < count; ++i) text += cells[i];
  return text;
}

// Line of chart row r (0 the bottom row of 16): the title is line 0.
size_t LineOfRow(int row) { return 1 + (TREND_TEXT_ROWS - 1 - row); }

const char* const kEighths[] = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                "\u2585", "\u2586", "\u2587", "\u2588"};
const std::string kLine = "\u2500";

// The known trend 80 wide: the scale "1000" and its axis in 5 columns, 69 samples (31 to 99) in
// columns 5 to 73, a blank, the names from column 75; 16 rows of 8 steps, 128 steps for 1000 PPM.
TEST(TrendChartTextTest, RowsOfTheKnownTrend) {
  const std::vector<Cells> lines = Lines(TrendChartText(RiseLog(), RiseZone(), 4, 80));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(Join(lines[0]), "ZONE 05 TREND CHART  MACHINE RM");
  EXPECT_EQ(Join(lines[LineOfRow(15)], 0, 5), "1000\u2524");
  EXPECT_EQ(Join(lines[LineOfRow(14)], 0, 5), "    \u2502");
  EXPECT_EQ(Join(lines[LineOfRow(7)], 0, 5), " 500\u2524") << "500 PPM is 64 steps: row 7";
  EXPECT_EQ(
      Join(lines[17]), "   0\u2514" + [] {
        std::string rule;
        for (int i = 0; i < 69; ++i) rule += "\u2500";
        return rule;
      }());
  EXPECT_EQ(Join(lines[18]), "     " + DigitStampText(RiseStamp(31)) + "      " +
                                 DigitStampText(RiseStamp(65)) + "      " +
                                 DigitStampText(RiseStamp(99)));

  // A cell after the end of its line (the blanks are cut) is a blank.
  auto cell = [&lines](int sample, int row) {
    const Cells& line = lines[LineOfRow(row)];
    const size_t col = static_cast<size_t>(5 + sample - 31);
    return col < line.size() ? line[col] : std::string(" ");
  };
  const std::string cross = "\u253C", end = "\u2534";  // ┼ ┴
  const struct {
    int sample, row;
    std::string cell;
  } cases[] = {
      {31, 0, " "},
      {39, 0, " "},
      {39, 1, kLine},  // flat at 0, LEAK's line
      {40, 0, kEighths[3]},
      {40, 1, kLine},  // 20 PPM: 2.56 steps
      // LEAK 100 at 13 steps: 80 PPM (10) stays below it, 100 and 120 (15) end on its row, 140
      // (18) goes on above.
      {43, 1, kLine},
      {44, 0, kEighths[8]},
      {44, 1, end},
      {44, 2, " "},
      {45, 1, end},
      {46, 1, cross},
      {89, 1, cross},
      {53, 4, kLine},
      {54, 4, end},
      {54, 5, " "},
      {56, 4, cross},  // SPILL
      {63, 7, kLine},
      {64, 7, end},
      {64, 8, " "},
      {65, 7, cross},  // EVAC
      {kGap, 0, " "},
      {kGap, 1, kLine},
      {kGap, 4, kLine},
      {kGap, 7, kLine},
      {89, 15, kEighths[8]},
      {88, 15, kEighths[5]},
      {90, 15, kEighths[2]},  // 1000 the top
      {99, 7, end},
      {99, 8, " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell(c.sample, c.row), c.cell) << "sample " << c.sample << " row " << c.row;
  }
  // The levels named one blank after the plot on their rows, no name elsewhere.
  const struct {
    int row;
    const char* name;
  } levels[] = {{1, "LEAK"}, {4, "SPILL"}, {7, "EVAC"}};
  for (const auto& l : levels)
    EXPECT_EQ(Join(lines[LineOfRow(l.row)], 74), std::string(" ") + l.name);
  for (int row : {0, 2, 3, 5, 6, 8, 15}) {
    EXPECT_LE(lines[LineOfRow(row)].size(), 74u) << "row " << row << " ends at the plot";
  }
}

// Levels that share a row are all named, apart from the bars and from each other, and their
// line stays whole under bars that cross it.
TEST(TrendChartTextTest, LevelsOnOneRowAreAllNamedApartFromTheBars) {
  TrendLog log = FlatLog();
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) log.setSamplePpm(i, 5000);
  ZoneParams zone = RiseZone();
  zone.setLeakLevelPpm(100);   // 3 of the 128 steps of 5000 PPM
  zone.setSpillLevelPpm(250);  // 6
  zone.setEvacLevelPpm(4000);
  const std::vector<Cells> lines = Lines(TrendChartText(log, zone, 0, 80));
  ASSERT_EQ(lines.size(), 19u);
  std::string crossings;
  for (int i = 0; i < 80 - 5 - 1 - 10; ++i) crossings += "\u253C";
  EXPECT_EQ(Join(lines[LineOfRow(0)]), "    \u2502" + crossings + " LEAK SPILL");
  EXPECT_EQ(Join(lines[LineOfRow(12)], 5 + 64), " EVAC") << "4000 PPM: 102 steps, row 12";
}

TEST(TrendChartTextTest, WidthHonoured) {
  const struct {
    int width;
    int samples;  // shown, the newest
    int timesShown;
  } cases[] = {{200, 100, 3}, {111, 100, 3}, {110, 99, 3}, {80, 69, 3}, {70, 59, 3},
               {69, 58, 2},   {40, 29, 1},   {12, 1, 0},   {3, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const std::vector<Cells> lines = Lines(TrendChartText(RiseLog(), RiseZone(), 4, c.width));
    ASSERT_EQ(lines.size(), 19u);
    for (const Cells& line : lines) {
      // At the least the scale and its axis, one sample, a blank and a name.
      EXPECT_LE(static_cast<int>(line.size()), std::max(c.width, 4 + 1 + 1 + 1 + 5));
      EXPECT_TRUE(line.empty() || line.back() != " ") << "no trailing blank";
    }
    EXPECT_EQ(static_cast<int>(lines[17].size()), 5 + c.samples) << "the baseline";
    const Cells& bottom = lines[LineOfRow(0)];
    EXPECT_EQ(bottom[5 + c.samples - 1], kEighths[8]) << "sample 99 (500 PPM) last";
    const std::string times = Join(lines[18]);
    int shown = 0;
    const TrendLog log = RiseLog();  // sample k in slot k, the gap's stamp too
    for (int k = 0; k < TREND_SAMPLE_COUNT; ++k) {
      if (times.find(DigitStampText(log.sampleTime(k))) != std::string::npos) ++shown;
    }
    EXPECT_EQ(shown, c.timesShown);
    if (c.timesShown >= 2) {
      EXPECT_EQ(times.substr(5, 19), DigitStampText(RiseStamp(100 - c.samples)));
    }
  }
}

TEST(TrendChartTextTest, FlatLineAtZeroAndTheTitle) {
  ZoneParams zone;
  zone.setLocation(
      "\x01"
      "B\x82"
      "R  ");  // a control byte and a code page byte, blanks after
  const std::vector<Cells> lines = Lines(TrendChartText(FlatLog(), zone, 15, 80));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(Join(lines[0]), "ZONE 16 TREND CHART  \u263AB\u00E9R");
  EXPECT_EQ(Join(lines[LineOfRow(15)]), "1\u2524") << "a scale of 1 PPM, no bar";
  EXPECT_EQ(Join(lines[LineOfRow(0)], 0, 2), " \u2502");
  // "1" and the axis, 62 samples, a blank, the three levels at 0 all named.
  EXPECT_EQ(Join(lines[LineOfRow(0)], 64), " LEAK SPILL EVAC");
  EXPECT_EQ(lines[17].size(), 2u + 62u);
  EXPECT_EQ(lines[LineOfRow(0)][2], kLine);
  for (int row = 1; row < 15; ++row) EXPECT_EQ(Join(lines[LineOfRow(row)]), " \u2502");
  EXPECT_EQ(TrendChartTitle(zone, 15), "ZONE 16 TREND CHART  \u263AB\u00E9R");
  EXPECT_EQ(TrendChartTitle(ZoneParams{}, 0), "ZONE 01 TREND CHART");
}

}  // namespace
