#include "screens/status_overview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "model/device_image.h"
#include "model/gas_table.h"
#include "screens/status_overview_layout.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/video.h"
#include "tui/window_test_support.h"

namespace {

using window_test::Cell;

uint8_t Attribute(const ColorPair& pair) { return MakeAttribute(pair.fg, pair.bg); }

class StatusOverviewTest : public ScreenReadyTest {
 protected:
  void SetUp() override {
    ScreenReadyTest::SetUp();
    ResetDeviceImage();
    for (ZoneParams& z : DeviceImage.zones) z.setRefrigerant(GAS_NH3);
    window_test::FillScreenPattern();
    DrawSystemFrame();
    DrawZoneFrame();
  }
  void TearDown() override {
    ResetDeviceImage();
    HeadlessTest::TearDown();
  }

  static void DrawAllValues() {
    DrawSystemValues();
    DrawZoneTable();
    DrawStatusValues();
  }
};

const char* const kSystemFrame[21] = {
    "\xDA\xC4\xC4\xC4\xC4  K V T  \xC4 REV 0.00 \xC4\xC4\xC4\xC4\xBF",
    "\xB3     LOCATION:              \xB3",
    "\xB3         NODE:              \xB3",
    "\xB3           SN:              \xB3",
    "\xB3      # ZONES:              \xB3",
    "\xB3  REZERO MODE:              \xB3",
    "\xB3    ZONE HOLD:              \xB3",
    "\xB3 DETECT LIMIT:              \xB3",
    "\xB3"
    "AUDIBLE ALARM:              \xB3",
    "\xB3"
    "ALRM ACK MODE:              \xB3",
    "\xB3LOOP 2 FACTOR:              \xB3",
    "\xB3   RS485 BAUD:              \xB3",
    "\xB3  # STOP BITS:              \xB3",
    "\xB3 SERVICE TIME:              \xB3",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4 SYSTEM STATUS \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "\xB3         MODE:              \xB3",
    "\xB3        STATE:              \xB3",
    "\xB3  ACTIVE ZONE:    ALARMS:   \xB3",
    "\xB3"
    "4-20mA OPTION:              \xB3",
    "\xB3   FAULT WORD:              \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xD9",
};

const char kZoneHeader[] =
    "\xDA\xC4#\xC2\xC4\xC4LOCATION\xC4\xC4\xC2\xC4\xC4"
    "ALARM\xC4\xC2PPM\xC4\xC2PEAK\xC2TYPE"
    "\xC4\xC4\xC4\xC4\xBF";
const char kZoneSeparator[] =
    "\xC3\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4";
const char kZoneBottom[] =
    "\xC0\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

std::string EmptyZoneLine(int zone) {
  const std::string number{static_cast<char>('0' + (zone + 1) / 10),
                           static_cast<char>('0' + (zone + 1) % 10)};
  return "\xB3" + number + "\xB3            \xB3        \xB3    \xB3    \xB3        \xB3";
}

TEST_F(StatusOverviewTest, FramesStandWhereTheyBelongInScreenColours) {
  const std::vector<uint8_t> pattern = [] {
    window_test::FillScreenPattern();
    return window_test::TextMemory(window_test::kPageBytes);
  }();
  DrawSystemFrame();
  DrawZoneFrame();
  for (int i = 0; i < 21; ++i) {
    const int row = OVERVIEW_TOP_ROW + i;
    EXPECT_EQ(Text(row, SYSTEM_BOX_COLUMN, SYSTEM_BOX_WIDTH), kSystemFrame[i]) << row;
  }
  EXPECT_EQ(Text(OVERVIEW_TOP_ROW, ZONE_TABLE_COLUMN, ZONE_TABLE_WIDTH), kZoneHeader);
  for (int zone = 0; zone < 16; ++zone) {
    EXPECT_EQ(Text(ZoneRow(zone), ZONE_TABLE_COLUMN, ZONE_TABLE_WIDTH), EmptyZoneLine(zone));
  }
  for (int zone : {3, 7, 11}) {
    EXPECT_EQ(Text(ZoneRow(zone) + 1, ZONE_TABLE_COLUMN, ZONE_TABLE_WIDTH), kZoneSeparator) << zone;
  }
  EXPECT_EQ(Text(OVERVIEW_BOTTOM_ROW, ZONE_TABLE_COLUMN, ZONE_TABLE_WIDTH), kZoneBottom);

  const uint8_t screen = Attribute(ScreenColors);
  std::set<Cell> frames =
      window_test::CellsOf(OVERVIEW_TOP_ROW, SYSTEM_BOX_COLUMN, OVERVIEW_BOTTOM_ROW,
                           SYSTEM_BOX_COLUMN + SYSTEM_BOX_WIDTH - 1);
  frames.merge(window_test::CellsOf(OVERVIEW_TOP_ROW, ZONE_TABLE_COLUMN, OVERVIEW_BOTTOM_ROW,
                                    ZONE_TABLE_COLUMN + ZONE_TABLE_WIDTH - 1));
  for (const Cell& c : frames)
    ASSERT_EQ(Attr(c.first, c.second), screen) << c.first << "," << c.second;
  EXPECT_EQ(window_test::ChangedCells(pattern, window_test::TextMemory(window_test::kPageBytes)),
            frames)
      << "nothing else is touched";
}

TEST_F(StatusOverviewTest, BuiltInDefaults) {
  DrawAllValues();
  const char* const expected[] = {
      "\xDA\xC4\xC4\xC4\xC4  K V T  \xC4 REV 0.00 \xC4\xC4\xC4\xC4\xBF",
      "\xB3     LOCATION:KPW700 TAG    \xB3",
      "\xB3         NODE:01            \xB3",
      "\xB3           SN:00000         \xB3",
      "\xB3      # ZONES:04            \xB3",
      "\xB3  REZERO MODE:AUTO          \xB3",
      "\xB3    ZONE HOLD:015 min       \xB3",
      "\xB3 DETECT LIMIT:00PPM         \xB3",
      "\xB3"
      "AUDIBLE ALARM:UNUSED        \xB3",
      "\xB3"
      "ALRM ACK MODE:MANUAL        \xB3",
      "\xB3LOOP 2 FACTOR:0.0160ma/PPM  \xB3",
      "\xB3   RS485 BAUD:19200         \xB3",
      "\xB3  # STOP BITS:1             \xB3",
      "\xB3 SERVICE TIME:060 min       \xB3",
      "\xC3\xC4\xC4\xC4\xC4\xC4\xC4 SYSTEM STATUS \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
      "\xB3         MODE:SCANNING      \xB3",
      "\xB3        STATE:IDLE          \xB3",
      "\xB3  ACTIVE ZONE:01  ALARMS:00 \xB3",
      "\xB3"
      "4-20mA OPTION:NOT INSTALLED \xB3",
      "\xB3   FAULT WORD:0             \xB3",
  };
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Text(3 + i, 2, 30), expected[i]) << 3 + i;
  // Zones as the image starts: no flow yet, no alarm, NH3.
  for (int zone = 0; zone < 4; ++zone) {
    EXPECT_EQ(Text(ZoneRow(zone), 36, 42),
              "\xB3NO FLOW!!   \xB3NO ALARM\xB3"
              "0000\xB3"
              "0000\xB3NH3     \xB3")
        << zone;
  }
}

}  // namespace

