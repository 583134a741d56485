#include "model/trend_chart.h"

#include <gtest/gtest.h>

#include "support/trend_fixture.h"

namespace {

using namespace trend_fixture;

TEST(TrendChartTest, SamplesRunOldestToNewestRoundTheRing) {
  for (uint16_t nextSample : {0, 1, 37, 99, 137}) {
    SCOPED_TRACE(nextSample);
    const TrendChart chart = MakeTrendChart(RiseLog(nextSample % 100), RiseZone());
    TrendLog shifted = RiseLog(nextSample % 100);
    shifted.setNextSample(nextSample);  // above 99 counts modulo 100
    const TrendChart same = MakeTrendChart(shifted, RiseZone());
    for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
      EXPECT_EQ(chart.samples[i].ppm, RisePpm(i)) << i;
      EXPECT_EQ(chart.samples[i].gap, i == kGap) << i;
      EXPECT_EQ(same.samples[i].ppm, RisePpm(i)) << i;
    }
    EXPECT_EQ(DigitStampText(chart.samples[0].time), "11/28/2003 00:00:00");
    EXPECT_EQ(DigitStampText(chart.samples[99].time), "11/29/2003 00:45:00");
  }
}

TEST(TrendChartTest, EveryInvalidStampIsAGap) {
  TrendLog log = RiseLog();
  DigitStamp digitAboveNine = RiseStamp(3);
  digitAboveNine.digits[0] = 10;
  log.setSampleTime(3, digitAboveNine);
  log.setSampleTime(4, DigitStamp{});                               // 00/00/2000
  log.setSampleTime(5, MakeDigitStamp({2003, 4, 30, 23, 59, 59}));  // valid
  DigitStamp april31 = MakeDigitStamp({2003, 4, 30, 0, 0, 0});
  april31.digits[6] = 1, april31.digits[7] = 3;
  log.setSampleTime(6, april31);
  const TrendChart chart = MakeTrendChart(log, RiseZone());
  EXPECT_TRUE(chart.samples[3].gap);
  EXPECT_TRUE(chart.samples[4].gap);
  EXPECT_FALSE(chart.samples[5].gap);
  EXPECT_TRUE(chart.samples[6].gap);
  EXPECT_FALSE(chart.samples[7].gap);
}

TEST(TrendChartTest, ScaleTopIsTheNextRoundNumber) {
  const struct {
    uint64_t value, top;
  } cases[] = {{0, 1},
               {1, 1},
               {2, 2},
               {3, 5},
               {5, 5},
               {6, 10},
               {10, 10},
               {11, 20},
               {199, 200},
               {201, 500},
               {501, 1000},
               {65535, 100000},
               {2000000000, 2000000000},
               {4294967295u, 5000000000u}};
  for (const auto& c : cases) EXPECT_EQ(TrendScaleTop(c.value), c.top) << c.value;
}

TEST(TrendChartTest, ScaleReachesTheHighestSampleAndTheEvacLevel) {
  struct Case {
    const char* name;
    TrendLog log;
    uint16_t evac;
    uint64_t top;
    int halfRow;  // on 10 rows of 2 steps
  };
  TrendLog highGap = FlatLog();
  highGap.setSamplePpm(10, 65535);
  highGap.setSampleTime(10, DigitStamp{});
  const Case cases[] = {
      {"rise to 1000, gap at 65535 left out", RiseLog(), kEvac, kScaleTop, 4},
      {"evac above every sample", RiseLog(), 1200, 2000, 4},
      {"flat line at 0, evac 0", FlatLog(), 0, 1, -1},  // no half of 1
      {"flat line at 0, evac 30", FlatLog(), 30, 50, 4},
      {"flat line at 0, evac 3", FlatLog(), 3, 5, -1},  // nor of 5
      {"only a gap is high", highGap, 0, 1, -1},
  };
  for (const Case& c : cases) {
    ZoneParams zone = RiseZone();
    zone.setEvacLevelPpm(c.evac);
    const TrendChart chart = MakeTrendChart(c.log, zone);
    EXPECT_EQ(chart.scaleTop, c.top) << c.name;
    EXPECT_EQ(LayTrendChart(chart, 10, 2).halfScaleRow, c.halfRow) << c.name;
  }
}

