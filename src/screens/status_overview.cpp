#include "screens/status_overview.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/block_fields.h"
#include "model/device_image.h"
#include "model/enumerations.h"
#include "model/overview_texts.h"
#include "screens/field_helpers.h"
#include "screens/status_overview_layout.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

// Code page 437 single-line box characters.
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kTeeRight = '\xC3', kTeeLeft = '\xB4', kTeeDown = '\xC2', kTeeUp = '\xC1';
constexpr char kCross = '\xC5';

constexpr int kTopRow = OVERVIEW_TOP_ROW;
constexpr int kBottomRow = OVERVIEW_BOTTOM_ROW;
constexpr int kSystemColumn = SYSTEM_BOX_COLUMN;
// The cells from a system value's column to the box's right border.
constexpr int kSystemValueRoom = SYSTEM_BOX_COLUMN + SYSTEM_BOX_WIDTH - 1 - SYSTEM_VALUE_COLUMN;
constexpr int kZoneColumn = ZONE_TABLE_COLUMN;
constexpr int kLocationColumn = ZoneCellColumn(ZONE_COLUMN_LOCATION);
constexpr int kAlarmColumn = ZoneCellColumn(ZONE_COLUMN_ALARM);
constexpr int kAlarmWidth = ZONE_COLUMNS[ZONE_COLUMN_ALARM].width;

const BlockField& SystemField(int index) { return SYSTEM_FIELD_TABLE.fields[index]; }
const BlockField& StatusField(int index) { return STATUS_FIELD_TABLE.fields[index]; }

std::string Rule(int n) { return std::string(static_cast<size_t>(n), kHorizontal); }

void PutLine(int row, int col, const std::string& line) {
  PutText(line.c_str(), ScreenColors.fg, ScreenColors.bg, row, col);
}

// A line of the zone table: its ends and, between the cells, the junctions.
std::string ZoneLine(char left, char junction, char right, char fill) {
  std::string line(1, left);
  for (int i = 0; i < ZONE_COLUMN_COUNT; ++i) {
    if (i > 0) line += junction;
    line.append(static_cast<size_t>(ZONE_COLUMNS[i].width), fill);
  }
  return line + right;
}

// A system box line with a label (or two labels) and blank value cells.
std::string LabelLine(const std::string& labels) {
  std::string line(1, kVertical);
  line += labels;
  line.resize(SYSTEM_BOX_WIDTH - 1, ' ');
  return line + kVertical;
}

}  // namespace

void DrawSystemFrame() {
  PutLine(kTopRow, kSystemColumn,
          kTopLeft + Rule(4) + OVERVIEW_PRODUCT_TITLE + Rule(1) + " " +
              SystemField(SYSTEM_FIELD_REVISION).label + " " + OVERVIEW_REVISION_PLACEHOLDER + " " +
              Rule(4) + kTopRight);
  int row = kTopRow + 1;
  for (int i = SYSTEM_FIELD_LOCATION; i < SYSTEM_FIELD_COUNT; ++i) {
    PutLine(row++, kSystemColumn, LabelLine(SystemField(i).label));
  }
  PutLine(row++, kSystemColumn, kTeeRight + Rule(6) + OVERVIEW_STATUS_TITLE + Rule(7) + kTeeLeft);
  for (int i = 0; i < STATUS_FIELD_COUNT; ++i) {
    std::string labels = StatusField(i).label;
    // Active zone and alarms share a line.
    if (i == STATUS_FIELD_ACTIVE_ZONE) labels += std::string("    ") + StatusField(++i).label;
    PutLine(row++, kSystemColumn, LabelLine(labels));
  }
  PutLine(kBottomRow, kSystemColumn, kBottomLeft + Rule(SYSTEM_BOX_WIDTH - 2) + kBottomRight);
}

// The header line: each column's heading after its indent, the rest horizontal lines.
std::string ZoneHeader() {
  std::string line(1, kTopLeft);
  for (int i = 0; i < ZONE_COLUMN_COUNT; ++i) {
    const ZoneColumnText& column = ZONE_COLUMNS[i];
    if (i > 0) line += kTeeDown;
    const int rest =
        column.width - column.headingIndent - static_cast<int>(std::strlen(column.heading));
    line += Rule(column.headingIndent) + column.heading + Rule(rest);
  }
  return line + kTopRight;
}

