#include "screens/edit_system.h"

#include <string>

#include "link/block_transfers.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "model/switches.h"
#include "pc/safe_point.h"
#include "screens/field_helpers.h"
#include "screens/status_overview.h"
#include "tui/entry/pick_list.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"
#include "tui/screen/text_output.h"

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

constexpr int kFormRow = 4, kFormCol = 3;
constexpr int kValueCol = 17;
constexpr int kBaudVisible = 8;
constexpr uint32_t kPauseMs = 200;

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

void EditItem(int item) {
  SystemParams& p = DeviceImage.system;
  const int row = kFormRow + item;
  const int col = kValueCol;
  switch (item) {
    case ITEM_LOCATION: {
      std::string text = p.location();
      if (FieldValueTaken(EditTextField(row, col, 12, &text, "%-12s", ScreenColors))) {
        p.setLocation(text);
      }
      break;
    }
    case ITEM_NODE: {
      uint8_t v = p.nodeAddress();
      if (FieldValueTaken(EditByteField(row, col, 2, &v, 1, 16, ScreenColors))) p.setNodeAddress(v);
      break;
    }
    case ITEM_SERIAL_NUMBER: {
      if (!SerialNumberSwitch) break;
      uint16_t v = p.serialNumber();
      if (FieldValueTaken(EditUnsignedField(row, col, 5, &v, 0, 65535, ScreenColors))) {
        p.setSerialNumber(v);
      }
      break;
    }
    case ITEM_ZONES: {
      uint8_t v = p.zoneCount();
      if (FieldValueTaken(EditByteField(row, col, 2, &v, 4, 16, ScreenColors))) p.setZoneCount(v);
      break;
    }
    case ITEM_REZERO_MODE: {
      const int choice = ChooseFromTable(row, REZERO_MODE_TABLE);
      if (choice >= 0) p.setRezeroMode(static_cast<uint8_t>(choice));
      break;
    }
    case ITEM_ZONE_HOLD: {
      uint16_t v = p.zoneHoldMinutes();
      if (FieldValueTaken(EditUnsignedField(row, col, 3, &v, 1, 999, ScreenColors))) {
        p.setZoneHoldMinutes(v);
      }
      break;
    }
    case ITEM_DETECT_LIMIT: {
      uint8_t v = p.detectLimitPpm();
      if (FieldValueTaken(EditByteField(row, col, 2, &v, 0, 99, ScreenColors))) {
        p.setDetectLimitPpm(v);
      }
      break;
    }
    case ITEM_AUDIBLE_ALARM: {
      const int choice = ChooseFromTable(row, AUDIBLE_ALARM_TABLE);
      if (choice >= 0) p.setAudibleAlarm(static_cast<int8_t>(choice));
      break;
    }
    case ITEM_ACK_MODE: {
      const int choice = ChooseFromTable(row, ACK_MODE_TABLE);
      if (choice >= 0) p.setAlarmAckMode(static_cast<uint8_t>(choice));
      break;
    }
    case ITEM_LOOP2_FACTOR: {
      float v = p.loop2Factor();
      if (FieldValueTaken(
              EditRealField(row, col, 1, 4, &v, 0.0001f, 1.0f, "%06.4f", ScreenColors))) {
        p.setLoop2Factor(v);
      }
      break;
    }
    case ITEM_BAUD: {
      const int choice = ChooseBaud(row);
      if (choice >= 0) p.setRs485BaudIndex(static_cast<uint16_t>(choice));
      break;
    }
    case ITEM_STOP_BITS: {
      uint8_t v = p.stopBits();
      if (FieldValueTaken(EditByteField(row, col, 1, &v, 1, 2, ScreenColors))) p.setStopBits(v);
      break;
    }
    case ITEM_SERVICE_TIME: {
      uint16_t v = p.serviceTimeMinutes();
      if (FieldValueTaken(EditUnsignedField(row, col, 3, &v, 1, 241, ScreenColors))) {
        p.setServiceTimeMinutes(v);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void EditSystemCommand() {
  const SystemParams before = DeviceImage.system;
  DrawSystemValues();
  HidePointerIfShown();
  int changed = 0;
  int item = PICKLIST_CANCEL;
  do {
    WindowShadowsOff();
    item = PickList(kFormRow, kFormCol, kLabels, kItemCount, ScreenColors.fg + 16, ScreenColors.bg,
                    FRAME_NONE, "", 0, nullptr);
    if (item >= 0 && item < kItemCount) {
      // Choosing a label counts as a change, even when its edit is cancelled.
      changed = 1;
      EditItem(item);
      DrawSystemValues();
      ShowPointerIfHidden();
    }
    pc::Delay(kPauseMs);
  } while (item != PICKLIST_CANCEL);
  WindowShadowsOn();
  DrawSystemValues();
  MarkBlockKnownIfChanged(OP_WRITE_SYSTEM_PARAMS, before.bytes);

  if (changed && ConfirmDownload() && WriteSystemParams() == LINK_OK && ReadStatus() == LINK_OK) {
    ShowCommandNotice("KVT SYSTEM DATA UPDATED");
    DrawStatusValues();
    DrawZoneTable();
  }
  ShowPointerIfHidden();
  QueueKeys("e");
}
