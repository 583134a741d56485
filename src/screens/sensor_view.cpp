#include "screens/sensor_view.h"

#include <cstdarg>
#include <cstdio>

#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/sensor_texts.h"
#include "program_menus/menu_titles.h"
#include "screens/log_views.h"
#include "screens/session_records.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

constexpr int kTop = 3, kLeft = 26, kBottom = 17, kRight = 62;
constexpr int kLineColumn = kLeft + 1;
// Columns 27 to 61: 62 - 26 - 1 = 35 cells.
constexpr int kLineWidth = kRight - kLeft - 1;  // the window's inside

// Writes the formatted line at row, blank-padded to the inside width and cut there.
__attribute__((format(printf, 2, 3))) void WriteLine(int row, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const BoundedText formatted = BoundedFormatV(format, args);
  va_end(args);
  char line[kLineWidth + 1];
  std::snprintf(line, sizeof line, "%-*.*s", kLineWidth, kLineWidth, formatted.text);
  PutText(line, WindowColors.fg, WindowColors.bg, row, kLineColumn);
}

void DrawReadings() {
  for (int line = 0; line < SENSOR_LINE_COUNT; ++line) {
    WriteLine(4 + line, "%s", SensorLineText(DeviceImage.sensors, line).c_str());
  }
}

}  // namespace

void SensorsCommand() {
  Window* window = OpenWindow(kTop, kLeft, kBottom, kRight, FRAME_SINGLE, WindowColors.fg,
                              WindowColors.bg, WindowColors.fg, WindowColors.bg);
  if (window != nullptr) {
    PutText("PRESS ENTER TO UPDATE", WindowColors.fg, WindowColors.bg, kTop, 30);
    for (;;) {
      DrawReadings();
      const int key = ReadViewKey();
      if (key == KEYCODE_ESCAPE) break;
      if (key != KEYCODE_ENTER) continue;
      const LinkResult result = ReadSensorData();
      LogLinkOperation("Sensors", result);
      if (result != LINK_OK) break;
    }
    CloseWindow(window);
  }
  ReopenMenu(MENU_DIAGNOSTICS);
}
