#include "screens/status_overview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/device_image.h"
#include "model/enumerations.h"
#include "model/gas_table.h"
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

// Writes text in exactly width cells at row, col: blanks after a shorter text, a longer one cut.
void PutField(int row, int col, int width, const char* text) {
  SetCursor(row, col);
  PrintFormatted(0, ScreenColors.fg, ScreenColors.bg, "%-*.*s", width, width, text);
}

// A number in its format in exactly width cells; one that needs more (a value out of its range)
// shows as width '*'s.
template <typename T>
void PutNumber(int row, int col, int width, const char* format, T value) {
  char text[FORMAT_BUFFER_SIZE];
  const int n = std::snprintf(text, sizeof text, format, value);
  if (n < 0 || n > width) {
    std::memset(text, '*', static_cast<size_t>(width));
    text[width] = '\0';
  }
  PutField(row, col, width, text);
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
  PutNumber(3, 22, 4, "%4.2f", static_cast<double>(p.firmwareRevision()));
  PutField(4, kValueColumn, 12, p.location().c_str());
  PutSuffix(" ");
  PutNumber(5, kValueColumn, 2, "%02u", unsigned{p.nodeAddress()});
  PutSuffix(" ");
  PutNumber(6, kValueColumn, 5, "%05u", unsigned{p.serialNumber()});
  PutSuffix(" ");
  PutNumber(7, kValueColumn, 2, "%02u", unsigned{p.zoneCount()});
  PutSuffix(" ");
  PutField(8, kValueColumn, 12, RezeroModeText(p.rezeroMode()));
  PutSuffix(" ");
  PutNumber(9, kValueColumn, 3, "%03u", unsigned{p.zoneHoldMinutes()});
  PutSuffix(" min");
  PutNumber(10, kValueColumn, 2, "%02u", unsigned{p.detectLimitPpm()});
  PutSuffix("PPM ");
  PutField(11, kValueColumn, 12, AudibleAlarmText(p.audibleAlarm()));
  PutSuffix(" ");
  PutField(12, kValueColumn, 6, AckModeText(p.alarmAckMode()));
  PutSuffix(" ");
  PutNumber(13, kValueColumn, 6, "%06.4f", static_cast<double>(p.loop2Factor()));
  PutSuffix("ma/PPM ");
  PutField(14, kValueColumn, 8, BaudText(p.rs485BaudIndex()));
  PutSuffix(" ");
  PutNumber(15, kValueColumn, 1, "%1u", unsigned{p.stopBits()});
  PutSuffix(" ");
  PutNumber(16, kValueColumn, 3, "%03u", unsigned{p.serviceTimeMinutes()});
  PutSuffix(" min ");
}

void DrawStatusValues() {
  const StatusBlock& s = DeviceImage.status;
  PutField(18, kValueColumn, kValueWidth, MonitorModeText(s.mode()));
  PutField(19, kValueColumn, kValueWidth, MonitorStateText(s.state()));
  PutNumber(20, kValueColumn, 2, "%02u", s.activeZone() + 1u);
  PutNumber(20, 28, 2, "%02u", unsigned{s.alarms()});
  PutField(21, kValueColumn, kValueWidth, OptionStateText(s.analogOption()));
  // Left-aligned hexadecimal; the blanks after it clear the digits of a longer earlier word.
  PutNumber(22, kValueColumn, 4, "%x", unsigned{s.faultWord()});
}

void DrawZoneTable() {
  DrawZoneFrame();
  const int zones = std::min<int>(DeviceImage.system.zoneCount(), ZONE_COUNT);
  for (int zone = 0; zone < zones; ++zone) {
    const ZoneParams& z = DeviceImage.zones[zone];
    const int row = ZoneRow(zone);
    if (z.flowOk() != 0) {
      PutField(row, kLocationColumn, kLocationWidth, z.location().c_str());
    } else {
      // The cells after the text keep the blanks of the frame.
      PutText("NO FLOW!!", ScreenColors.bg, ScreenColors.fg, row, kLocationColumn);
    }
    PutField(row, kAlarmColumn, kAlarmWidth, AlarmStateText(z.alarmState()));
    if (z.alarmState() != ALARM_NONE) {
      FillAttr(row, kAlarmColumn, row, kAlarmColumn + kAlarmWidth - 1, AlertColors.fg,
               AlertColors.bg);
    }
    PutNumber(row, kPpmColumn, kPpmWidth, "%04u", unsigned{TruncatedPpm(z.currentPpm())});
    PutNumber(row, kPeakColumn, kPeakWidth, "%04u", unsigned{z.peakPpm()});
    PutField(row, kTypeColumn, kTypeWidth, GasName(z.refrigerant()));
  }
}