// The known trend on 10 rows of 2 steps (50 PPM a step) and on 4 rows of 8 (31.25 PPM a step).
TEST(TrendChartTest, BarHeightsInSteps) {
  const TrendChart chart = MakeTrendChart(RiseLog(), RiseZone());
  const TrendChartGrid half = LayTrendChart(chart, 10, 2);
  const TrendChartGrid eighth = LayTrendChart(chart, 4, 8);
  const struct {
    int sample;
    uint16_t ppm;
    int halfSteps, eighthSteps;
  } cases[] = {
      {0, 0, 0, 0},       {39, 0, 0, 0},  // the flat line shows nothing
      {40, 20, 1, 1},                     // above 0 shows at least one step
      {41, 40, 1, 1},     {42, 60, 1, 2},        {43, 80, 2, 3}, {44, 100, 2, 3},  // LEAK
      {54, 300, 6, 10},                                                            // SPILL
      {64, 500, 10, 16},                                                           // EVAC
      {69, 600, 12, 19},  {kGap, kGapPpm, 0, 0},  // the gap shows nothing
      {89, 1000, 20, 32},                         // the top
      {99, 500, 10, 16},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chart.samples[c.sample].ppm, c.ppm) << c.sample;
    EXPECT_EQ(half.barSteps[c.sample], c.halfSteps) << c.sample;
    EXPECT_EQ(eighth.barSteps[c.sample], c.eighthSteps) << c.sample;
  }
  EXPECT_EQ(half.rows, 10);
  EXPECT_EQ(half.halfScaleRow, 4) << "500 PPM, 10 steps";
  EXPECT_EQ(eighth.halfScaleRow, 1) << "16 steps";
  EXPECT_EQ(eighth.stepsPerRow, 8);
}

TEST(TrendChartTest, LevelRows) {
  struct Case {
    const char* name;
    TrendLog log;
    uint16_t leak, spill, evac;
    int rows, stepsPerRow;
    int leakRow, spillRow, evacRow;
  };
  const Case cases[] = {
      {"known trend, half blocks", RiseLog(), kLeak, kSpill, kEvac, 10, 2, 0, 2, 4},
      {"known trend, eighth blocks", RiseLog(), kLeak, kSpill, kEvac, 4, 8, 0, 1, 1},
      {"known trend, screen", RiseLog(), kLeak, kSpill, kEvac, 18, 2, 1, 5, 8},
      {"evac at the top", FlatLog(), 10, 20, 50, 10, 2, 1, 3, 9},
      {"levels 0 on the bottom row", FlatLog(), 0, 0, 0, 10, 2, 0, 0, 0},
      {"levels above evac are off the scale", FlatLog(), 900, 700, 500, 10, 2, -1, -1, 9},
  };
  for (const Case& c : cases) {
    ZoneParams zone;
    zone.setLeakLevelPpm(c.leak);
    zone.setSpillLevelPpm(c.spill);
    zone.setEvacLevelPpm(c.evac);
    const TrendChartGrid grid = LayTrendChart(MakeTrendChart(c.log, zone), c.rows, c.stepsPerRow);
    EXPECT_EQ(grid.levelRow[TREND_LEAK], c.leakRow) << c.name;
    EXPECT_EQ(grid.levelRow[TREND_SPILL], c.spillRow) << c.name;
    EXPECT_EQ(grid.levelRow[TREND_EVAC], c.evacRow) << c.name;
  }
  EXPECT_STREQ(TrendLevelName(TREND_LEAK), "LEAK");
  ZoneParams close;  // LEAK and SPILL on one row: SPILL is named there
  close.setLeakLevelPpm(100);
  close.setSpillLevelPpm(110);
  close.setEvacLevelPpm(500);
  const TrendChartGrid grid = LayTrendChart(MakeTrendChart(FlatLog(), close), 10, 2);
  EXPECT_EQ(TrendLevelOnRow(grid, grid.levelRow[TREND_LEAK]), TREND_SPILL);
  EXPECT_EQ(TrendLevelOnRow(grid, grid.levelRow[TREND_EVAC]), TREND_EVAC);
  EXPECT_EQ(TrendLevelOnRow(grid, 5), -1);
  EXPECT_STREQ(TrendLevelName(TREND_SPILL), "SPILL");
  EXPECT_STREQ(TrendLevelName(TREND_EVAC), "EVAC");
}

