#include "screens/setup_sequences.h"

#include <span>

#include "link/block_transfers.h"
#include "link/setup_steps.h"
#include "model/device_image.h"
#include "pc/safe_point.h"
#include "program_menus/menu_titles.h"
#include "screens/field_helpers.h"
#include "screens/session_records.h"
#include "screens/status_overview.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

constexpr int kWindowTop = 3, kWindowLeft = 20, kWindowRight = 47;
constexpr int kFirstStepRow = 4;
constexpr int kMessageColumn = 21, kOkColumn = 45;
constexpr int kCloseWaitMs = 2000;

void PutProgress(const char* text, int row, int col) {
  PutText(text, WindowColors.fg, WindowColors.bg, row, col);
}

// Runs the steps in the progress window until the first that fails; its result, or LINK_OK.
LinkResult RunSteps(std::span<const SetupStep> steps) {
  const int bottom = kFirstStepRow + static_cast<int>(steps.size());
  Window* window = OpenWindow(kWindowTop, kWindowLeft, bottom, kWindowRight, FRAME_SINGLE,
                              WindowColors.fg, WindowColors.bg, WindowColors.fg, WindowColors.bg);
  // Without the window (no memory) the lines are not written: nothing would give back the
  // screen under them.
  int row = kFirstStepRow;
  LinkResult result = LINK_OK;
  for (const SetupStep& step : steps) {
    if (window) PutProgress(step.message, row, kMessageColumn);
    if (step.waitMs > 0) pc::Delay(static_cast<uint32_t>(step.waitMs));
    result = step.operation(KvtLink());
    if (result != LINK_OK) break;
    if (window) PutProgress("OK", row, kOkColumn);
    ++row;
  }
  pc::Delay(kCloseWaitMs);
  CloseWindow(window);
  return result;
}

// 1 when every block the steps write is known, or the user chose to send the built-in defaults
// of the others over the monitor's own setup.
int SendConfirmed(std::span<const SetupStep> steps) {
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
  LogLinkOperation("Get Setup", RunSteps(GetSetupSteps()));
  DrawSystemValues();
  DrawZoneTable();
  DrawStatusValues();
}

void SendSetup() {
  if (SendConfirmed(SendSetupSteps())) LogLinkOperation("Send Setup", RunSteps(SendSetupSteps()));
  ReopenMenu(MENU_KVT);
}