namespace {

TEST_F(StatusOverviewTest, ZoneLinesAndTheirColours) {
  DeviceImage.system.setZoneCount(4);
  ZoneParams& flowing = DeviceImage.zones[0];
  flowing.setFlowOk(1);
  flowing.setLocation("COLD ROOM 1");
  flowing.setCurrentPpm(12.9f);
  flowing.setPeakPpm(345);
  flowing.setRefrigerant(31);  // the fixed name, whatever the user gas is called
  DeviceImage.cal.setUserGasName(1, "MY BLEND");
  ZoneParams& dry = DeviceImage.zones[1];
  dry.setFlowOk(0);
  dry.setAlarmState(2);
  dry.setCurrentPpm(-0.5f);
  dry.setPeakPpm(9999);
  dry.setRefrigerant(16);
  DeviceImage.zones[2].setFlowOk(1);
  DeviceImage.zones[2].setAlarmState(3);
  DeviceImage.zones[4].setFlowOk(1);  // beyond zoneCount
  DeviceImage.zones[4].setLocation("NOT SHOWN");
  DrawZoneTable();

  EXPECT_EQ(Text(4, 33, 45),
            "\xB3"
            "01\xB3"
            "COLD ROOM 1 \xB3NO ALARM\xB3"
            "0012\xB3"
            "0345\xB3NEW GAS2\xB3");
  EXPECT_EQ(Text(5, 33, 45),
            "\xB3"
            "02\xB3NO FLOW!!   \xB3SPILL   \xB3"
            "0000\xB3"
            "9999\xB3R410A   \xB3");
  EXPECT_EQ(Text(6, 50, 8), "EVACUATE");
  for (int zone = 4; zone < 16; ++zone) {
    EXPECT_EQ(Text(ZoneRow(zone), 33, 45), EmptyZoneLine(zone)) << zone;
  }

  const uint8_t screen = Attribute(ScreenColors);
  const uint8_t swapped = MakeAttribute(ScreenColors.bg, ScreenColors.fg);
  const uint8_t alert = Attribute(AlertColors);
  EXPECT_NE(swapped, screen);
  for (int col = 37; col <= 48; ++col) {
    EXPECT_EQ(Attr(4, col), screen) << col;
    EXPECT_EQ(Attr(5, col), col <= 45 ? swapped : screen) << col;
  }
  for (int col = 50; col <= 57; ++col) {
    EXPECT_EQ(Attr(4, col), screen) << "NO ALARM " << col;
    EXPECT_EQ(Attr(5, col), alert) << "SPILL " << col;
    EXPECT_EQ(Attr(6, col), alert) << "EVACUATE " << col;
  }
  EXPECT_EQ(Attr(5, 49), screen);
  EXPECT_EQ(Attr(5, 58), screen);
  for (int col = 59; col <= 76; ++col) EXPECT_EQ(Attr(5, col), screen) << col;
}

// A number wider than its cells is printed as its format prints it where it fits the box, and as
// '*'s where it does not; a shorter value after it leaves nothing of it behind.
TEST_F(StatusOverviewTest, SystemValuesWiderThanTheirCells) {
  const struct {
    const char* name;
    void (*set)(float value);
    float value;
    int row;
    const char* shown;  // from column 17 to the box's right border
  } cases[] = {
      {"zone hold",
       [](float v) { DeviceImage.system.setZoneHoldMinutes(static_cast<uint16_t>(v)); }, 1500, 9,
       "1500 min      "},
      {"zone hold, normal again",
       [](float v) { DeviceImage.system.setZoneHoldMinutes(static_cast<uint16_t>(v)); }, 15, 9,
       "015 min       "},
      {"loop 2 factor", [](float v) { DeviceImage.system.setLoop2Factor(v); }, 12.5f, 13,
       "12.5000ma/PPM "},
      {"loop 2 factor wider than the box", [](float v) { DeviceImage.system.setLoop2Factor(v); },
       123.5f, 13, "******ma/PPM  "},
      {"service time",
       [](float v) { DeviceImage.system.setServiceTimeMinutes(static_cast<uint16_t>(v)); }, 65535,
       16, "65535 min     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(c.value);
    DrawSystemValues();
    EXPECT_EQ(Text(c.row, 17, 14), c.shown);
    EXPECT_EQ(Char(c.row, 31), 0xB3) << "the border stays";
  }
}

TEST_F(StatusOverviewTest, StatusAndSystemValues) {
  DeviceImage.status.setActiveZone(0);
  DeviceImage.status.setFaultWord(0x1A2);
  DeviceImage.status.setMode(3);
  DeviceImage.status.setState(4);
  DeviceImage.status.setAlarms(7);
  DeviceImage.status.setAnalogOption(1);
  DeviceImage.system.setFirmwareRevision(1.5f);
  DeviceImage.system.setNodeAddress(16);
  DeviceImage.system.setSerialNumber(65535);
  DeviceImage.system.setAudibleAlarm(6);
  DeviceImage.system.setRs485BaudIndex(13);
  DeviceImage.system.setLoop2Factor(1.0f);
  DeviceImage.system.setServiceTimeMinutes(241);
  DrawSystemValues();
  DrawStatusValues();
  EXPECT_EQ(Text(3, 17, 10), " REV 1.50 ");
  EXPECT_EQ(Text(5, 17, 3), "16 ");
  EXPECT_EQ(Text(6, 17, 6), "65535 ");
  EXPECT_EQ(Text(11, 17, 13), "MONITOR ON   ");
  EXPECT_EQ(Text(13, 17, 13), "1.0000ma/PPM ");
  EXPECT_EQ(Text(14, 17, 9), "250000   ");
  EXPECT_EQ(Text(16, 17, 8), "241 min ");
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_MODE), SYSTEM_VALUE_COLUMN, 14), "SERVICE       ");
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_STATE), SYSTEM_VALUE_COLUMN, 14), "PRESSURE CHK  ");
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_ALARMS), SYSTEM_LABEL_COLUMN, 28),
            "  ACTIVE ZONE:01  ALARMS:07 ");
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_OPTION), SYSTEM_VALUE_COLUMN, 14), "INSTALLED     ");
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_FAULT_WORD), SYSTEM_VALUE_COLUMN, 14),
            "1a2           ");

  // A shorter word clears the digits of the longer one before it.
  DeviceImage.status.setFaultWord(0xF);
  DeviceImage.status.setActiveZone(15);
  DrawStatusValues();
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_FAULT_WORD), SYSTEM_VALUE_COLUMN, 14),
            "f             ");
  EXPECT_EQ(Text(StatusValueRow(STATUS_FIELD_ACTIVE_ZONE), SYSTEM_VALUE_COLUMN, 2), "16");
}

