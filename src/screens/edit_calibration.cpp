#include "screens/edit_calibration.h"

#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/form_labels.h"
#include "model/gas_table.h"
#include "program_menus/menu_titles.h"
#include "screens/field_helpers.h"
#include "screens/form_runner.h"
#include "screens/status_overview.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/window.h"

namespace {

const char* const* const kLabels = CAL_FORM_LABELS;
constexpr int kLabelCount = CAL_ITEM_COUNT;
constexpr int ITEM_CAL_FACTOR = CAL_ITEM_CAL_FACTOR;

// The window, its labels from row 9, column 21, the values from column 34 to the inside edge.
constexpr int kTop = 8, kLeft = 20, kBottom = 13, kRight = 47;
constexpr int kLabelRow = 9, kLabelCol = 21;
constexpr int kValueCol = 34;
constexpr int kValueWidth = kRight - kValueCol;
constexpr int kTitleCol = 25;

// The gas the window shows: the start-up gas of every zone.
constexpr int kGas = GAS_NH3;
constexpr float kMinimumFactor = 0.1f, kMaximumFactor = 1.9999f;

void DrawCalibrationValues() {
  const ColorPair& c = WindowColors;
  PutCells(kLabelRow, kValueCol, kValueWidth, c, GasName(kGas));
  // Left-aligned ("%-06.4f ": the zero flag gives way to the minus).
  PutFormattedCells(kLabelRow + 1, kValueCol, kValueWidth, c, "%-6.4f ",
                    static_cast<double>(DeviceImage.cal.calFactor(kGas)));
  // The user gases' name and curve rows stay blank for this gas.
  PutCells(kLabelRow + 2, kValueCol, kValueWidth, c, "");
  PutCells(kLabelRow + 3, kValueCol, kValueWidth, c, "");
}

// Any label can be chosen (which counts as a change); only the factor can be edited.
void EditItem(int item) {
  if (item != ITEM_CAL_FACTOR) return;
  float factor = DeviceImage.cal.calFactor(kGas);
  if (FieldValueTaken(EditRealField(kLabelRow + 1, kValueCol, 1, 4, &factor, kMinimumFactor,
                                    kMaximumFactor, "%06.4f", WindowColors))) {
    DeviceImage.cal.setCalFactor(kGas, factor);
  }
}

}  // namespace

void EditCalibrationCommand() {
  const CalTable before = DeviceImage.cal;
  int changed = 0;
  Window* window = OpenWindow(kTop, kLeft, kBottom, kRight, FRAME_SINGLE, WindowColors.fg,
                              WindowColors.bg, WindowColors.fg, WindowColors.bg);
  if (window) {
    for (int i = 0; i < kLabelCount; ++i) {
      WindowGoto(window, i, 0);
      WindowPrint(window, kLabels[i], WindowColors.fg, WindowColors.bg);
    }
    PutText(CAL_WINDOW_TITLE, WindowColors.fg, WindowColors.bg, kTop, kTitleCol);

    changed = RunEditForm({.row = kLabelRow,
                           .col = kLabelCol,
                           .labels = kLabels,
                           .count = kLabelCount,
                           .fg = WindowColors.fg,
                           .bg = WindowColors.bg,
                           .inWindow = true,
                           .drawValues = DrawCalibrationValues,
                           .editItem = EditItem});
    CloseWindow(window);
  }
  MarkBlockKnownIfChanged(OP_WRITE_CAL_TABLE, before.bytes);

  if (changed && ConfirmDownload() && WriteCalTable() == LINK_OK && ReadStatus() == LINK_OK) {
    ShowCommandNotice("KVT CAL DATA UPDATED");
    DrawStatusValues();
  }
  ReopenMenu(MENU_EDIT);
}
