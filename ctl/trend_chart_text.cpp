#include "ctl/trend_chart_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ctl/field_text.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/trend_chart.h"

namespace {

constexpr int kStepsPerRow = 8;
// The part of a cell a bar fills, in eighths: nothing, ▁ … ▇, █.
constexpr const char* kEighths[kStepsPerRow + 1] = {
    " ", "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"};
constexpr const char* kLevelLine = "\u2500";  // ─
constexpr const char* kAxis = "\u2502";       // │
constexpr const char* kTick = "\u2524";       // ┤
constexpr const char* kCorner = "\u2514";     // └
// A level's line where a bar crosses it: the bar goes on above the row, or ends on it.
constexpr const char* kCrossing = "\u253C";  // ┼
constexpr const char* kBarEnd = "\u2534";    // ┴

// One line of cells, each a UTF-8 character (or a run of ASCII put in one cell per character).
class TextLine {
 public:
  explicit TextLine(int columns) : cells_(static_cast<size_t>(std::max(columns, 0)), " ") {}
  void Put(int col, const std::string& cell) {
    if (col >= 0 && col < static_cast<int>(cells_.size())) cells_[static_cast<size_t>(col)] = cell;
  }
  void PutAscii(int col, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      Put(col + static_cast<int>(i), std::string(1, text[i]));
  }
  std::string Text() const {
    size_t end = cells_.size();
    while (end > 0 && cells_[end - 1] == " ") --end;
    std::string text;
    for (size_t i = 0; i < end; ++i) text += cells_[i];
    return text + "\n";
  }

