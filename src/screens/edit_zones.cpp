#include "screens/edit_zones.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "link/block_transfers.h"
#include "model/block_fields.h"
#include "model/device_image.h"
#include "model/digit_stamp.h"
#include "model/form_labels.h"
#include "model/gas_table.h"
#include "program_menus/menu_titles.h"
#include "screens/field_helpers.h"
#include "screens/form_runner.h"
#include "screens/status_overview.h"
#include "screens/status_overview_layout.h"
#include "tui/entry/pick_list.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"

namespace {

// Laid over the zone numbers and separator lines of the overview's zone table.
const char* const kZoneItems[] = {"01",       "02", "03",       "04", "\xC4\xC4", "05", "06",
                                  "07",       "08", "\xC4\xC4", "09", "10",       "11", "12",
                                  "\xC4\xC4", "13", "14",       "15", "16"};
constexpr int kZoneItemCount = sizeof kZoneItems / sizeof kZoneItems[0];
constexpr int kItemsPerGroup = ZONES_PER_GROUP + 1;  // four zones and a separator
constexpr int kChooserRow = ZoneRow(0), kChooserCol = ZoneCellColumn(ZONE_COLUMN_NUMBER);

const char* const* const kLabels = ZONE_FORM_LABELS;
constexpr int kLabelCount = ZONE_ITEM_COUNT;

// The window, its labels from row 4, column 39, the values from column 52 up to the inside edge.
constexpr int kTop = 3, kLeft = 38, kBottom = 16, kRight = 71;
constexpr int kLabelRow = 4, kLabelCol = 39;
constexpr int kValueCol = 52;
constexpr int kValueRoom = kRight - kValueCol;
constexpr int kTitleCol = 46;
constexpr int kLocationWidth = 12;

// The numeric items' fields.
constexpr NumberRange kZoneTempRange = {3, -20, 55};     // °C
constexpr NumberRange kDistanceRange = {3, 0, 500};      // feet
constexpr NumberRange kLogIntervalRange = {4, 0, 9999};  // minutes
constexpr NumberRange kAlarmLevelRange = {3, 0, 999};    // ppm: leak, spill and evacuate

int ItemRow(int item) { return kLabelRow + item; }

// How many cells each value row of the open window was last written over. A value is written in
// its own format and width only, so that what a field editor left after it (the echoed Escape)
// stays until the window closes; only the cells of a longer text written there before are
// blanked.
using ValueWidths = int[kLabelCount];

void PutValue(int item, ValueWidths& widths, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void PutValue(int item, ValueWidths& widths, const char* format, ...) {
  va_list values;
  va_start(values, format);
  const BoundedText formatted = BoundedFormatV(format, values);
  va_end(values);
  // Never over the frame: a text from the monitor may be longer than the room.
  const int length = std::clamp(formatted.length, 0, kValueRoom);
  PutCells(ItemRow(item), kValueCol, std::max(length, widths[item]), WindowColors, formatted.text);
  widths[item] = length;
}

// The field of each value item, in the zone field table.
constexpr struct {
  ZoneFormItem item;
  ZoneFieldIndex field;
} kValueFields[] = {
    {ZONE_ITEM_LOCATION, ZONE_FIELD_LOCATION},
    {ZONE_ITEM_REFRIGERANT, ZONE_FIELD_REFRIGERANT},
    {ZONE_ITEM_ZONE_TEMP, ZONE_FIELD_ZONE_TEMP},
    {ZONE_ITEM_CURRENT_PPM, ZONE_FIELD_CURRENT_PPM},
    {ZONE_ITEM_PEAK_PPM, ZONE_FIELD_PEAK_PPM},
    {ZONE_ITEM_DISTANCE, ZONE_FIELD_DISTANCE},
    {ZONE_ITEM_LOG_INTERVAL, ZONE_FIELD_LOG_INTERVAL},
    {ZONE_ITEM_LEAK_LEVEL, ZONE_FIELD_LEAK_LEVEL},
    {ZONE_ITEM_SPILL_LEVEL, ZONE_FIELD_SPILL_LEVEL},
    {ZONE_ITEM_EVAC_LEVEL, ZONE_FIELD_EVAC_LEVEL},
};

void DrawZoneValues(const ZoneParams& z, const char* peakTime, ValueWidths& widths) {
  for (const auto& v : kValueFields) {
    PutValue(v.item, widths, "%s", FieldCells(ZONE_FIELD_TABLE.fields[v.field], z.bytes).c_str());
    if (v.item == ZONE_ITEM_PEAK_PPM) PutValue(ZONE_ITEM_PEAK_TIME, widths, "%s", peakTime);
  }
}

// An unsigned zone field through its getter and setter.
template <class Get, class Set>
void EditUnsignedZoneField(int item, const NumberRange& range, Get get, Set set) {
  uint16_t v = get();
  if (FieldValueTaken(EditUnsignedField(ItemRow(item), kValueCol, range.width, &v,
                                        static_cast<uint16_t>(range.minimum),
                                        static_cast<uint16_t>(range.maximum), WindowColors))) {
    set(v);
  }
}

void EditItem(ZoneParams& z, int item) {
  const int row = ItemRow(item);
  switch (item) {
    case ZONE_ITEM_LOCATION: {
      std::string text = z.location();
      if (FieldValueTaken(
              EditTextField(row, kValueCol, kLocationWidth, &text, "%-12s", WindowColors))) {
        z.setLocation(text);
      }
      break;
    }
    case ZONE_ITEM_ZONE_TEMP: {
      int16_t v = z.zoneTempC();
      if (FieldValueTaken(EditSignedField(row, kValueCol, kZoneTempRange.width, &v,
                                          static_cast<int16_t>(kZoneTempRange.minimum),
                                          static_cast<int16_t>(kZoneTempRange.maximum),
                                          WindowColors))) {
        z.setZoneTempC(v);
      }
      break;
    }
    case ZONE_ITEM_RESET_PEAK:
      z.setPeakPpm(0);  // the peak time stays
      break;
    case ZONE_ITEM_DISTANCE:
      EditUnsignedZoneField(
          item, kDistanceRange, [&] { return z.distanceFeet(); },
          [&](uint16_t v) { z.setDistanceFeet(v); });
      break;
    case ZONE_ITEM_LOG_INTERVAL:
      EditUnsignedZoneField(
          item, kLogIntervalRange, [&] { return z.logIntervalMinutes(); },
          [&](uint16_t v) { z.setLogIntervalMinutes(v); });
      break;
    case ZONE_ITEM_LEAK_LEVEL:
      EditUnsignedZoneField(
          item, kAlarmLevelRange, [&] { return z.leakLevelPpm(); },
          [&](uint16_t v) { z.setLeakLevelPpm(v); });
      break;
    case ZONE_ITEM_SPILL_LEVEL:
      EditUnsignedZoneField(
          item, kAlarmLevelRange, [&] { return z.spillLevelPpm(); },
          [&](uint16_t v) { z.setSpillLevelPpm(v); });
      break;
    case ZONE_ITEM_EVAC_LEVEL:
      EditUnsignedZoneField(
          item, kAlarmLevelRange, [&] { return z.evacLevelPpm(); },
          [&](uint16_t v) { z.setEvacLevelPpm(v); });
      break;
    default:  // REFRIGERANT, CURRENT PPM, PEAK PPM and PEAK TIME are only shown
      break;
  }
}

// The window of zone z until its form is left with Escape. 1 when a label was chosen.
int EditZone(int z) {
  ZoneParams& zone = DeviceImage.zones[z];
  // Formatted once: the window shows the peak time as it was when it opened.
  char peakTime[DIGIT_STAMP_TEXT_LENGTH + 1];
  FormatDigitStamp(zone.peakTime(), peakTime);

  Window* window = OpenWindow(kTop, kLeft, kBottom, kRight, FRAME_SINGLE, WindowColors.fg,
                              WindowColors.bg, WindowColors.fg, WindowColors.bg);
  if (!window) return 0;
  for (int i = 0; i < kLabelCount; ++i) {
    WindowGoto(window, i, 0);
    WindowPrint(window, kLabels[i], WindowColors.fg, WindowColors.bg);
  }
  SetCursor(kTop, kTitleCol);
  PrintFormatted(0, WindowColors.fg, WindowColors.bg, "ZONE #%d PARAMETERS", z + 1);

  ValueWidths widths = {};  // the window's inside starts blank
  const int chosen = RunEditForm({.row = kLabelRow,
                                  .col = kLabelCol,
                                  .labels = kLabels,
                                  .count = kLabelCount,
                                  .fg = WindowColors.fg + CGA_BRIGHT_BACKGROUND,
                                  .bg = WindowColors.bg,
                                  .inWindow = true,
                                  .drawValues = [&] { DrawZoneValues(zone, peakTime, widths); },
                                  .editItem = [&](int item) { EditItem(zone, item); }});
  HidePointerIfShown();
  CloseWindow(window);
  return chosen;
}

}  // namespace

int ChooseZone() {
  WindowShadowsOff();
  const int item = PickList(kChooserRow, kChooserCol, kZoneItems, kZoneItemCount,
                            ScreenColors.fg + CGA_BRIGHT_BACKGROUND, ScreenColors.bg, FRAME_NONE,
                            "", 0, nullptr);
  WindowShadowsOn();
  if (item < 0 || item >= kZoneItemCount || item % kItemsPerGroup == kItemsPerGroup - 1) return -1;
  return item - item / kItemsPerGroup;
}

void EditZonesCommand() {
  ZoneParams before[ZONE_COUNT];
  std::memcpy(before, DeviceImage.zones, sizeof before);
  int changed = 0;
  for (;;) {
    DrawZoneTable();
    const int z = ChooseZone();
    if (z < 0) break;
    if (EditZone(z)) changed = 1;
  }
  MarkBlockKnownIfChanged(OP_WRITE_ZONES, before);
  if (changed && ConfirmDownload() && WriteZones() == LINK_OK && ReadStatus() == LINK_OK) {
    ShowCommandNotice("KVT ZONE DATA UPDATED");
    DrawZoneTable();
    DrawStatusValues();
  }
  ShowPointerIfHidden();
  ReopenMenu(MENU_EDIT);
}
