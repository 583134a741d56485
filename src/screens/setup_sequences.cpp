#include "screens/setup_sequences.h"

#include <iterator>

#include "link/block_transfers.h"
#include "model/device_image.h"
#include "pc/safe_point.h"
#include "screens/field_helpers.h"
#include "screens/status_overview.h"
#include "tui/menus/menu_titles.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

struct SetupStep {
  const char* message;
  LinkResult (*operation)();
  BlockOperation block;  // the operation in the block map
  int waitMs;            // before the operation, with the message already shown
};

const SetupStep kGetSteps[] = {
    {"GETTING STATUS DATA ....", ReadStatus, OP_READ_STATUS, 0},
    {"GETTING SYSTEM DATA ....", ReadSystemParams, OP_READ_SYSTEM_PARAMS, 1000},
    {"GETTING ZONE DATA ......", ReadZones, OP_READ_ZONES, 1000},
    {"GETTING CAL DATA .......", ReadCalTable, OP_READ_CAL_TABLE, 1000},
    {"GETTING FAULT LOG ......", ReadFaultLog, OP_READ_FAULT_LOG, 1000},
    {"GETTING SENSOR DATA.....", ReadSensorData, OP_READ_SENSOR_DATA, 1000},
    {"GETTING ALARM LOG.......", ReadAlarmLog, OP_READ_ALARM_LOG, 1000},
};

const SetupStep kSendSteps[] = {
    {"SENDING SYSTEM DATA .....", WriteSystemParams, OP_WRITE_SYSTEM_PARAMS, 0},
    {"SENDING CAL DATA ........", WriteCalTable, OP_WRITE_CAL_TABLE, 1000},
    {"SENDING ZONE DATA........", WriteZones, OP_WRITE_ZONES, 1000},
};

constexpr int kWindowTop = 3, kWindowLeft = 20, kWindowRight = 47;
constexpr int kFirstStepRow = 4;
constexpr int kMessageColumn = 21, kOkColumn = 45;
constexpr int kCloseWaitMs = 2000;

void PutProgress(const char* text, int row, int col) {
  PutText(text, WindowColors.fg, WindowColors.bg, row, col);
}

// Runs the steps in the progress window until the first that fails.
template <size_t N>
void RunSteps(const SetupStep (&steps)[N]) {
  const int bottom = kFirstStepRow + static_cast<int>(N);
  Window* window = OpenWindow(kWindowTop, kWindowLeft, bottom, kWindowRight, FRAME_SINGLE,
                              WindowColors.fg, WindowColors.bg, WindowColors.fg, WindowColors.bg);
  // Without the window (no memory) the lines are not written: nothing would give back the
  // screen under them.
  int row = kFirstStepRow;
  for (const SetupStep& step : steps) {
    if (window) PutProgress(step.message, row, kMessageColumn);
    if (step.waitMs > 0) pc::Delay(static_cast<uint32_t>(step.waitMs));
    if (step.operation() != LINK_OK) break;
    if (window) PutProgress("OK", row, kOkColumn);
    ++row;
  }
  pc::Delay(kCloseWaitMs);
  CloseWindow(window);
}

// 1 when every block the steps write is known, or the user chose to send the built-in defaults
// of the others over the monitor's own setup.
template <size_t N>
int SendConfirmed(const SetupStep (&steps)[N]) {
  for (const SetupStep& step : steps) {
    if (!BlockKnown(step.block)) {
      const char* const lines[] = {"  SETUP NOT READ FROM KVT", "      SEND ANYWAY ?"};
      return ConfirmWrite(lines, 2);
    }
  }
  return 1;
}

}  // namespace

void GetSetup() {
  RunSteps(kGetSteps);
  DrawSystemValues();
  DrawZoneTable();
  DrawStatusValues();
}

void SendSetup() {
  if (SendConfirmed(kSendSteps)) RunSteps(kSendSteps);
  ReopenMenu(MENU_KVT);
}
