#include "screens/log_views.h"

#include <cstdint>

#include "model/blocks.h"
#include "model/device_image.h"
#include "model/digit_stamp.h"
#include "model/enumerations.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/shadow.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"

int ReadViewKey() {
  while (!KeyAvailable()) RunIdleTask();
  int code = 0;
  return ReadKeyRaw(&code) == 1 ? -code : code;
}

namespace {

constexpr int LABEL_COLUMN = 23;
constexpr int CHART_COLUMN = 40;  // entry j's column is CHART_COLUMN + j
constexpr int FIRST_CHART_ROW = 4;
constexpr int TITLE_ROW = 3;
constexpr int TITLE_COLUMN = 30;
constexpr int STAMP_COLUMN = 40;  // where the stamp stands in the title

constexpr uint8_t CELL_SET = 0xC1;    // an upward tee: the fault was active
constexpr uint8_t CELL_CLEAR = 0xC4;  // a horizontal line

// One row of the fault chart: the label and the flag that sets its cells (mask 0: no cells).
struct FaultRow {
  const char* label;
  int byte;
  uint8_t mask;
};

constexpr FaultRow FAULT_ROWS[] = {
    {"        BOX TEMP", 0, FAULT0_BOX_TEMP},         {"      BENCH TEMP", 0, FAULT0_BENCH_TEMP},
    {" PRESSURE SENSOR", 0, FAULT0_PRESSURE_SENSOR},  {"                ", 0, 0},
    {"       LOOP OPEN", 0, FAULT0_LOOP_OPEN},        {"   CONFIGURATION", 0, FAULT0_CONFIGURATION},
    {"     A/D TRIGGER", 1, FAULT1_AD_TRIGGER},       {"       ZONE FLOW", 1, FAULT1_ZONE_FLOW},
    {"      PURGE FLOW", 1, FAULT1_PURGE_FLOW},       {"         NO FLOW", 1, FAULT1_NO_FLOW},
    {"ZERO VOLTAGE TOL", 1, FAULT1_ZERO_VOLTAGE_TOL}, {"        CLIPPING", 1, FAULT1_CLIPPING},
};
constexpr int FAULT_ROW_COUNT = sizeof FAULT_ROWS / sizeof FAULT_ROWS[0];

// The differences between the two views.
struct LogView {
  int bottom, right;        // the window runs from row 3, column 22
  int chartRows;            // from FIRST_CHART_ROW
  const char* titleFormat;  // with the stamp's text
  const char* reopenKey;    // the hot letter of the command's menu
  int currentEntry;         // as the log holds it
  void (*drawLabels)();
  uint8_t (*cell)(int entry, int chartRow, bool* written);
  DigitStamp (*stamp)(int entry);
};

int ChartFg() { return WindowColors.fg + 16; }

void DrawFaultLabels() {
  for (int i = 0; i < FAULT_ROW_COUNT; ++i) {
    PutText(FAULT_ROWS[i].label, WindowColors.fg, WindowColors.bg, FIRST_CHART_ROW + i,
            LABEL_COLUMN);
  }
}

uint8_t FaultCell(int entry, int chartRow, bool* written) {
  const FaultRow& row = FAULT_ROWS[chartRow];
  *written = row.mask != 0;
  return DeviceImage.faultLog.faultBits(entry, row.byte) & row.mask ? CELL_SET : CELL_CLEAR;
}

DigitStamp FaultStamp(int entry) { return DeviceImage.faultLog.faultTime(entry); }

void DrawZoneNames() {
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    SetCursor(FIRST_CHART_ROW + zone, LABEL_COLUMN);
    PrintFormatted(0, WindowColors.fg, WindowColors.bg, "%12.12s",
                   DeviceImage.zones[zone].location().c_str());
  }
}

uint8_t AlarmCell(int entry, int zone, bool* written) {
  *written = true;
  const uint8_t state = DeviceImage.alarmLog.alarmState(entry, zone);
  switch (state) {
    case ALARM_NONE:
      return CELL_CLEAR;
    case ALARM_LEAK:
    case ALARM_SPILL:
    case ALARM_EVACUATE:
      return static_cast<uint8_t>(AlarmStateText(state)[0]);  // L, S, E
    default:
      return static_cast<uint8_t>(OUT_OF_TABLE_TEXT[0]);
  }
}

DigitStamp AlarmStamp(int entry) { return DeviceImage.alarmLog.alarmTime(entry); }

void SetColumnColors(const LogView& view, int entry, bool selected) {
  const int col = CHART_COLUMN + entry;
  const int lastRow = FIRST_CHART_ROW + view.chartRows - 1;
  if (selected) {
    FillAttr(FIRST_CHART_ROW, col, lastRow, col, WindowColors.bg, WindowColors.fg);
  } else {
    FillAttr(FIRST_CHART_ROW, col, lastRow, col, ChartFg(), WindowColors.bg);
  }
}

void WriteStamp(const LogView& view, int entry, int col, const char* format) {
  char text[DIGIT_STAMP_TEXT_LENGTH + 1];
  FormatDigitStamp(view.stamp(entry), text);
  SetCursor(TITLE_ROW, col);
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
        SetCursor(FIRST_CHART_ROW + row, CHART_COLUMN + entry);
        PutCharAttr(ch, ChartFg(), WindowColors.bg);
      }
    }
    // A currentEntry outside the log would put the cursor beside the chart.
    int entry = FaultLog::InLog(view.currentEntry) ? view.currentEntry : 0;
    SetColumnColors(view, entry, true);
    WriteStamp(view, entry, TITLE_COLUMN, view.titleFormat);

    for (int key = ReadViewKey(); key != KEYCODE_ESCAPE; key = ReadViewKey()) {
      int step = 0;
      if (key == KEYCODE_RIGHT || key == KEYCODE_PAGE_DOWN) step = 1;
      if (key == KEYCODE_LEFT || key == KEYCODE_PAGE_UP) step = LOG_ENTRY_COUNT - 1;
      if (step == 0) continue;
      SetColumnColors(view, entry, false);
      entry = (entry + step) % LOG_ENTRY_COUNT;
      SetColumnColors(view, entry, true);
      WriteStamp(view, entry, STAMP_COLUMN, "%-20s");
    }

    SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
    HidePointerIfShown();
    CloseWindow(window);
    ShowPointerIfHidden();
  }
  QueueKeys(view.reopenKey);
}

}  // namespace

void FaultsCommand() {
  RunLogView({16, 61, FAULT_ROW_COUNT, "FAULTS AT %-20s", "d", DeviceImage.faultLog.currentEntry(),
              DrawFaultLabels, FaultCell, FaultStamp});
}

void AlarmLogCommand() {
  RunLogView({20, 60, ZONE_COUNT, "ALARMS AT %-20s", "k", DeviceImage.alarmLog.currentEntry(),
              DrawZoneNames, AlarmCell, AlarmStamp});
}