TEST_F(StatusOverviewTest, SmallerZoneCountAfterARedrawEmptiesTheSurplusLines) {
  DeviceImage.system.setZoneCount(16);
  for (ZoneParams& z : DeviceImage.zones) {
    z.setFlowOk(1);
    z.setLocation("ZONE");
    z.setAlarmState(1);
  }
  DrawZoneTable();
  EXPECT_EQ(Text(ZoneRow(15), 37, 4), "ZONE");
  DeviceImage.system.setZoneCount(5);
  DrawZoneTable();
  EXPECT_EQ(Text(ZoneRow(4), 37, 12), "ZONE        ");
  for (int zone = 5; zone < 16; ++zone) {
    EXPECT_EQ(Text(ZoneRow(zone), 33, 45), EmptyZoneLine(zone)) << zone;
    EXPECT_EQ(Attr(ZoneRow(zone), 50), Attribute(ScreenColors)) << "alarm colour gone " << zone;
  }
}

TEST_F(StatusOverviewTest, LocationWithoutTerminatingZeroShowsTwelveCharacters) {
  std::memcpy(DeviceImage.zones[0].bytes, "ABCDEFGHIJKLM", 13);
  DeviceImage.zones[0].setFlowOk(1);
  std::memcpy(DeviceImage.system.bytes + 9, "NOPQRSTUVWXYZ", 13);
  DrawZoneTable();
  DrawSystemValues();
  EXPECT_EQ(Text(4, 36, 14),
            "\xB3"
            "ABCDEFGHIJKL\xB3");
  EXPECT_EQ(Text(4, 16, 16), ":NOPQRSTUVWXY  \xB3");
}

