#include "screens/setup_sequences.h"

#include <iterator>

#include "link/block_transfers.h"
#include "pc/safe_point.h"
#include "screens/status_overview.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

struct SetupStep {
  const char* message;
  LinkResult (*operation)();
  int waitMs;  // before the operation, with the message already shown
};

const SetupStep kGetSteps[] = {
    {"GETTING STATUS DATA ....", ReadStatus, 0},
    {"GETTING SYSTEM DATA ....", ReadSystemParams, 1000},
    {"GETTING ZONE DATA ......", ReadZones, 1000},
    {"GETTING CAL DATA .......", ReadCalTable, 1000},
    {"GETTING FAULT LOG ......", ReadFaultLog, 1000},
    {"GETTING SENSOR DATA.....", ReadSensorData, 1000},
    {"GETTING ALARM LOG.......", ReadAlarmLog, 1000},
};

const SetupStep kSendSteps[] = {
    {"SENDING SYSTEM DATA .....", WriteSystemParams, 0},
    {"SENDING CAL DATA ........", WriteCalTable, 1000},
    {"SENDING ZONE DATA........", WriteZones, 1000},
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

}  // namespace

void GetSetup() {
  RunSteps(kGetSteps);
  DrawSystemValues();
  DrawZoneTable();
  DrawStatusValues();
}

void SendSetup() {
  RunSteps(kSendSteps);
  QueueKeys("k");
}
