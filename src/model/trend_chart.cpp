#include "model/trend_chart.h"

#include <algorithm>

namespace {

constexpr const char* kLevelNames[TREND_LEVEL_COUNT] = {"LEAK", "SPILL", "EVAC"};

}  // namespace

const char* TrendLevelName(int level) {
  return level >= 0 && level < TREND_LEVEL_COUNT ? kLevelNames[level] : "";
}

uint64_t TrendScaleTop(uint64_t value) {
  uint64_t power = 1;
  while (power * 10 < value && power <= UINT64_MAX / 100) power *= 10;
  for (uint64_t factor : {1, 2, 5, 10}) {
    if (factor * power >= value) return factor * power;
  }
  return UINT64_MAX;  // beyond every round number held in 64 bits
}

TrendChart MakeTrendChart(const TrendLog& log, const ZoneParams& zone) {
  TrendChart chart;
  uint32_t highest = zone.evacLevelPpm();
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    const int slot = TrendSlot(log, TREND_SAMPLE_COUNT - 1 - i);
    TrendChartSample& sample = chart.samples[i];
    sample.ppm = log.samplePpm(slot);
    sample.time = log.sampleTime(slot);
    StampTime time;
    sample.gap = !DecodeDigitStamp(sample.time, &time);
    if (!sample.gap) highest = std::max<uint32_t>(highest, sample.ppm);
  }
  chart.levelPpm[TREND_LEAK] = zone.leakLevelPpm();
  chart.levelPpm[TREND_SPILL] = zone.spillLevelPpm();
  chart.levelPpm[TREND_EVAC] = zone.evacLevelPpm();
  chart.scaleTop = TrendScaleTop(highest);
  return chart;
}

int TrendSteps(const TrendChart& chart, uint32_t ppm, int totalSteps) {
  if (ppm == 0 || totalSteps <= 0) return 0;
  const uint64_t top = std::max<uint64_t>(chart.scaleTop, 1);
  const uint64_t scaled = std::min<uint64_t>(ppm, top) * static_cast<uint64_t>(totalSteps);
  const int steps = static_cast<int>((2 * scaled + top) / (2 * top));
  return std::clamp(steps, 1, totalSteps);
}

int TrendRowOf(const TrendChart& chart, uint32_t ppm, int rows, int stepsPerRow) {
  if (ppm > chart.scaleTop || rows <= 0 || stepsPerRow <= 0) return -1;
  const int steps = TrendSteps(chart, ppm, rows * stepsPerRow);
  return steps == 0 ? 0 : (steps - 1) / stepsPerRow;
}

TrendChartGrid LayTrendChart(const TrendChart& chart, int rows, int stepsPerRow) {
  TrendChartGrid grid;
  grid.rows = rows;
  grid.stepsPerRow = stepsPerRow;
  for (int i = 0; i < TREND_SAMPLE_COUNT; ++i) {
    const TrendChartSample& sample = chart.samples[i];
    grid.barSteps[i] = sample.gap ? 0 : TrendSteps(chart, sample.ppm, rows * stepsPerRow);
  }
  for (int level = 0; level < TREND_LEVEL_COUNT; ++level) {
    grid.levelRow[level] = TrendRowOf(chart, chart.levelPpm[level], rows, stepsPerRow);
  }
  if (chart.scaleTop % 2 == 0) {
    grid.halfScaleRow =
        TrendRowOf(chart, static_cast<uint32_t>(chart.scaleTop / 2), rows, stepsPerRow);
  }
  return grid;
}

int TrendLevelOnRow(const TrendChartGrid& grid, int row) {
  int level = -1;
  for (int l = 0; l < TREND_LEVEL_COUNT; ++l) {
    if (grid.levelRow[l] == row) level = l;
  }
  return level;
}

int TrendCellSteps(int barSteps, int row, int stepsPerRow) {
  return std::clamp(barSteps - row * stepsPerRow, 0, stepsPerRow);
}

TrendView NewestTrendView(int width) {
  TrendView view;
  view.count = std::clamp(width, 1, TREND_SAMPLE_COUNT);
  view.first = TREND_SAMPLE_COUNT - view.count;
  return view;
}

TrendView ScrollTrendView(const TrendView& view, TrendScroll how) {
  TrendView moved = view;
  moved.count = std::clamp(view.count, 1, TREND_SAMPLE_COUNT);
  const int lastFirst = TREND_SAMPLE_COUNT - moved.count;
  int first = view.first;
  switch (how) {
    case TrendScroll::Older:
      --first;
      break;
    case TrendScroll::Newer:
      ++first;
      break;
    case TrendScroll::Oldest:
      first = 0;
      break;
    case TrendScroll::Newest:
      first = lastFirst;
      break;
    case TrendScroll::PageOlder:
      first -= moved.count;
      break;
    case TrendScroll::PageNewer:
      first += moved.count;
      break;
  }
  moved.first = std::clamp(first, 0, lastFirst);
  return moved;
}

TrendTimePlaces PlaceTrendTimes(const TrendView& view, int length) {
  TrendTimePlaces places;
  places.sample[0] = view.first;
  places.sample[1] = view.Middle();
  places.sample[2] = view.Last();
  const int last = view.count - length;
  if (last < 0) return places;
  places.column[2] = last;
  if (length + 1 <= last) places.column[0] = 0;
  const int low = places.column[0] >= 0 ? length + 1 : 0;
  const int high = last - 1 - length;
  if (places.column[0] >= 0 && low <= high) {
    const int centred = (view.Middle() - view.first) - length / 2;
    places.column[1] = std::clamp(centred, low, high);
  }
  return places;
}
