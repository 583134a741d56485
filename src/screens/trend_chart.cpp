/*
 * Draws one zone's trend log as a bar chart in a window and scrolls it until Escape or F2.
 * ShowTrendChart first builds the chart, lays it on a grid of 18 rows in half-row steps and takes
 * the newest view; both drawing methods read these, so they must be set before drawing. DrawScale
 * runs once for what stays put, and DrawSamples runs again after each scroll that moves the view.
 * TrendListKey opens the chart from a pick list.
 */
#include "screens/trend_chart.h"

#include <cstdio>

#include "model/device_image.h"
#include "model/digit_stamp.h"
#include "model/trend_chart.h"
#include "screens/log_views.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"

namespace {

// The window and its inside: the scale's numbers, its axis, the plot of one column per sample,
// the level names at the right edge; under the plot the baseline and the sample times.
constexpr int kTop = 2, kLeft = 1, kBottom = 23, kRight = 77;
constexpr int kScaleWidth = 6;  // 100000, the highest top two 16-bit values can need
// The columns follow from each other: the scale takes 2 to 7, the axis 8, the plot 9 to 71 and the
// names start at 72. Widening one part narrows the plot, and with it the number of samples shown.
constexpr int kAxisColumn = kLeft + 1 + kScaleWidth;
constexpr int kPlotColumn = kAxisColumn + 1;
constexpr int kNameColumn = kRight - TREND_LEVEL_NAME_LENGTH;
constexpr int kPlotWidth = kNameColumn - kPlotColumn;  // 63 samples
constexpr int kPlotTop = kTop + 1;
constexpr int kPlotRows = 18;
constexpr int kBaselineRow = kPlotTop + kPlotRows;
constexpr int kTimeRow = kBaselineRow + 1;
constexpr int kStepsPerRow = 2;  // half blocks

// In code page 437, 0xDC fills the lower half of a cell and 0xDB all of it, which gives the plot
// two steps per text row.
constexpr uint8_t kLowerHalf = 0xDC, kFullBlock = 0xDB;
constexpr uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kCorner = 0xC0, kTick = 0xB4;

// The chart and its grid stay as they were when the window opened; scrolling replaces only the
// view.
struct ChartScreen {
  TrendChart chart;
  TrendChartGrid grid;
  TrendView view;

  // Plot rows count upwards from the baseline, screen rows downwards: plot row 0 is screen row 20,
  // plot row 17 is screen row 3.
  int ScreenRow(int row) const { return kBaselineRow - 1 - row; }
  void PutCell(int row, int col, uint8_t ch, const ColorPair& colors) const {
    SetCursor(row, col);
    PutCharAttr(ch, colors.fg, colors.bg);
  }

  // The number is right-aligned so that its last digit stands beside the axis. The width is a
  // minimum, so a number of more than six digits would run over the axis.
  void DrawScaleMark(int row, uint64_t ppm) const {
    char text[32];  // the widest 64-bit number and its blanks
    std::snprintf(text, sizeof text, "%*llu", kScaleWidth, static_cast<unsigned long long>(ppm));
    PutText(text, WindowColors.fg, WindowColors.bg, row, kLeft + 1);
  }

  // The scale, the axis, the baseline and the level names: what scrolling leaves as it is.
  void DrawScale() const {
    for (int row = 0; row < kPlotRows; ++row)
      PutCell(ScreenRow(row), kAxisColumn, kVertical, WindowColors);
    PutCell(kBaselineRow, kAxisColumn, kCorner, WindowColors);
    SetCursor(kBaselineRow, kPlotColumn);
    RepeatCharAttr(kPlotWidth, kHorizontal, WindowColors.fg, WindowColors.bg);
    const uint64_t top = chart.scaleTop;
    DrawScaleMark(ScreenRow(kPlotRows - 1), top);
    PutCell(ScreenRow(kPlotRows - 1), kAxisColumn, kTick, WindowColors);
    // A negative row means that the grid has no place for a half-scale mark.
    if (grid.halfScaleRow >= 0) {
      DrawScaleMark(ScreenRow(grid.halfScaleRow), top / 2);
      PutCell(ScreenRow(grid.halfScaleRow), kAxisColumn, kTick, WindowColors);
    }
    DrawScaleMark(kBaselineRow, 0);
    for (int row = 0; row < kPlotRows; ++row) {
      const int level = TrendLevelOnRow(grid, row);
      if (level < 0) continue;
      char name[TREND_LEVEL_NAME_LENGTH + 1];
      // The name is padded or cut to the name width, so it fills its cells and stops short of the
      // right border.
      std::snprintf(name, sizeof name, "%-*s", TREND_LEVEL_NAME_LENGTH, TrendLevelName(level));
      PutText(name, AlertColors.fg, AlertColors.bg, ScreenRow(row), kNameColumn);
    }
  }

