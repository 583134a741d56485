// The trend log of one zone as a chart: its 100 samples from the oldest to the newest, a PPM
// scale from 0 to a round top, and the zone's LEAK, SPILL and EVAC levels. Pure data, shared by
// the full-screen chart and kvtctl's text and SVG charts, which draw it in their own cells.
#pragma once

#include <cstdint>

#include "model/blocks.h"
#include "model/digit_stamp.h"

struct TrendChartSample {
  uint16_t ppm = 0;
  DigitStamp time;
  bool gap = true;  // its stamp is not a valid time: the sample shows nothing
};

// The zone's alarm levels, lowest first.
inline constexpr int TREND_LEAK = 0;
inline constexpr int TREND_SPILL = 1;
inline constexpr int TREND_EVAC = 2;
inline constexpr int TREND_LEVEL_COUNT = 3;
// "LEAK", "SPILL", "EVAC"; the longest is TREND_LEVEL_NAME_LENGTH characters.
const char* TrendLevelName(int level);
inline constexpr int TREND_LEVEL_NAME_LENGTH = 5;

struct TrendChart {
  TrendChartSample samples[TREND_SAMPLE_COUNT];  // 0 the oldest, 99 the newest
  uint16_t levelPpm[TREND_LEVEL_COUNT] = {};
  uint64_t scaleTop = 1;  // the PPM at the top of the scale: 1, 2 or 5 × a power of ten
};

// The chart of log with the levels of zone. The scale reaches the highest sample that is not a
// gap and the zone's EVAC LEVEL, rounded up by TrendScaleTop.
TrendChart MakeTrendChart(const TrendLog& log, const ZoneParams& zone);

// The round number (1, 2 or 5 × 10^k) at or above value; 1 for 0, so that a flat line at 0 still
// has a scale.
uint64_t TrendScaleTop(uint64_t value);

// The steps (of totalSteps from the baseline to the top) that ppm reaches on the chart's scale,
// rounded to the nearest step; a ppm above 0 reaches at least one step, so that it shows.
// Values above the top are cut at totalSteps.
int TrendSteps(const TrendChart& chart, uint32_t ppm, int totalSteps);

// The row (0 the bottom row) in which ppm's top step falls on a chart of rows rows and
// stepsPerRow steps a row; 0 for 0, −1 for a value above the scale's top.
int TrendRowOf(const TrendChart& chart, uint32_t ppm, int rows, int stepsPerRow);

// The chart laid on rows × stepsPerRow: 2 steps a row for half blocks, 8 for eighth blocks.
struct TrendChartGrid {
  int rows = 0, stepsPerRow = 0;
  int barSteps[TREND_SAMPLE_COUNT] = {};  // 0 … rows × stepsPerRow; 0 for a gap
  int levelRow[TREND_LEVEL_COUNT] = {};   // TrendRowOf each level
  int halfScaleRow = -1;  // the row marked with half the top; −1 when that is no whole number
};
TrendChartGrid LayTrendChart(const TrendChart& chart, int rows, int stepsPerRow);

// The level a row shows: the highest of those on it (its name stands at the row's end), or −1.
int TrendLevelOnRow(const TrendChartGrid& grid, int row);

// The part of a bar of barSteps that falls in row (0 the bottom row): 0 (empty) to stepsPerRow
// (the whole cell).
int TrendCellSteps(int barSteps, int row, int stepsPerRow);

// The samples a chart of some width shows: count samples from first, one column each.
struct TrendView {
  int first = 0;
  int count = TREND_SAMPLE_COUNT;
  int Last() const { return first + count - 1; }
  int Middle() const { return first + (count - 1) / 2; }
};

// The newest samples that fit in width columns (width cut to 1 … 100).
TrendView NewestTrendView(int width);

enum class TrendScroll { Older, Newer, Oldest, Newest, PageOlder, PageNewer };
// The view moved by one sample, to an end or by a page (its own count), within the samples.
TrendView ScrollTrendView(const TrendView& view, TrendScroll how);

// Where the first, middle and last sample times (each length columns) start under a view, in
// columns from its first sample's column: the first under the first sample, the last ending under
// the last, the middle centred on the middle sample between them, one blank apart at least. A
// time that does not fit is −1: the middle goes first, then the first.
struct TrendTimePlaces {
  int column[3] = {-1, -1, -1};
  int sample[3] = {0, 0, 0};  // the sample index whose time stands there
};
TrendTimePlaces PlaceTrendTimes(const TrendView& view, int length);
