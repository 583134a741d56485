#include "screens/sensor_view.h"

#include <cstdarg>
#include <cstdio>

#include "link/block_transfers.h"
#include "model/device_image.h"
#include "screens/log_views.h"
#include "tui/menus/menu_titles.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

constexpr int kTop = 3, kLeft = 26, kBottom = 17, kRight = 62;
constexpr int kLineColumn = kLeft + 1;
constexpr int kLineWidth = kRight - kLeft - 1;  // the window's inside

// Writes the formatted line at row, blank-padded to the inside width and cut there.
__attribute__((format(printf, 2, 3))) void WriteLine(int row, const char* format, ...) {
  char text[FORMAT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  char line[kLineWidth + 1];
  std::snprintf(line, sizeof line, "%-*.*s", kLineWidth, kLineWidth, text);
  PutText(line, WindowColors.fg, WindowColors.bg, row, kLineColumn);
}

void DrawReadings() {
  const SensorData& s = DeviceImage.sensors;
  WriteLine(4, " DETECTOR=%06.4f VPKPK NOISE=%06.4f", double{s.detectorVpp()},
            double{s.noiseVpp()});
  WriteLine(5, " DETECTOR=%06.4f VPKPK AVE", double{s.detectorAvgVpp()});
  WriteLine(6, "     ZERO=%06.4f VPKPK", double{s.zeroVpp()});
  WriteLine(7, "   AVE AU=%07.5f", double{s.avgAbsorbance()});
  WriteLine(8, " UMOLES/L=%+06.3fB %+06.3fAMB", double{s.umolPerLitreBench()},
            double{s.umolPerLitreAmbient()});
  WriteLine(9, "      PPM=%+06.1fB %+06.1fSTP", double{s.ppmBench()}, double{s.ppmStp()});
  WriteLine(10, "   ZERO T=%05.2fC BENCH", double{s.zeroTempBenchC()});
  WriteLine(11, "   ZERO T=%05.2fC BOX", double{s.zeroTempBoxC()});
  WriteLine(12, "  BENCH T=%05.2fC    %05.3fV", double{s.benchTempC()}, double{s.benchTempVolts()});
  WriteLine(13, "    BOX T=%05.2fC    %05.3fV", double{s.boxTempC()}, double{s.boxTempVolts()});
  WriteLine(14, " PRESSURE=%05.2fPSIA %05.3fV", double{s.benchPressurePsia()},
            double{s.pressureSensorVolts()});
  WriteLine(15, "   VACUUM=%05.2fPSIA", double{s.vacuumPsia()});
  WriteLine(16, "  AMBIENT=%05.2fPSIA", double{s.ambientPsia()});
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
      if (key == KEYCODE_ENTER && ReadSensorData() != LINK_OK) break;
    }
    CloseWindow(window);
  }
  ReopenMenu(MENU_DIAGNOSTICS);
}
