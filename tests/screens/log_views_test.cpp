#include "screens/log_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model/device_image.h"
#include "model/enumerations.h"
#include "pc/keyboard.h"
#include "support/probe.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/shadow.h"
#include "tui/screen/video.h"
#include "tui/window_test_support.h"

namespace {

using window_test::Cell;

constexpr char kTick = '\xC1';
constexpr char kLine = '\xC4';
constexpr int kChartCol = 40;

uint8_t ChartAttr() { return MakeAttribute(WindowColors.fg + 16, WindowColors.bg); }
uint8_t SelectedAttr() { return MakeAttribute(WindowColors.bg, WindowColors.fg); }
uint8_t WindowAttr() { return MakeAttribute(WindowColors.fg, WindowColors.bg); }

DigitStamp StampOf(int seed) {
  return MakeDigitStamp(
      {2000 + seed % 99, 1 + seed % 12, 1 + seed % 28, seed % 24, seed % 60, (seed * 7) % 60});
}

class LogViewTest : public ScreenReadyTest {
 protected:
  void SetUp() override {
    ScreenReadyTest::SetUp();
    SetShadow(SHADOW_NONE, 0, 0, 0);
    ResetDeviceImage();
    window_test::FillScreenPattern();
    before = window_test::TextMemory(window_test::kPageBytes);
    probe::Start();
  }
  void TearDown() override {
    ResetDeviceImage();
    SetShadow(SHADOW_NONE, 0, 0, 0);
    HeadlessTest::TearDown();
  }

  // Runs command with the checks and keys already set up, Escape typed at escapeAt, and checks
  // that the screen is given back and that reopenKey waits in the keyboard buffer.
  void RunView(void (*command)(), uint64_t escapeAt, char reopenKey) {
    probe::Type(escapeAt, "\x1b");
    command();
    EXPECT_EQ(probe::Pending(), 0) << "the view ended before every check ran";
    EXPECT_EQ(window_test::TextMemory(window_test::kPageBytes), before);
    ASSERT_EQ(KeyAvailable(), 1);
    int code = 0;
    EXPECT_EQ(ReadKeyRaw(&code), 0);
    EXPECT_EQ(code, reopenKey);
    EXPECT_EQ(KeyAvailable(), 0);
    EXPECT_EQ(ShadowSetting.position, SHADOW_BELOW_RIGHT);
  }

  // Every cell that differs from the screen before the view lies in the window.
  void ExpectOnlyWindowChanged(int bottom, int right) const {
    const std::set<Cell> window = window_test::CellsOf(3, 22, bottom, right);
    for (const Cell& c :
         window_test::ChangedCells(before, window_test::TextMemory(window_test::kPageBytes))) {
      EXPECT_TRUE(window.count(c)) << c.first << "," << c.second;
    }
  }

  // The cursor column is entry's, and only that one.
  static void ExpectCursorOn(int entry, int firstRow, int lastRow) {
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int j = 0; j < LOG_ENTRY_COUNT; ++j) {
        if (j == entry) {
          EXPECT_EQ(Attr(row, kChartCol + j), SelectedAttr()) << row << "," << j;
        } else if (Char(row, kChartCol + j) != ' ') {
          EXPECT_EQ(Attr(row, kChartCol + j), ChartAttr()) << row << "," << j;
        }
      }
    }
  }

  std::vector<uint8_t> before;
};

const char* const kFaultLabels[12] = {"        BOX TEMP", "      BENCH TEMP", " PRESSURE SENSOR",
                                      "                ", "       LOOP OPEN", "   CONFIGURATION",
                                      "     A/D TRIGGER", "       ZONE FLOW", "      PURGE FLOW",
                                      "         NO FLOW", "ZERO VOLTAGE TOL", "        CLIPPING"};

TEST_F(LogViewTest, EmptyFaultLogShowsPlainLinesAndTheZeroStamp) {
  probe::At(50, [] {
    EXPECT_EQ(Text(3, 22, 40),
              "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
              "FAULTS AT 00/00/2000 00:00:00 "
              "\xC4\xBF");
    for (int i = 0; i < 12; ++i) {
      const int row = 4 + i;
      EXPECT_EQ(Text(row, 22, 1), "\xB3");
      EXPECT_EQ(Text(row, 23, 16), kFaultLabels[i]) << row;
      EXPECT_EQ(Attr(row, 23), WindowAttr());
      EXPECT_EQ(Text(row, 39, 1), " ");
      EXPECT_EQ(Text(row, 40, 20), row == 7 ? std::string(20, ' ') : std::string(20, kLine)) << row;
      EXPECT_EQ(Text(row, 60, 2), " \xB3");
    }
    EXPECT_EQ(Text(16, 22, 2), "\xC0\xC4");
    ExpectCursorOn(0, 4, 15);
    EXPECT_EQ(Attr(7, kChartCol), SelectedAttr()) << "the empty row is swapped as well";
    EXPECT_EQ(Attr(7, kChartCol + 1), WindowAttr()) << "no cell is written on the empty row";
  });
  RunView(FaultsCommand, 100, 'd');
}