 private:
  std::vector<std::string> cells_;
};

std::string RightAligned(uint64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
  return text;
}

// The names of the levels on a row, lowest first, one blank apart ("LEAK SPILL"); "" for none.
std::string LevelNames(const TrendChartGrid& grid, int row) {
  std::string names;
  for (int level = 0; level < TREND_LEVEL_COUNT; ++level) {
    if (grid.levelRow[level] != row) continue;
    if (!names.empty()) names += ' ';
    names += TrendLevelName(level);
  }
  return names;
}

// The cell of a bar of barSteps on a row that a level's line crosses, the lowest level on it at
// levelSteps: the line where the bar stays below it (or there is none), and where the bar reaches
// it ┼ when the bar goes on above the row, ┴ when it ends on the row; so the line stays whole.
const char* LevelRowCell(int barSteps, int levelSteps, int row) {
  if (barSteps == 0 || barSteps < levelSteps) return kLevelLine;
  return barSteps > (row + 1) * kStepsPerRow ? kCrossing : kBarEnd;
}

// Where the chart's parts stand, in columns: the scale right-aligned in scaleWidth, the axis
// after it, the plot from plotColumn, the level names from nameColumn; columns in all.
struct TextChartLayout {
  int scaleWidth, plotColumn, plotWidth, nameColumn, columns;
  TrendView view;  // the newest samples that fit the plot
};

// The names stand one blank after the plot, as wide as the longest row of them; the plot takes
// what the width leaves (at least one sample, at most all).
TextChartLayout LayTextChart(const TrendChart& chart, const TrendChartGrid& grid, int width) {
  TextChartLayout layout;
  layout.scaleWidth = static_cast<int>(RightAligned(chart.scaleTop, 0).size());
  layout.plotColumn = layout.scaleWidth + 1;
  int namesWidth = 0;
  for (int row = 0; row < TREND_TEXT_ROWS; ++row) {
    namesWidth = std::max(namesWidth, static_cast<int>(LevelNames(grid, row).size()));
  }
  layout.plotWidth = std::clamp(width - layout.plotColumn - 1 - namesWidth, 1, TREND_SAMPLE_COUNT);
  layout.nameColumn = layout.plotColumn + layout.plotWidth + 1;
  layout.columns = layout.nameColumn + namesWidth;
  layout.view = NewestTrendView(layout.plotWidth);
  return layout;
}

// The first width characters of UTF-8 text (at least one), whole characters only.
std::string FirstCharacters(const std::string& text, int width) {
  int shown = 0;
  size_t end = 0;
  while (end < text.size() && shown < std::max(width, 1)) {
    ++end;
    while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
    ++shown;
  }
  return text.substr(0, end);
}

// The steps of the lowest level whose line is on the row, out of totalSteps; -1 for none.
int LowestLevelSteps(const TrendChart& chart, const TrendChartGrid& grid, int row, int totalSteps) {
  int levelSteps = -1;
  for (int level = TREND_LEVEL_COUNT - 1; level >= 0; --level) {
    if (grid.levelRow[level] == row) {
      levelSteps = TrendSteps(chart, chart.levelPpm[level], totalSteps);
    }
  }
  return levelSteps;
}

// The scale's part of a row: the top on the highest row and its half on its row, each with a
// tick, else the bare axis.
void PutScale(TextLine* line, const TrendChart& chart, const TrendChartGrid& grid,
              const TextChartLayout& layout, int row) {
  if (row == TREND_TEXT_ROWS - 1) {
    line->PutAscii(0, RightAligned(chart.scaleTop, layout.scaleWidth));
    line->Put(layout.scaleWidth, kTick);
  } else if (row == grid.halfScaleRow) {
    line->PutAscii(0, RightAligned(chart.scaleTop / 2, layout.scaleWidth));
    line->Put(layout.scaleWidth, kTick);
  } else {
    line->Put(layout.scaleWidth, kAxis);
  }
}

// A row of the plot (0 the lowest): the scale, a cell of each bar (or of a level's line where
// one is on the row), and the names of the levels on it.
std::string PlotRow(const TrendChart& chart, const TrendChartGrid& grid,
                    const TextChartLayout& layout, int row) {
  TextLine line(layout.columns);
  const int levelSteps = LowestLevelSteps(chart, grid, row, TREND_TEXT_ROWS * kStepsPerRow);
  PutScale(&line, chart, grid, layout, row);
  for (int i = 0; i < layout.view.count; ++i) {
    const int bar = grid.barSteps[layout.view.first + i];
    line.Put(layout.plotColumn + i, levelSteps >= 0
                                        ? LevelRowCell(bar, levelSteps, row)
                                        : kEighths[TrendCellSteps(bar, row, kStepsPerRow)]);
  }
  line.PutAscii(layout.nameColumn, LevelNames(grid, row));
  return line.Text();
}

// The baseline: 0 on the scale, the corner, a line under the plot.
std::string BaselineRow(const TextChartLayout& layout) {
  TextLine baseline(layout.columns);
  baseline.PutAscii(0, RightAligned(0, layout.scaleWidth));
  baseline.Put(layout.scaleWidth, kCorner);
  for (int i = 0; i < layout.view.count; ++i) baseline.Put(layout.plotColumn + i, kLevelLine);
  return baseline.Text();
}

// The first, middle and last sample times of the view under the plot, those that fit.
std::string TimesRow(const TrendChart& chart, const TextChartLayout& layout) {
  TextLine times(layout.columns);
  const TrendTimePlaces places = PlaceTrendTimes(layout.view, DIGIT_STAMP_TEXT_LENGTH);
  for (int k = 0; k < 3; ++k) {
    if (places.column[k] < 0) continue;
    times.PutAscii(layout.plotColumn + places.column[k],
                   DigitStampText(chart.samples[places.sample[k]].time));
  }
  return times.Text();
}

}  // namespace

std::string TrendChartTitle(const ZoneParams& zone, int zoneIndex) {
  char head[32];
  std::snprintf(head, sizeof head, "ZONE %02d TREND CHART", zoneIndex + 1);
  const std::string location = FieldTextUtf8(zone.location());
  if (location.empty()) return head;
  return std::string(head) + "  " + location;
}

std::string TrendChartText(const TrendLog& log, const ZoneParams& zone, int zoneIndex, int width) {
  const TrendChart chart = MakeTrendChart(log, zone);
  const TrendChartGrid grid = LayTrendChart(chart, TREND_TEXT_ROWS, kStepsPerRow);
  const TextChartLayout layout = LayTextChart(chart, grid, width);
  // The title, cut to the width in characters.
  std::string text = FirstCharacters(TrendChartTitle(zone, zoneIndex), width) + "\n";
  for (int row = TREND_TEXT_ROWS - 1; row >= 0; --row) text += PlotRow(chart, grid, layout, row);
  text += BaselineRow(layout);
  text += TimesRow(chart, layout);
  return text;
}