void DrawZoneFrame() {
  PutLine(kTopRow, kZoneColumn, ZoneHeader());
  const std::string empty = ZoneLine(kVertical, kVertical, kVertical, ' ');
  const std::string separator = ZoneLine(kTeeRight, kCross, kTeeLeft, kHorizontal);
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    std::string line = empty;
    line.replace(1, 2, ZoneNumberText(zone));
    PutLine(ZoneRow(zone), kZoneColumn, line);
    if (zone % ZONES_PER_GROUP == ZONES_PER_GROUP - 1 && zone + 1 < ZONE_COUNT) {
      PutLine(ZoneRow(zone) + 1, kZoneColumn, separator);
    }
  }
  PutLine(kBottomRow, kZoneColumn, ZoneLine(kBottomLeft, kTeeUp, kBottomRight, kHorizontal));
}

void DrawSystemValues() {
  const uint8_t* block = DeviceImage.system.bytes;
  const BlockField& revision = SystemField(SYSTEM_FIELD_REVISION);
  PutCells(REVISION_VALUE_ROW, REVISION_VALUE_COLUMN, revision.width, ScreenColors,
           FieldCells(revision, block).c_str());
  for (int i = SYSTEM_FIELD_LOCATION; i < SYSTEM_FIELD_COUNT; ++i) {
    const BlockField& field = SystemField(i);
    // The cells, then the unit or blank after them, then blanks to the box's edge (where a
    // wider value stood before).
    std::string text = FieldCells(field, block);
    // A number wider than its cells as its format prints it ("1500 min"), where it and its unit
    // fit the box; otherwise its cells show '*'s.
    if (field.format) {
      BlockField whole = field;
      whole.width = 0;
      const std::string printed = FieldCells(whole, block);
      if (printed.size() <= static_cast<size_t>(kSystemValueRoom)) text = printed;
    }
    PutCells(SystemValueRow(i), SYSTEM_VALUE_COLUMN, kSystemValueRoom, ScreenColors, text.c_str());
  }
}

void DrawStatusValues() {
  const uint8_t* block = DeviceImage.status.bytes;
  for (int i = 0; i < STATUS_FIELD_COUNT; ++i) {
    const BlockField& field = StatusField(i);
    // The text values fill the whole value width; the blanks after the fault word's hexadecimal
    // clear the digits of a longer earlier word.
    PutCells(StatusValueRow(i), StatusValueColumn(i), field.width, ScreenColors,
             FieldCells(field, block).c_str());
  }
}

void DrawZoneTable() {
  DrawZoneFrame();
  const int zones = std::min<int>(DeviceImage.system.zoneCount(), ZONE_COUNT);
  for (int zone = 0; zone < zones; ++zone) {
    const ZoneParams& z = DeviceImage.zones[zone];
    const int row = ZoneRow(zone);
    for (int column = ZONE_COLUMN_LOCATION; column < ZONE_COLUMN_COUNT; ++column) {
      if (column == ZONE_COLUMN_LOCATION && z.flowOk() == 0) {
        // The cells after the text keep the blanks of the frame.
        PutText(NO_FLOW_TEXT, ScreenColors.bg, ScreenColors.fg, row, kLocationColumn);
        continue;
      }
      PutCells(row, ZoneCellColumn(column), ZONE_COLUMNS[column].width, ScreenColors,
               ZoneCellText(z, zone, static_cast<ZoneColumn>(column)).c_str());
    }
    if (z.alarmState() != ALARM_NONE) {
      FillAttr(row, kAlarmColumn, row, kAlarmColumn + kAlarmWidth - 1, AlertColors.fg,
               AlertColors.bg);
    }
  }
}

void DrawOverviewValues() {
  DrawSystemValues();
  DrawStatusValues();
  DrawZoneTable();
}
