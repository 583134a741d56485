/*
 * Runs SensorsCommand() on a patterned screen with a scripted monitor on the serial port, and
 * checks the window it draws, the bytes it sends and the state it leaves. The command does not
 * return until a key or a failed read ends it, so a test first queues checks and keystrokes at set
 * times with probe, then calls RunToEnd(). Readings reach the window from DeviceImage.sensors,
 * filled by setters or by a scripted answer to Enter. The snapshot in before ties the parts
 * together: the window checks and the closing check both compare with it.
 */
#include "screens/sensor_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "link/block_transfers_test_support.h"
#include "pc/keyboard.h"
#include "support/probe.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/shadow.h"
#include "tui/window_test_support.h"

namespace {

using namespace link_test;
using window_test::Cell;

constexpr int kWidth = 35;  // columns 27 to 61, inside the frame

// The text may be at most kWidth long: the subtraction is unsigned, so a longer line would ask for
// a huge padding and throw. The first DETECTOR line has exactly 35 characters and gets none.
std::string Padded(const std::string& text) {
  return text + std::string(kWidth - text.size(), ' ');
}

// The lines of an all-zero block.
const char* const kZeroLines[13] = {" DETECTOR=0.0000 VPKPK NOISE=0.0000",
                                    " DETECTOR=0.0000 VPKPK AVE",
                                    "     ZERO=0.0000 VPKPK",
                                    "   AVE AU=0.00000",
                                    " UMOLES/L=+0.000B +0.000AMB",
                                    "      PPM=+000.0B +000.0STP",
                                    "   ZERO T=00.00C BENCH",
                                    "   ZERO T=00.00C BOX",
                                    "  BENCH T=00.00C    0.000V",
                                    "    BOX T=00.00C    0.000V",
                                    " PRESSURE=00.00PSIA 0.000V",
                                    "   VACUUM=00.00PSIA",
                                    "  AMBIENT=00.00PSIA"};

void SetEveryField(SensorData& s, float v) {
  // The loop deduces one type for the whole list, so each setter in it must have the same
  // signature.
  for (auto set :
       {&SensorData::setBenchPressurePsia, &SensorData::setPressureSensorVolts,
        &SensorData::setVacuumPsia, &SensorData::setAmbientPsia, &SensorData::setBoxTempC,
        &SensorData::setBoxTempVolts, &SensorData::setBenchTempC, &SensorData::setBenchTempVolts,
        &SensorData::setZeroTempBenchC, &SensorData::setZeroTempBoxC, &SensorData::setDetectorVpp,
        &SensorData::setDetectorAvgVpp, &SensorData::setZeroVpp, &SensorData::setNoiseVpp,
        &SensorData::setAvgAbsorbance, &SensorData::setPpmBench, &SensorData::setPpmStp,
        &SensorData::setUmolPerLitreBench, &SensorData::setUmolPerLitreAmbient}) {
    (s.*set)(v);
  }
}

class SensorViewTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // No shadow, because ExpectInsideTheWindow() counts a change outside the frame as an error.
    SetShadow(SHADOW_NONE, 0, 0, 0);
    window_test::FillScreenPattern();
    before = window_test::TextMemory(window_test::kPageBytes);
    probe::Start();
  }

  // Runs the command to its end and checks that it gave the screen back and queued "d".
  void RunToEnd() {
    SensorsCommand();
    EXPECT_EQ(probe::Pending(), 0) << "the window closed before every check ran";
    EXPECT_EQ(window_test::TextMemory(window_test::kPageBytes), before);
    int code = 0;
    // ASSERT leaves this helper before ReadKeyRaw() is called on an empty queue; the calling test
    // itself goes on.
    ASSERT_EQ(KeyAvailable(), 1);
    ReadKeyRaw(&code);
    EXPECT_EQ(code, 'd');
    EXPECT_EQ(KeyAvailable(), 0);
  }

  static void ExpectLines(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      // Comparing the full padded width makes leftovers of a longer earlier line fail, not just
      // wrong text. Index 0 is row 4, so 13 lines end at row 16.
      EXPECT_EQ(Text(4 + static_cast<int>(i), 27, kWidth), Padded(lines[i])) << "row " << 4 + i;
    }
  }

  // Only the window's cells changed, and its frame is whole.
  void ExpectInsideTheWindow() const {
    // Rows 3 to 17 and columns 26 to 62 take in the frame itself. The frame checks below need the
    // window open, so this has to run from a probe and not after the command.
    const std::set<Cell> window = window_test::CellsOf(3, 26, 17, 62);
    for (const Cell& c :
         window_test::ChangedCells(before, window_test::TextMemory(window_test::kPageBytes))) {
      EXPECT_TRUE(window.count(c)) << c.first << "," << c.second;
    }
    for (int row = 4; row <= 16; ++row) {
      EXPECT_EQ(Char(row, 26), 0xB3) << row;
      EXPECT_EQ(Char(row, 62), 0xB3) << row;
    }
    // The 37 cells are one corner, 3 line characters, the 21 of the title, 11 more line characters
    // and the other corner.
    EXPECT_EQ(Text(3, 26, 37),
              "\xDA\xC4\xC4\xC4PRESS ENTER TO UPDATE" + std::string(11, '\xC4') + "\xBF");
    EXPECT_EQ(Text(17, 26, 2), "\xC0\xC4");
  }

  std::vector<uint8_t> before;
};