TEST(TrendChartTest, CellStepsOfABar) {
  const struct {
    int bar, row, stepsPerRow, cell;
  } cases[] = {{0, 0, 2, 0}, {1, 0, 2, 1},  {2, 0, 2, 2},  {3, 0, 2, 2},  {3, 1, 2, 1},
               {3, 2, 2, 0}, {13, 1, 8, 5}, {13, 0, 8, 8}, {13, 2, 8, 0}, {32, 3, 8, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(TrendCellSteps(c.bar, c.row, c.stepsPerRow), c.cell)
        << c.bar << " in row " << c.row << " of " << c.stepsPerRow;
  }
}

TEST(TrendChartTest, ViewShowsTheNewestAndScrollsWithinTheSamples) {
  EXPECT_EQ(NewestTrendView(64).first, 36);
  EXPECT_EQ(NewestTrendView(64).count, 64);
  EXPECT_EQ(NewestTrendView(64).Last(), 99);
  EXPECT_EQ(NewestTrendView(64).Middle(), 67);
  EXPECT_EQ(NewestTrendView(150).first, 0);
  EXPECT_EQ(NewestTrendView(150).count, 100);
  EXPECT_EQ(NewestTrendView(0).count, 1);

  const struct {
    int first, count;
    TrendScroll how;
    int moved;
  } cases[] = {
      {36, 64, TrendScroll::Older, 35},     {0, 64, TrendScroll::Older, 0},
      {36, 64, TrendScroll::Newer, 36},     {35, 64, TrendScroll::Newer, 36},
      {20, 64, TrendScroll::Oldest, 0},     {0, 64, TrendScroll::Newest, 36},
      {36, 64, TrendScroll::PageOlder, 0},  {30, 20, TrendScroll::PageOlder, 10},
      {5, 20, TrendScroll::PageOlder, 0},   {10, 20, TrendScroll::PageNewer, 30},
      {70, 20, TrendScroll::PageNewer, 80}, {0, 100, TrendScroll::Newer, 0},
  };
  for (const auto& c : cases) {
    const TrendView moved = ScrollTrendView({c.first, c.count}, c.how);
    EXPECT_EQ(moved.first, c.moved) << c.first << " by " << static_cast<int>(c.how);
    EXPECT_EQ(moved.count, c.count);
  }
}

TEST(TrendChartTest, TimesStandUnderTheFirstMiddleAndLastSample) {
  const struct {
    int first, count, length;
    int columns[3];
  } cases[] = {
      {36, 64, 19, {0, 22, 45}},  // middle sample 67 at column 31, the time centred from 22
      {0, 100, 19, {0, 40, 81}}, {0, 59, 19, {0, 20, 40}},   // just room for three
      {0, 58, 19, {0, -1, 39}},                              // the middle goes first
      {0, 39, 19, {0, -1, 20}},  {0, 38, 19, {-1, -1, 19}},  // then the first
      {0, 19, 19, {-1, -1, 0}},  {0, 18, 19, {-1, -1, -1}}, {90, 10, 3, {0, -1, 7}},
  };
  for (const auto& c : cases) {
    const TrendView view{c.first, c.count};
    const TrendTimePlaces places = PlaceTrendTimes(view, c.length);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(places.column[k], c.columns[k]) << c.count << " " << k;
    EXPECT_EQ(places.sample[0], c.first);
    EXPECT_EQ(places.sample[1], view.Middle());
    EXPECT_EQ(places.sample[2], view.Last());
  }
}

}  // namespace
