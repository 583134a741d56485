#include "screens/edit_system.h"

#include <string>

#include "command_line/switches.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "program_menus/menu_titles.h"
#include "screens/field_helpers.h"
#include "screens/form_runner.h"
#include "screens/status_overview.h"
#include "screens/status_overview_layout.h"
#include "tui/entry/pick_list.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"

namespace {

// The form's items, laid over the overview's labels (without their colons) from row 4, column 3.
const char* const kLabels[] = {"     LOCATION", "         NODE", "           SN", "      # ZONES",
                               "  REZERO MODE", "    ZONE HOLD", " DETECT LIMIT", "AUDIBLE ALARM",
                               "ALRM ACK MODE", "LOOP 2 FACTOR", "   RS485 BAUD", "  # STOP BITS",
                               " SERVICE TIME"};
constexpr int kItemCount = sizeof kLabels / sizeof kLabels[0];

enum Item {
  ITEM_LOCATION,
  ITEM_NODE,
  ITEM_SERIAL_NUMBER,
  ITEM_ZONES,
  ITEM_REZERO_MODE,
  ITEM_ZONE_HOLD,
  ITEM_DETECT_LIMIT,
  ITEM_AUDIBLE_ALARM,
  ITEM_ACK_MODE,
  ITEM_LOOP2_FACTOR,
  ITEM_BAUD,
  ITEM_STOP_BITS,
  ITEM_SERVICE_TIME,
};

constexpr int kFormRow = SystemValueRow(SYSTEM_FIELD_LOCATION), kFormCol = SYSTEM_LABEL_COLUMN;
constexpr int kValueCol = SYSTEM_VALUE_COLUMN;
constexpr int kBaudVisible = 8;

// The numeric items' fields.
constexpr NumberRange kNodeRange = {2, 1, 16};
constexpr NumberRange kSerialNumberRange = {5, 0, 65535};
constexpr NumberRange kZoneCountRange = {2, 4, 16};
constexpr NumberRange kZoneHoldRange = {3, 1, 999};    // minutes
constexpr NumberRange kDetectLimitRange = {2, 0, 99};  // ppm
constexpr NumberRange kStopBitsRange = {1, 1, 2};
constexpr NumberRange kServiceTimeRange = {3, 1, 241};  // minutes
constexpr int kLocationWidth = 12;
constexpr float kMinimumLoop2Factor = 0.0001f, kMaximumLoop2Factor = 1.0f;  // mA/ppm

// The index chosen from the table's texts in a framed list at the field, or −1.
int ChooseFromTable(int row, const TextTable& table) {
  WindowShadowsOn();
  const int choice = PickList(row, kValueCol, table.texts, table.count, WindowColors.fg,
                              WindowColors.bg, FRAME_SINGLE, "", 0, nullptr);
  WindowShadowsOff();
  return choice >= 0 && choice < table.count ? choice : -1;
}

int ChooseBaud(int row) {
  WindowShadowsOn();
  const int choice =
      ScrollingPickList(row, kValueCol, BAUD_TABLE.texts, BAUD_TABLE.count, kBaudVisible,
                        ScreenColors.fg, ScreenColors.bg, FRAME_SINGLE, "", 0, nullptr);
  WindowShadowsOff();
  return choice >= 0 && choice < BAUD_TABLE.count ? choice : -1;
}

int ItemRow(int item) { return kFormRow + item; }

// The numeric fields of the form: the value edited in its field and, when the edit is taken,
// set.
template <class Set>
void EditByteItem(int item, const NumberRange& range, uint8_t value, Set set) {
  if (FieldValueTaken(EditByteField(ItemRow(item), kValueCol, range.width, &value,
                                    static_cast<uint8_t>(range.minimum),
                                    static_cast<uint8_t>(range.maximum), ScreenColors))) {
    set(value);
  }
}

template <class Set>
void EditUnsignedItem(int item, const NumberRange& range, uint16_t value, Set set) {
  if (FieldValueTaken(EditUnsignedField(ItemRow(item), kValueCol, range.width, &value,
                                        static_cast<uint16_t>(range.minimum),
                                        static_cast<uint16_t>(range.maximum), ScreenColors))) {
    set(value);
  }
}

// A choice from the table's texts, when one is made.
template <class Set>
void ChooseItem(int item, const TextTable& table, Set set) {
  const int choice = ChooseFromTable(ItemRow(item), table);
  if (choice >= 0) set(choice);
}

void EditLocation(SystemParams& p) {
  std::string text = p.location();
  if (FieldValueTaken(EditTextField(ItemRow(ITEM_LOCATION), kValueCol, kLocationWidth, &text,
                                    "%-12s", ScreenColors))) {
    p.setLocation(text);
  }
}

void EditLoop2Factor(SystemParams& p) {
  float v = p.loop2Factor();
  if (FieldValueTaken(EditRealField(ItemRow(ITEM_LOOP2_FACTOR), kValueCol, 1, 4, &v,
                                    kMinimumLoop2Factor, kMaximumLoop2Factor, "%06.4f",
                                    ScreenColors))) {
    p.setLoop2Factor(v);
  }
}

void ChooseBaudItem(SystemParams& p) {
  const int choice = ChooseBaud(ItemRow(ITEM_BAUD));
  if (choice >= 0) p.setRs485BaudIndex(static_cast<uint16_t>(choice));
}

// The chosen label's field: edited, chosen from its table, or (the serial number without the
// switch) left alone.
void EditItem(int item) {
  SystemParams& p = DeviceImage.system;
  switch (item) {
    case ITEM_LOCATION:
      EditLocation(p);
      break;
    case ITEM_NODE:
      EditByteItem(item, kNodeRange, p.nodeAddress(), [&](uint8_t v) { p.setNodeAddress(v); });
      break;
    case ITEM_SERIAL_NUMBER:
      if (SerialNumberSwitch) {
        EditUnsignedItem(item, kSerialNumberRange, p.serialNumber(),
                         [&](uint16_t v) { p.setSerialNumber(v); });
      }
      break;
    case ITEM_ZONES:
      EditByteItem(item, kZoneCountRange, p.zoneCount(), [&](uint8_t v) { p.setZoneCount(v); });
      break;
    case ITEM_REZERO_MODE:
      ChooseItem(item, REZERO_MODE_TABLE, [&](int c) { p.setRezeroMode(static_cast<uint8_t>(c)); });
      break;
    case ITEM_ZONE_HOLD:
      EditUnsignedItem(item, kZoneHoldRange, p.zoneHoldMinutes(),
                       [&](uint16_t v) { p.setZoneHoldMinutes(v); });
      break;
    case ITEM_DETECT_LIMIT:
      EditByteItem(item, kDetectLimitRange, p.detectLimitPpm(),
                   [&](uint8_t v) { p.setDetectLimitPpm(v); });
      break;
    case ITEM_AUDIBLE_ALARM:
      ChooseItem(item, AUDIBLE_ALARM_TABLE,
                 [&](int c) { p.setAudibleAlarm(static_cast<int8_t>(c)); });
      break;
    case ITEM_ACK_MODE:
      ChooseItem(item, ACK_MODE_TABLE, [&](int c) { p.setAlarmAckMode(static_cast<uint8_t>(c)); });
      break;
    case ITEM_LOOP2_FACTOR:
      EditLoop2Factor(p);
      break;
    case ITEM_BAUD:
      ChooseBaudItem(p);
      break;
    case ITEM_STOP_BITS:
      EditByteItem(item, kStopBitsRange, p.stopBits(), [&](uint8_t v) { p.setStopBits(v); });
      break;
    case ITEM_SERVICE_TIME:
      EditUnsignedItem(item, kServiceTimeRange, p.serviceTimeMinutes(),
                       [&](uint16_t v) { p.setServiceTimeMinutes(v); });
      break;
    default:
      break;
  }
}

}  // namespace

void EditSystemCommand() {
  const SystemParams before = DeviceImage.system;
  DrawSystemValues();
  HidePointerIfShown();
  const int changed = RunEditForm({.row = kFormRow,
                                   .col = kFormCol,
                                   .labels = kLabels,
                                   .count = kItemCount,
                                   .fg = ScreenColors.fg + CGA_BRIGHT_BACKGROUND,
                                   .bg = ScreenColors.bg,
                                   .drawValues = DrawSystemValues,
                                   .editItem = EditItem});
  DrawSystemValues();
  MarkBlockKnownIfChanged(OP_WRITE_SYSTEM_PARAMS, before.bytes);

  if (changed && ConfirmDownload() && WriteSystemParams() == LINK_OK && ReadStatus() == LINK_OK) {
    ShowCommandNotice("KVT SYSTEM DATA UPDATED");
    DrawStatusValues();
    DrawZoneTable();
  }
  ShowPointerIfHidden();
  ReopenMenu(MENU_EDIT);
}