TEST_F(LogViewTest, EveryFaultFlagTicksItsOwnRowAndNoOther) {
  struct Flag {
    int row, byte, bit;
  };
  const Flag flags[] = {{4, 0, 0},  {5, 0, 1},  {6, 0, 2},  {8, 0, 4},  {9, 0, 7}, {10, 1, 2},
                        {11, 1, 3}, {12, 1, 4}, {13, 1, 5}, {14, 1, 6}, {15, 1, 7}};
  // Entry i has flag i only; the flags that are not shown are set everywhere.
  for (int i = 0; i < 11; ++i) {
    DeviceImage.faultLog.setFaultBits(i, flags[i].byte, static_cast<uint8_t>(1 << flags[i].bit));
  }
  for (int j = 0; j < LOG_ENTRY_COUNT; ++j) {
    DeviceImage.faultLog.setFaultBits(j, 0, DeviceImage.faultLog.faultBits(j, 0) | 0x68);
    DeviceImage.faultLog.setFaultBits(j, 1, DeviceImage.faultLog.faultBits(j, 1) | 0x03);
  }
  DeviceImage.faultLog.setCurrentEntry(5);
  probe::At(50, [&flags] {
    for (int i = 0; i < 11; ++i) {
      for (int j = 0; j < LOG_ENTRY_COUNT; ++j) {
        EXPECT_EQ(Char(flags[i].row, kChartCol + j), j == i ? 0xC1 : 0xC4)
            << "row " << flags[i].row << " entry " << j;
      }
    }
    EXPECT_EQ(Text(7, 40, 20), std::string(20, ' '));
    ExpectCursorOn(5, 4, 15);
  });
  RunView(FaultsCommand, 100, 'd');
}

TEST_F(LogViewTest, CursorMovesAndWrapsWithTheStampInTheTitle) {
  for (int j = 0; j < LOG_ENTRY_COUNT; ++j) DeviceImage.faultLog.setFaultTime(j, StampOf(j + 3));
  DeviceImage.faultLog.setCurrentEntry(19);
  const auto title = [](int entry) {
    return "FAULTS AT " + DigitStampText(StampOf(entry + 3)) + " ";
  };
  probe::At(20, [&] {
    EXPECT_EQ(Text(3, 30, 30), title(19));
    ExpectCursorOn(19, 4, 15);
  });
  probe::TypeExtended(30, pc::SCAN_RIGHT);
  probe::At(40, [&] {
    EXPECT_EQ(Text(3, 30, 30), title(0)) << "Right on entry 19 wraps to entry 0";
    ExpectCursorOn(0, 4, 15);
  });
  probe::TypeExtended(50, pc::SCAN_LEFT);
  probe::At(60, [&] {
    EXPECT_EQ(Text(3, 30, 30), title(19)) << "Left on entry 0 wraps to entry 19";
    ExpectCursorOn(19, 4, 15);
  });
  probe::TypeExtended(70, pc::SCAN_PAGE_UP);
  probe::TypeExtended(71, pc::SCAN_PAGE_UP);
  probe::At(80, [&] {
    EXPECT_EQ(Text(3, 30, 30), title(17));
    ExpectCursorOn(17, 4, 15);
  });
  probe::TypeExtended(90, pc::SCAN_PAGE_DOWN);
  probe::At(100, [&] {
    EXPECT_EQ(Text(3, 30, 30), title(18));
    ExpectCursorOn(18, 4, 15);
  });
  RunView(FaultsCommand, 120, 'd');
}

TEST_F(LogViewTest, OtherKeysChangeNothing) {
  DeviceImage.faultLog.setFaultBits(3, 0, 0xFF);
  DeviceImage.faultLog.setCurrentEntry(3);
  std::vector<uint8_t> shown;
  probe::At(20, [&shown] { shown = window_test::TextMemory(window_test::kPageBytes); });
  probe::Type(30, "\r x");
  probe::TypeExtended(31, pc::SCAN_UP);
  probe::TypeExtended(32, pc::SCAN_DOWN);
  probe::TypeExtended(33, pc::SCAN_HOME);
  probe::TypeExtended(34, pc::SCAN_F1);
  probe::At(60, [&shown] {
    EXPECT_EQ(window_test::TextMemory(window_test::kPageBytes), shown);
    EXPECT_EQ(pc::headless::CursorRow(), 3) << "the cursor stays after the title";
  });
  RunView(FaultsCommand, 100, 'd');
}