// Images at their worst: every value stays in its cells (a system value inside the box, where a
// number wider than its cells may print whole), and drawing the defaults again leaves no trace
// of it.
TEST_F(StatusOverviewTest, ValuesAtTheirWorstStayInTheirCells) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto allFloats = [](float v) {
    DeviceImage.system.setFirmwareRevision(v);
    DeviceImage.system.setLoop2Factor(v);
    for (ZoneParams& z : DeviceImage.zones) z.setCurrentPpm(v);
  };
  const struct {
    const char* name;
    std::function<void()> apply;
  } cases[] = {
      {"every byte 0xFF",
       [] { std::memset(static_cast<void*>(&DeviceImage), 0xFF, sizeof DeviceImage); }},
      {"every byte 0x80",
       [] { std::memset(static_cast<void*>(&DeviceImage), 0x80, sizeof DeviceImage); }},
      {"enumerations at 255",
       [] {
         DeviceImage.status.setMode(255);
         DeviceImage.status.setState(255);
         DeviceImage.status.setAnalogOption(255);
         DeviceImage.system.setAudibleAlarm(-1);
         DeviceImage.system.setRezeroMode(255);
         DeviceImage.system.setAlarmAckMode(255);
         DeviceImage.system.setRs485BaudIndex(65535);
         DeviceImage.system.setZoneCount(255);
         for (ZoneParams& z : DeviceImage.zones) {
           z.setAlarmState(255);
           z.setRefrigerant(255);
           z.setFlowOk(1);
           DigitStamp stamp;
           std::memset(stamp.digits, 255, sizeof stamp.digits);
           z.setPeakTime(stamp);
         }
       }},
      {"NaN", [&] { allFloats(nan); }},
      {"+inf", [&] { allFloats(inf); }},
      {"-inf", [&] { allFloats(-inf); }},
      {"huge", [&] { allFloats(3.4e38f); }},
      {"negative", [&] { allFloats(-123456.7f); }},
      {"just too big",
       [&] {
         allFloats(9.996f);
         DeviceImage.system.setNodeAddress(100);
         DeviceImage.system.setZoneCount(100);
         DeviceImage.system.setZoneHoldMinutes(1000);
         DeviceImage.system.setDetectLimitPpm(100);
         DeviceImage.system.setStopBits(10);
         DeviceImage.system.setServiceTimeMinutes(1000);
         DeviceImage.status.setActiveZone(99);
         DeviceImage.status.setAlarms(100);
         for (ZoneParams& z : DeviceImage.zones) {
           z.setCurrentPpm(10000.0f);
           z.setPeakPpm(10000);
         }
       }},
      {"control characters in texts",
       [] {
         const uint8_t text[13] = {7, 8, 9, 10, 13, 27, 0xFF, 0xDB, 7, 10, 13, 9, 8};
         std::memcpy(DeviceImage.system.bytes + 9, text, 13);
         for (ZoneParams& z : DeviceImage.zones) {
           std::memcpy(z.bytes, text, 13);
           z.setFlowOk(1);
         }
         DeviceImage.system.setZoneCount(16);
       }},
  };

  // The value cells: row, column, width.
  std::set<Cell> cells;
  const auto add = [&](int row, int col, int width) {
    for (int i = 0; i < width; ++i) cells.insert({row, col + i});
  };
  add(REVISION_VALUE_ROW, REVISION_VALUE_COLUMN, 4);
  const int systemRoom = SYSTEM_BOX_COLUMN + SYSTEM_BOX_WIDTH - 1 - SYSTEM_VALUE_COLUMN;
  for (int i = 0; i < 13; ++i) {
    add(SystemValueRow(SYSTEM_FIELD_LOCATION + i), SYSTEM_VALUE_COLUMN, systemRoom);
  }
  const int statusWidths[] = {14, 14, 2, 2, 14, 4};
  for (int i = 0; i < 6; ++i) add(StatusValueRow(i), StatusValueColumn(i), statusWidths[i]);
  for (int zone = 0; zone < 16; ++zone) {
    for (const auto& [column, width] : {std::pair{ZONE_COLUMN_LOCATION, 12},
                                        {ZONE_COLUMN_ALARM, 8},
                                        {ZONE_COLUMN_PPM, 4},
                                        {ZONE_COLUMN_PEAK, 4},
                                        {ZONE_COLUMN_TYPE, 8}}) {
      add(ZoneRow(zone), ZoneCellColumn(column), width);
    }
  }

  DeviceImage.system.setZoneCount(16);
  const DeviceBlocks defaults = DeviceImage;
  DrawAllValues();
  const std::vector<uint8_t> normal = window_test::TextMemory(window_test::kPageBytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.apply();
    DrawAllValues();
    const std::vector<uint8_t> worst = window_test::TextMemory(window_test::kPageBytes);
    for (const Cell& changed : window_test::ChangedCells(normal, worst)) {
      EXPECT_TRUE(cells.count(changed))
          << "outside the cells: " << changed.first << "," << changed.second;
    }
    DeviceImage = defaults;
    DrawAllValues();
    EXPECT_TRUE(
        window_test::ChangedCells(normal, window_test::TextMemory(window_test::kPageBytes)).empty())
        << "every cell written whole";
  }
}

TEST_F(StatusOverviewTest, MonochromeSwapIsLightGreyOnBlack) {
  SelectColorScheme(1);
  DeviceImage.zones[0].setAlarmState(1);
  DrawZoneTable();
  SelectColorScheme(0);
  EXPECT_EQ(Text(4, 37, 9), "NO FLOW!!");
  EXPECT_EQ(Attr(4, 37), MakeAttribute(7, 0));
  EXPECT_EQ(Attr(4, 46), MakeAttribute(0, 7));
  EXPECT_EQ(Attr(4, 50), MakeAttribute(0, 7)) << "the monochrome alert colours";
  EXPECT_EQ(Text(4, 50, 8), "LEAK    ");
}

}  // namespace