  // The samples of the view, one column each, and their times.
  void DrawSamples() const {
    for (int i = 0; i < view.count; ++i) {
      const int sample = view.first + i;
      // Blank cells are written too, so a shorter bar erases the taller one that stood in its
      // column before a scroll.
      for (int row = 0; row < kPlotRows; ++row) {
        const bool level = TrendLevelOnRow(grid, row) >= 0;
        const int steps = TrendCellSteps(grid.barSteps[sample], row, kStepsPerRow);
        // A bar covers the level line where it reaches it; elsewhere the line runs on across the
        // plot. The row keeps the alert colors in both cases. With two steps per row, 2 gives a
        // full block, 1 a lower half and 0 leaves the line or a blank.
        uint8_t ch = level ? kHorizontal : ' ';
        if (steps == kStepsPerRow) ch = kFullBlock;
        if (steps > 0 && steps < kStepsPerRow) ch = kLowerHalf;
        PutCell(ScreenRow(row), kPlotColumn + i, ch, level ? AlertColors : WindowColors);
      }
    }
    // The times move with the view, so the old ones are blanked first. The rectangle stops one
    // column inside each border to spare the frame.
    ScrollRect(0, WindowColors.fg, WindowColors.bg, kTimeRow, kLeft + 1, kTimeRow, kRight - 1, 0);
    const TrendTimePlaces places = PlaceTrendTimes(view, DIGIT_STAMP_TEXT_LENGTH);
    for (int k = 0; k < 3; ++k) {
      // A negative column marks a time that has no place in this view.
      if (places.column[k] < 0) continue;
      char text[DIGIT_STAMP_TEXT_LENGTH + 1];
      FormatDigitStamp(chart.samples[places.sample[k]].time, text);
      PutText(text, WindowColors.fg, WindowColors.bg, kTimeRow, kPlotColumn + places.column[k]);
    }
  }
};

// Turns a key into a scroll step. When scrolls comes back false, the returned step means nothing
// and must not be used.
TrendScroll ScrollOfKey(int key, bool* scrolls) {
  *scrolls = true;
  switch (key) {
    case KEYCODE_LEFT:
      return TrendScroll::Older;
    case KEYCODE_RIGHT:
      return TrendScroll::Newer;
    case KEYCODE_HOME:
      return TrendScroll::Oldest;
    case KEYCODE_END:
      return TrendScroll::Newest;
    case KEYCODE_PAGE_UP:
      return TrendScroll::PageOlder;
    case KEYCODE_PAGE_DOWN:
      return TrendScroll::PageNewer;
    default:
      *scrolls = false;
      return TrendScroll::Newest;
  }
}

}  // namespace

void ShowTrendChart(const TrendLog& log, const ZoneParams& zone, int zoneIndex) {
  ChartScreen screen;
  screen.chart = MakeTrendChart(log, zone);
  screen.grid = LayTrendChart(screen.chart, kPlotRows, kStepsPerRow);
  screen.view = NewestTrendView(kPlotWidth);

  HidePointerWhenPresent();
  Window* window = OpenWindow(kTop, kLeft, kBottom, kRight, FRAME_SINGLE, WindowColors.fg,
                              WindowColors.bg, WindowColors.fg, WindowColors.bg);
  // Without a window nothing has been drawn, so only the hidden pointer has to be restored.
  if (window == nullptr) {
    ShowPointerWhenPresent();
    return;
  }
  char title[32];
  const int length = std::snprintf(title, sizeof title, "ZONE %02u TREND CHART",
                                   static_cast<unsigned>(zoneIndex + 1));
  // Centers the title in the top border: its 19 characters in 77 columns leave 29 on each side, so
  // it starts at column 30.
  PutText(title, WindowColors.fg, WindowColors.bg, kTop, kLeft + (kRight - kLeft + 1 - length) / 2);
  screen.DrawScale();
  screen.DrawSamples();
  ShowPointerWhenPresent();

  for (;;) {
    const int key = ReadViewKey();
    if (key == KEYCODE_ESCAPE || key == KEYCODE_F2) break;
    bool scrolls = false;
    const TrendScroll how = ScrollOfKey(key, &scrolls);
    if (!scrolls) continue;
    const TrendView moved = ScrollTrendView(screen.view, how);
    // At either end of the log the view does not move, and redrawing the same samples is skipped.
    if (moved.first == screen.view.first) continue;
    screen.view = moved;
    HidePointerWhenPresent();
    screen.DrawSamples();
    ShowPointerWhenPresent();
  }

  HidePointerWhenPresent();
  CloseWindow(window);
  ShowPointerWhenPresent();
}

bool TrendListKey(int key, int /*current*/, void* context) {
  if (key != KEYCODE_F2 || context == nullptr) return false;
  const int zoneIndex = *static_cast<const int*>(context);
  // The index is checked before it is used on the zones array; a refused key is reported as not
  // taken.
  if (zoneIndex < 0 || zoneIndex >= ZONE_COUNT) return false;
  ShowTrendChart(DeviceImage.trendLog, DeviceImage.zones[zoneIndex], zoneIndex);
  return true;
}