TEST_F(LogViewTest, AlarmChartShowsStatesAndZoneNames) {
  DeviceImage.alarmLog.setAlarmState(6, 3, ALARM_SPILL);
  DeviceImage.alarmLog.setAlarmState(0, 0, ALARM_LEAK);
  DeviceImage.alarmLog.setAlarmState(19, 15, ALARM_EVACUATE);
  DeviceImage.alarmLog.setAlarmState(10, 8, 4);
  DeviceImage.alarmLog.setAlarmTime(6, StampOf(40));
  DeviceImage.alarmLog.setCurrentEntry(6);
  DeviceImage.system.setZoneCount(4);  // all 16 zones are shown all the same
  DeviceImage.zones[0].setLocation("BOILER");
  DeviceImage.zones[15].setLocation("ROOF 12 CHARS");
  probe::At(50, [] {
    EXPECT_EQ(Text(3, 30, 30), "ALARMS AT " + DigitStampText(StampOf(40)) + " ");
    EXPECT_EQ(Text(3, 60, 1), "\xBF");
    EXPECT_EQ(Text(4, 23, 12), "      BOILER");
    EXPECT_EQ(Text(19, 23, 12), "ROOF 12 CHAR");
    EXPECT_EQ(Text(10, 23, 12), std::string(12, ' '));
    EXPECT_EQ(Char(7, kChartCol + 6), 'S');
    EXPECT_EQ(Char(4, kChartCol + 0), 'L');
    EXPECT_EQ(Char(19, kChartCol + 19), 'E');
    EXPECT_EQ(Char(12, kChartCol + 10), '?') << "a state outside the table keeps its one cell";
    EXPECT_EQ(Char(5, kChartCol + 6), 0xC4);
    for (int row = 4; row <= 19; ++row) {
      EXPECT_EQ(Char(row, 60), 0xB3) << row;
      for (int j = 0; j < LOG_ENTRY_COUNT; ++j) {
        const bool marked = (row == 7 && j == 6) || (row == 4 && j == 0) ||
                            (row == 19 && j == 19) || (row == 12 && j == 10);
        if (!marked) {
          EXPECT_EQ(Char(row, kChartCol + j), 0xC4) << row << "," << j;
        }
      }
    }
    EXPECT_EQ(Text(20, 22, 1), "\xC0");
    ExpectCursorOn(6, 4, 19);
  });
  RunView(AlarmLogCommand, 100, 'k');
}

// Logs with every byte at 255: no terminating zeros, states and currentEntry out of range,
// stamp digits above 9. The chart, the names and the title keep their cells.
TEST_F(LogViewTest, WorstCaseLogsStayInTheirCells) {
  struct Case {
    void (*command)();
    int bottom, right, lastChartRow;
    char reopenKey;
    const char* title;
  };
  const Case cases[] = {{FaultsCommand, 16, 61, 15, 'd', "FAULTS AT "},
                        {AlarmLogCommand, 20, 60, 19, 'k', "ALARMS AT "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::memset(DeviceImage.faultLog.bytes, 0xFF, FAULT_LOG_SIZE);
    std::memset(DeviceImage.alarmLog.bytes, 0xFF, ALARM_LOG_SIZE);
    for (ZoneParams& z : DeviceImage.zones) std::memset(z.bytes, 0xFF, ZONE_PARAMS_SIZE);
    window_test::FillScreenPattern();
    before = window_test::TextMemory(window_test::kPageBytes);
    SetShadow(SHADOW_NONE, 0, 0, 0);
    probe::Start();
    probe::At(20, [&] {
      ExpectOnlyWindowChanged(c.bottom, c.right);
      EXPECT_EQ(Text(3, 30, 10), c.title);
      EXPECT_EQ(Text(3, 40, 20), "?\?/?\?/20?\? ?\?:?\?:?\? ");
      if (c.right > 60) {
        EXPECT_EQ(Char(3, 60), 0xC4);
      }
      EXPECT_EQ(Char(3, c.right), 0xBF);
      for (int row = 4; row <= c.lastChartRow; ++row) {
        EXPECT_EQ(Char(row, 39), ' ') << row;
        EXPECT_EQ(Char(row, c.right), 0xB3) << row;
        if (c.right > 60) {
          EXPECT_EQ(Char(row, 60), ' ') << row;
        }
      }
      ExpectCursorOn(0, 4, c.lastChartRow);
    });
    probe::TypeExtended(30, pc::SCAN_LEFT);
    probe::At(40, [&] {
      ExpectOnlyWindowChanged(c.bottom, c.right);
      ExpectCursorOn(19, 4, c.lastChartRow);
    });
    RunView(c.command, 60, c.reopenKey);
  }
}

TEST_F(LogViewTest, WorstCaseAlarmChartCharacters) {
  std::memset(DeviceImage.alarmLog.bytes, 0xFF, ALARM_LOG_SIZE);
  for (ZoneParams& z : DeviceImage.zones) std::memset(z.bytes, 'Z', ZONE_PARAMS_SIZE);
  probe::At(20, [] {
    for (int row = 4; row <= 19; ++row) {
      EXPECT_EQ(Text(row, 23, 12), std::string(12, 'Z')) << row;
      EXPECT_EQ(Text(row, 35, 5), "     ") << row;
      EXPECT_EQ(Text(row, 40, 20), std::string(20, '?')) << row;
    }
  });
  RunView(AlarmLogCommand, 50, 'k');
}

}  // namespace
