#include "screens/status_overview.h"

#include <algorithm>
#include <string>

#include "model/device_image.h"
#include "model/enumerations.h"
#include "model/gas_table.h"
#include "screens/field_helpers.h"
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

constexpr int kTopRow = 3;
constexpr int kBottomRow = 23;

constexpr int kSystemColumn = 2;
constexpr int kValueColumn = 17;
constexpr int kValueWidth = 14;  // columns 17 to 30, inside the box's right line

constexpr int kZoneColumn = 33;
// The zone table's cells between its vertical lines: number, location, alarm, PPM, peak, type.
constexpr int kZoneCellWidths[] = {2, 12, 8, 4, 4, 8};
constexpr int kLocationColumn = 37, kLocationWidth = 12;
constexpr int kAlarmColumn = 50, kAlarmWidth = 8;
constexpr int kPpmColumn = 59, kPpmWidth = 4;
constexpr int kPeakColumn = 64, kPeakWidth = 4;
constexpr int kTypeColumn = 69, kTypeWidth = 8;

const char* const kSystemLabels[] = {
    "     LOCATION:", "         NODE:", "           SN:", "      # ZONES:", "  REZERO MODE:",
    "    ZONE HOLD:", " DETECT LIMIT:", "AUDIBLE ALARM:", "ALRM ACK MODE:", "LOOP 2 FACTOR:",
    "   RS485 BAUD:", "  # STOP BITS:", " SERVICE TIME:"};
const char* const kStatusLabels[] = {
    "         MODE:", "        STATE:", "  ACTIVE ZONE:    ALARMS:   ", "4-20mA OPTION:",
    "   FAULT WORD:"};

std::string Rule(int n) { return std::string(static_cast<size_t>(n), kHorizontal); }

void PutLine(int row, int col, const std::string& line) {
  PutText(line.c_str(), ScreenColors.fg, ScreenColors.bg, row, col);
}

// A line of the zone table: its ends and, between the cells, the junctions.
std::string ZoneLine(char left, char junction, char right, char fill) {
  std::string line(1, left);
  for (size_t i = 0; i < std::size(kZoneCellWidths); ++i) {
    if (i > 0) line += junction;
    line.append(static_cast<size_t>(kZoneCellWidths[i]), fill);
  }
  return line + right;
}

// A system box line with a label (or two labels) and blank value cells.
std::string LabelLine(const char* labels) {
  std::string line(1, kVertical);
  line += labels;
  line.resize(29, ' ');
  return line + kVertical;
}

// A value's cells followed by a fixed text (a unit, a blank), written right after them.
void PutSuffix(const char* text) {
  PrintFormatted(0, ScreenColors.fg, ScreenColors.bg, "%s", text);
}

int ZoneRow(int zone) { return 4 + zone + zone / 4; }

}  // namespace

void DrawSystemFrame() {
  PutLine(kTopRow, kSystemColumn,
          kTopLeft + Rule(4) + "  K V T  " + Rule(1) + " REV 0.00 " + Rule(4) + kTopRight);
  int row = kTopRow + 1;
  for (const char* label : kSystemLabels) PutLine(row++, kSystemColumn, LabelLine(label));
  PutLine(row++, kSystemColumn, kTeeRight + Rule(6) + " SYSTEM STATUS " + Rule(7) + kTeeLeft);
  for (const char* label : kStatusLabels) PutLine(row++, kSystemColumn, LabelLine(label));
  PutLine(kBottomRow, kSystemColumn, kBottomLeft + Rule(28) + kBottomRight);
}

void DrawZoneFrame() {
  PutLine(kTopRow, kZoneColumn,
          kTopLeft + Rule(1) + "#" + kTeeDown + Rule(2) + "LOCATION" + Rule(2) + kTeeDown +
              Rule(2) + "ALARM" + Rule(1) + kTeeDown + "PPM" + Rule(1) + kTeeDown + "PEAK" +
              kTeeDown + "TYPE" + Rule(4) + kTopRight);
  const std::string empty = ZoneLine(kVertical, kVertical, kVertical, ' ');
  const std::string separator = ZoneLine(kTeeRight, kCross, kTeeLeft, kHorizontal);
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    std::string line = empty;
    line[1] = static_cast<char>('0' + (zone + 1) / 10);
    line[2] = static_cast<char>('0' + (zone + 1) % 10);
    PutLine(ZoneRow(zone), kZoneColumn, line);
    if (zone % 4 == 3 && zone + 1 < ZONE_COUNT) PutLine(ZoneRow(zone) + 1, kZoneColumn, separator);
  }
  PutLine(kBottomRow, kZoneColumn, ZoneLine(kBottomLeft, kTeeUp, kBottomRight, kHorizontal));
}

