#include "screens/log_views.h"

#include <cstdint>

#include "model/blocks.h"
#include "model/device_image.h"
#include "model/digit_stamp.h"
#include "model/enumerations.h"
#include "model/log_texts.h"
#include "program_menus/menu_titles.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/shadow.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"

// Negating the extended keys keeps them apart from characters, so one int serves both: Escape
// comes back as 27, an extended key with code 77 as -77.
int ReadViewKey() {
  while (!KeyAvailable()) RunIdleTask();
  int code = 0;
  return ReadKeyRaw(&code) == 1 ? -code : code;
}

namespace {

constexpr int kLabelColumn = 23;
constexpr int kChartColumn = 40;  // entry j's column is kChartColumn + j
constexpr int kFirstChartRow = 4;
constexpr int kTitleRow = 3;
constexpr int kTitleColumn = 30;
constexpr int kStampColumn = 40;  // where the stamp stands in the title

constexpr uint8_t kCellSet = 0xC1;    // an upward tee: the fault was active
constexpr uint8_t kCellClear = 0xC4;  // a horizontal line

// The differences between the two views.
struct LogView {
  int bottom, right;        // the window runs from row 3, column 22
  int chartRows;            // from kFirstChartRow
  const char* titleFormat;  // with the stamp's text
  MenuTitle menu;           // the command's, opened again when it ends
  int currentEntry;         // as the log holds it
  void (*drawLabels)();
  // Returns the character for one cell and sets *written to false when the cell is to stay blank;
  // the caller then ignores the character.
  uint8_t (*cell)(int entry, int chartRow, bool* written);
  DigitStamp (*stamp)(int entry);
};

int ChartFg() { return WindowColors.fg + CGA_BRIGHT_BACKGROUND; }

void DrawFaultLabels() {
  for (int i = 0; i < FAULT_ROW_COUNT; ++i) {
    PutText(FAULT_ROWS[i].label, WindowColors.fg, WindowColors.bg, kFirstChartRow + i,
            kLabelColumn);
  }
}

// A row whose mask is 0 has no fault bit behind it, so its cells stay blank instead of showing the
// line that means a clear fault.
uint8_t FaultCell(int entry, int chartRow, bool* written) {
  const FaultRow& row = FAULT_ROWS[chartRow];
  *written = row.mask != 0;
  return DeviceImage.faultLog.faultBits(entry, row.byte) & row.mask ? kCellSet : kCellClear;
}

DigitStamp FaultStamp(int entry) { return DeviceImage.faultLog.faultTime(entry); }

void DrawZoneNames() {
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    SetCursor(kFirstChartRow + zone, kLabelColumn);
    PrintFormatted(0, WindowColors.fg, WindowColors.bg, "%12.12s",
                   DeviceImage.zones[zone].location().c_str());
  }
}

uint8_t AlarmCell(int entry, int zone, bool* written) {
  *written = true;
  const uint8_t state = DeviceImage.alarmLog.alarmState(entry, zone);
  switch (state) {
    case ALARM_NONE:
      return kCellClear;
    case ALARM_LEAK:
    case ALARM_SPILL:
    case ALARM_EVACUATE:
      return static_cast<uint8_t>(AlarmStateText(state)[0]);  // L, S, E
    default:
      return static_cast<uint8_t>(OUT_OF_TABLE_TEXT[0]);
  }
}

DigitStamp AlarmStamp(int entry) { return DeviceImage.alarmLog.alarmTime(entry); }

// Recolors the whole column and leaves its characters alone. The selected column swaps the
// window's foreground and background.
void SetColumnColors(const LogView& view, int entry, bool selected) {
  const int col = kChartColumn + entry;
  const int lastRow = kFirstChartRow + view.chartRows - 1;
  if (selected) {
    FillAttr(kFirstChartRow, col, lastRow, col, WindowColors.bg, WindowColors.fg);
  } else {
    FillAttr(kFirstChartRow, col, lastRow, col, ChartFg(), WindowColors.bg);
  }
}

void WriteStamp(const LogView& view, int entry, int col, const char* format) {
  char text[DIGIT_STAMP_TEXT_LENGTH + 1];
  FormatDigitStamp(view.stamp(entry), text);
  SetCursor(kTitleRow, col);
  PrintFormatted(0, WindowColors.fg, WindowColors.bg, format, text);
}

void RunLogView(const LogView& view) {
  Window* window = OpenWindow(3, 22, view.bottom, view.right, FRAME_SINGLE, WindowColors.fg,
                              WindowColors.bg, WindowColors.fg, WindowColors.bg);
  if (window != nullptr) {
    view.drawLabels();
    for (int entry = 0; entry < LOG_ENTRY_COUNT; ++entry) {
      for (int row = 0; row < view.chartRows; ++row) {
        bool written = false;
        const uint8_t ch = view.cell(entry, row, &written);
        if (!written) continue;
        SetCursor(kFirstChartRow + row, kChartColumn + entry);
        PutCharAttr(ch, ChartFg(), WindowColors.bg);
      }
    }
    // A currentEntry outside the log would put the cursor beside the chart.
    int entry = FirstLogEntry(static_cast<uint8_t>(view.currentEntry));
    // The first stamp is written through the full title format; later moves overwrite just the
    // stamp part.
    SetColumnColors(view, entry, true);
    WriteStamp(view, entry, kTitleColumn, view.titleFormat);

    for (int key = ReadViewKey(); key != KEYCODE_ESCAPE; key = ReadViewKey()) {
      int step = 0;
      if (key == KEYCODE_RIGHT || key == KEYCODE_PAGE_DOWN) step = 1;
      // Going back is a step of count - 1 forward, so the remainder below never sees a negative
      // number: with 20 entries, left from entry 0 gives (0 + 19) % 20 = 19.
      if (key == KEYCODE_LEFT || key == KEYCODE_PAGE_UP) step = LOG_ENTRY_COUNT - 1;
      if (step == 0) continue;
      // The old column must get its normal colors back before entry changes, or two columns would
      // stay highlighted.
      SetColumnColors(view, entry, false);
      entry = (entry + step) % LOG_ENTRY_COUNT;
      SetColumnColors(view, entry, true);
      // Padding to 20 cells blanks what a longer stamp left behind.
      WriteStamp(view, entry, kStampColumn, "%-20s");
    }

    SetShadow(SHADOW_BELOW_RIGHT, CGA_LIGHT_GREY, CGA_BLACK, 0);
    HidePointerIfShown();
    CloseWindow(window);
    ShowPointerIfHidden();
  }
  ReopenMenu(view.menu);
}

}  // namespace

void FaultsCommand() {
  RunLogView({16, 61, FAULT_ROW_COUNT, FAULT_LOG_TITLE_FORMAT, MENU_DIAGNOSTICS,
              DeviceImage.faultLog.currentEntry(), DrawFaultLabels, FaultCell, FaultStamp});
}

void AlarmLogCommand() {
  // The 16 zones fill rows 4 to 19 and the 20 entries columns 40 to 59, so row 20 and column 60
  // are the frame. Another zone or entry count needs a new size here.
  RunLogView({20, 60, ZONE_COUNT, ALARM_LOG_TITLE_FORMAT, MENU_KVT,
              DeviceImage.alarmLog.currentEntry(), DrawZoneNames, AlarmCell, AlarmStamp});
}
