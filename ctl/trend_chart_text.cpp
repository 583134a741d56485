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
  const int scaleWidth = static_cast<int>(RightAligned(chart.scaleTop, 0).size());
  const int plotColumn = scaleWidth + 1;
  // The names stand one blank after the plot, as wide as the longest row of them.
  int namesWidth = 0;
  for (int row = 0; row < TREND_TEXT_ROWS; ++row) {
    namesWidth = std::max(namesWidth, static_cast<int>(LevelNames(grid, row).size()));
  }
  const int plotWidth = std::clamp(width - plotColumn - 1 - namesWidth, 1, TREND_SAMPLE_COUNT);
  const int nameColumn = plotColumn + plotWidth + 1;
  const int columns = nameColumn + namesWidth;
  const int totalSteps = TREND_TEXT_ROWS * kStepsPerRow;
  const TrendView view = NewestTrendView(plotWidth);

  std::string text;
  // The title, cut to the width in characters.
  const std::string title = TrendChartTitle(zone, zoneIndex);
  int shown = 0;
  size_t end = 0;
  while (end < title.size() && shown < std::max(width, 1)) {
    ++end;
    while (end < title.size() && (static_cast<uint8_t>(title[end]) & 0xC0) == 0x80) ++end;
    ++shown;
  }
  text += title.substr(0, end) + "\n";

  for (int row = TREND_TEXT_ROWS - 1; row >= 0; --row) {
    TextLine line(columns);
    const std::string names = LevelNames(grid, row);
    int levelSteps = -1;  // of the lowest level on the row
    for (int level = TREND_LEVEL_COUNT - 1; level >= 0; --level) {
      if (grid.levelRow[level] == row) {
        levelSteps = TrendSteps(chart, chart.levelPpm[level], totalSteps);
      }
    }
    if (row == TREND_TEXT_ROWS - 1) {
      line.PutAscii(0, RightAligned(chart.scaleTop, scaleWidth));
      line.Put(scaleWidth, kTick);
    } else if (row == grid.halfScaleRow) {
      line.PutAscii(0, RightAligned(chart.scaleTop / 2, scaleWidth));
      line.Put(scaleWidth, kTick);
    } else {
      line.Put(scaleWidth, kAxis);
    }
    for (int i = 0; i < view.count; ++i) {
      const int bar = grid.barSteps[view.first + i];
      line.Put(plotColumn + i, levelSteps >= 0 ? LevelRowCell(bar, levelSteps, row)
                                               : kEighths[TrendCellSteps(bar, row, kStepsPerRow)]);
    }
    line.PutAscii(nameColumn, names);
    text += line.Text();
  }

  TextLine baseline(columns);
  baseline.PutAscii(0, RightAligned(0, scaleWidth));
  baseline.Put(scaleWidth, kCorner);
  for (int i = 0; i < view.count; ++i) baseline.Put(plotColumn + i, kLevelLine);
  text += baseline.Text();

  TextLine times(columns);
  const TrendTimePlaces places = PlaceTrendTimes(view, DIGIT_STAMP_TEXT_LENGTH);
  for (int k = 0; k < 3; ++k) {
    if (places.column[k] < 0) continue;
    times.PutAscii(plotColumn + places.column[k],
                   DigitStampText(chart.samples[places.sample[k]].time));
  }
  text += times.Text();
  return text;
}