void DrawSystemValues() {
  const SystemParams& p = DeviceImage.system;
  PutFormattedCells(3, 22, 4, ScreenColors, "%4.2f", static_cast<double>(p.firmwareRevision()));
  PutCells(4, kValueColumn, 12, ScreenColors, p.location().c_str());
  PutSuffix(" ");
  PutFormattedCells(5, kValueColumn, 2, ScreenColors, "%02u", unsigned{p.nodeAddress()});
  PutSuffix(" ");
  PutFormattedCells(6, kValueColumn, 5, ScreenColors, "%05u", unsigned{p.serialNumber()});
  PutSuffix(" ");
  PutFormattedCells(7, kValueColumn, 2, ScreenColors, "%02u", unsigned{p.zoneCount()});
  PutSuffix(" ");
  PutCells(8, kValueColumn, 12, ScreenColors, RezeroModeText(p.rezeroMode()));
  PutSuffix(" ");
  PutFormattedCells(9, kValueColumn, 3, ScreenColors, "%03u", unsigned{p.zoneHoldMinutes()});
  PutSuffix(" min");
  PutFormattedCells(10, kValueColumn, 2, ScreenColors, "%02u", unsigned{p.detectLimitPpm()});
  PutSuffix("PPM ");
  PutCells(11, kValueColumn, 12, ScreenColors, AudibleAlarmText(p.audibleAlarm()));
  PutSuffix(" ");
  PutCells(12, kValueColumn, 6, ScreenColors, AckModeText(p.alarmAckMode()));
  PutSuffix(" ");
  PutFormattedCells(13, kValueColumn, 6, ScreenColors, "%06.4f",
                    static_cast<double>(p.loop2Factor()));
  PutSuffix("ma/PPM ");
  PutCells(14, kValueColumn, 8, ScreenColors, BaudText(p.rs485BaudIndex()));
  PutSuffix(" ");
  PutFormattedCells(15, kValueColumn, 1, ScreenColors, "%1u", unsigned{p.stopBits()});
  PutSuffix(" ");
  PutFormattedCells(16, kValueColumn, 3, ScreenColors, "%03u", unsigned{p.serviceTimeMinutes()});
  PutSuffix(" min ");
}

void DrawStatusValues() {
  const StatusBlock& s = DeviceImage.status;
  PutCells(18, kValueColumn, kValueWidth, ScreenColors, MonitorModeText(s.mode()));
  PutCells(19, kValueColumn, kValueWidth, ScreenColors, MonitorStateText(s.state()));
  PutFormattedCells(20, kValueColumn, 2, ScreenColors, "%02u", s.activeZone() + 1u);
  PutFormattedCells(20, 28, 2, ScreenColors, "%02u", unsigned{s.alarms()});
  PutCells(21, kValueColumn, kValueWidth, ScreenColors, OptionStateText(s.analogOption()));
  // Left-aligned hexadecimal; the blanks after it clear the digits of a longer earlier word.
  PutFormattedCells(22, kValueColumn, 4, ScreenColors, "%x", unsigned{s.faultWord()});
}

void DrawZoneTable() {
  DrawZoneFrame();
  const int zones = std::min<int>(DeviceImage.system.zoneCount(), ZONE_COUNT);
  for (int zone = 0; zone < zones; ++zone) {
    const ZoneParams& z = DeviceImage.zones[zone];
    const int row = ZoneRow(zone);
    if (z.flowOk() != 0) {
      PutCells(row, kLocationColumn, kLocationWidth, ScreenColors, z.location().c_str());
    } else {
      // The cells after the text keep the blanks of the frame.
      PutText("NO FLOW!!", ScreenColors.bg, ScreenColors.fg, row, kLocationColumn);
    }
    PutCells(row, kAlarmColumn, kAlarmWidth, ScreenColors, AlarmStateText(z.alarmState()));
    if (z.alarmState() != ALARM_NONE) {
      FillAttr(row, kAlarmColumn, row, kAlarmColumn + kAlarmWidth - 1, AlertColors.fg,
               AlertColors.bg);
    }
    PutFormattedCells(row, kPpmColumn, kPpmWidth, ScreenColors, "%04u",
                      unsigned{TruncatedPpm(z.currentPpm())});
    PutFormattedCells(row, kPeakColumn, kPeakWidth, ScreenColors, "%04u", unsigned{z.peakPpm()});
    PutCells(row, kTypeColumn, kTypeWidth, ScreenColors, GasName(z.refrigerant()));
  }
}

void DrawOverviewValues() {
  DrawSystemValues();
  DrawStatusValues();
  DrawZoneTable();
}