TEST_F(SensorViewTest, ShowsTheImageWithoutTalkingToTheMonitor) {
  SensorData& s = DeviceImage.sensors;
  // The values exercise the number formats: 1.23456 rounds to 1.2346, 12 becomes +012.0, 5.5
  // becomes 05.50 and -2.5 as a temperature becomes -2.50.
  s.setDetectorVpp(1.23456f);
  s.setNoiseVpp(0.01f);
  s.setDetectorAvgVpp(2.5f);
  s.setZeroVpp(0.5f);
  s.setAvgAbsorbance(0.25f);
  s.setUmolPerLitreBench(1.5f);
  s.setUmolPerLitreAmbient(-0.25f);
  s.setPpmBench(12.0f);
  s.setPpmStp(-3.5f);
  s.setZeroTempBenchC(5.5f);
  s.setZeroTempBoxC(25.25f);
  s.setBenchTempC(45.0f);
  s.setBenchTempVolts(1.25f);
  s.setBoxTempC(-2.5f);
  s.setBoxTempVolts(0.75f);
  s.setBenchPressurePsia(14.7f);
  s.setPressureSensorVolts(2.125f);
  s.setVacuumPsia(3.25f);
  s.setAmbientPsia(14.7f);
  probe::At(20, [this] {
    ExpectInsideTheWindow();
    ExpectLines({" DETECTOR=1.2346 VPKPK NOISE=0.0100", " DETECTOR=2.5000 VPKPK AVE",
                 "     ZERO=0.5000 VPKPK", "   AVE AU=0.25000", " UMOLES/L=+1.500B -0.250AMB",
                 "      PPM=+012.0B -003.5STP", "   ZERO T=05.50C BENCH", "   ZERO T=25.25C BOX",
                 "  BENCH T=45.00C    1.250V", "    BOX T=-2.50C    0.750V",
                 " PRESSURE=14.70PSIA 2.125V", "   VACUUM=03.25PSIA", "  AMBIENT=14.70PSIA"});
    EXPECT_EQ(Attr(9, 27), MakeAttribute(WindowColors.fg, WindowColors.bg));
  });
  probe::Type(30, "\x1b");
  RunToEnd();
  EXPECT_TRUE(peer->SentBytes().empty());
}

TEST_F(SensorViewTest, OtherKeysLeaveTheWindowAsItIs) {
  std::vector<uint8_t> shown;
  probe::At(20, [&shown] { shown = window_test::TextMemory(window_test::kPageBytes); });
  probe::Type(30, "x 5\t");
  probe::TypeExtended(31, pc::SCAN_DOWN);
  probe::TypeExtended(32, 13);  // extended keys whose scan codes are Enter's and Escape's codes
  probe::TypeExtended(33, 27);
  // If an extended code passed for Enter, a request would be sent; if one passed for Escape, the
  // window would close and this check would stay pending for RunToEnd() to report.
  probe::At(60, [&shown] { EXPECT_EQ(window_test::TextMemory(window_test::kPageBytes), shown); });
  probe::Type(70, "\x1b");
  RunToEnd();
  EXPECT_TRUE(peer->SentBytes().empty());
}

TEST_F(SensorViewTest, EnterReadsAFreshBlockAndClearsLongerOldText) {
  // Old readings as long as they come; the monitor answers with zeros.
  SetEveryField(DeviceImage.sensors, -std::numeric_limits<float>::max());
  // The answer is due once 8 bytes, one read request, have been sent.
  AnswerAt(8, ReadResponse(Bytes(SENSOR_DATA_SIZE, 0)));
  probe::At(20, [this] { ExpectInsideTheWindow(); });
  probe::Type(30, "\r");
  probe::At(500, [this] {
    EXPECT_EQ(peer->SentBytes(), ReadRequest(1, 22, 82));
    ExpectLines(std::vector<std::string>(std::begin(kZeroLines), std::end(kZeroLines)));
    ExpectInsideTheWindow();
  });
  probe::Type(510, "\x1b");
  RunToEnd();
  EXPECT_EQ(DeviceImage.sensors.ppmBench(), 0.0f);
}

TEST_F(SensorViewTest, FailedReadClosesTheWindowAndKeepsTheImage) {
  DeviceImage.sensors.setPpmBench(7.0f);
  const SensorData kept = DeviceImage.sensors;
  probe::Type(20, "\r");
  TextWatch notice(7, 26, "TIME OUT ERROR");
  RunToEnd();  // no Escape: the failed read ends the command
  EXPECT_EQ(notice.appearances, 1);
  EXPECT_EQ(std::memcmp(DeviceImage.sensors.bytes, kept.bytes, SENSOR_DATA_SIZE), 0);
}

// Every reading at the same worst value: the lines keep to the window's inside.
TEST_F(SensorViewTest, ValuesOfAnySizeStayInsideTheFrame) {
  const float kValues[] = {
      std::numeric_limits<float>::quiet_NaN(),  std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::max(),
      -std::numeric_limits<float>::max(),       1e10f,
      -std::numeric_limits<float>::denorm_min()};
  for (float v : kValues) {
    SCOPED_TRACE(v);
    SetEveryField(DeviceImage.sensors, v);
    // Each pass runs the command once more, so the pattern, the snapshot and the probe are set up
    // again as in SetUp().
    window_test::FillScreenPattern();
    before = window_test::TextMemory(window_test::kPageBytes);
    probe::Start();
    probe::At(20, [this] { ExpectInsideTheWindow(); });
    probe::Type(30, "\x1b");
    RunToEnd();
  }
  std::memset(DeviceImage.sensors.bytes, 0xFF, SENSOR_DATA_SIZE);  // NaNs with every bit set
  probe::Start();
  probe::At(20, [this] {
    ExpectInsideTheWindow();
    // With its sign bit set the NaN prints as -nan, filled with spaces to the six columns that
    // +000.0 takes.
    EXPECT_EQ(Text(9, 27, kWidth), Padded("      PPM=  -nanB   -nanSTP"));
  });
  probe::Type(30, "\x1b");
  RunToEnd();
}

}  // namespace
