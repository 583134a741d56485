#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/critical_error.h"
#include "app/startup.h"
#include "command_line/switches.h"
#include "files/screen_redraw.h"
#include "link/block_transfers.h"
#include "model/device_image.h"
#include "pc/cpu.h"
#include "pc/critical_error.h"
#include "support/test_machine.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/mouse.h"

namespace {

TEST(Switches, OnlyTheFirstCharactersOfTheFirstTwoArguments) {
  struct Case {
    std::vector<const char*> args;
    int mono, serial, second;
  } cases[] = {
      {{}, 0, 0, 0},          {{"2"}, 0, 0, 1},      {{"m2"}, 1, 0, 1},
      {{"s"}, 0, 1, 0},       {{"x", "s"}, 0, 1, 0}, {{"ms"}, 1, 0, 0},
      {{"S2"}, 0, 1, 1},      {{"12"}, 0, 0, 1},     {{"m", "s"}, 1, 1, 0},
      {{"M", "S"}, 1, 1, 0},  {{"s2x", "m"}, 0, 1, 1}, {{"", "2"}, 0, 0, 0},
      {{"a", "b", "s"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"kvt"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EvaluateSwitches(static_cast<int>(argv.size()), argv.data());
    std::string what;
    for (const char* a : c.args) what += std::string("[") + a + "]";
    EXPECT_EQ(MonochromeSwitch, c.mono) << what;
    EXPECT_EQ(SerialNumberSwitch, c.serial) << what;
    EXPECT_EQ(SecondPortSwitch, c.second) << what;
  }
}

TEST(Switches, NoColorSetAndNotEmptyIsTheSwitchM) {
  struct Case {
    const char* argument;
    const char* noColor;  // null: unset
    int mono;
  } cases[] = {
      {"", nullptr, 0}, {"", "", 0},       {"", "1", 1}, {"", "0", 1},
      {"s2", "yes", 1}, {"m", nullptr, 1}, {"m", "", 1}, {"M", "1", 1},
  };
  for (const Case& c : cases) {
    const char* argv[] = {"kvt", c.argument};
    EvaluateSwitches(2, argv);
    EvaluateNoColor(c.noColor);
    EXPECT_EQ(MonochromeSwitch, c.mono)
        << "[" << c.argument << "] NO_COLOR=" << (c.noColor ? c.noColor : "(unset)");
  }
}

TEST(RunProgram, DashHPrintsTheUsageAsDashDashHelp) {
  // Were the option not taken, the program would try for the terminal: refused, with no TERM.
  const char* term = std::getenv("TERM");
  const std::string savedTerm = term ? term : "";
  unsetenv("TERM");
  std::string usage[2];
  const char* const options[] = {"--help", "-h"};
  for (int i = 0; i < 2; ++i) {
    char name[] = "kvt";
    std::string option = options[i];
    char* argv[] = {name, option.data(), nullptr};
    testing::internal::CaptureStdout();
    const int status = RunProgram(2, argv);
    std::fflush(stdout);
    usage[i] = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << options[i];
  }
  if (term) setenv("TERM", savedTerm.c_str(), 1);
  EXPECT_EQ(usage[0].rfind("Usage: kvt", 0), 0u) << usage[0];
  EXPECT_EQ(usage[1], usage[0]);
  EXPECT_NE(usage[0].find("NO_COLOR"), std::string::npos);
  std::istringstream lines(usage[0]);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << "fits a terminal of 80 columns: " << line;
  }
}

class StartUpTest : public HeadlessTest {
 protected:
  // The colours must not depend on the environment the tests run in.
  void SetUp() override {
    unsetenv("NO_COLOR");
    HeadlessTest::SetUp();
  }
  void TearDown() override {
    unsetenv("NO_COLOR");
    HeadlessTest::TearDown();
  }
};

TEST_F(StartUpTest, TitleBarInTitleColours) {
  const char* argv[] = {"kvt"};
  StartUp(1, argv);
  DrawTitleBar();
  EXPECT_EQ(Row(0).substr(0, 75), TitleText);
  EXPECT_EQ(Row(0).substr(19, 41), "TALVORINE INCORPORATED - KVT PC INTERFACE");
  EXPECT_EQ(Attr(0, 0), 0x0E) << "yellow on black";
  EXPECT_EQ(Attr(0, 74), 0x0E);
  EXPECT_EQ(Attr(0, 75), 0x07) << "columns 75-79 keep the cleared screen";
  EXPECT_FALSE(pc::headless::CursorVisible());
  EXPECT_EQ(MousePresent, 1);
  EXPECT_EQ(PointerLevel, -1);
  EXPECT_NE(Row(5).find("NODE:"), std::string::npos) << "the overview's frames are drawn";
  EXPECT_EQ(KvtLink().port, 0);
}

TEST_F(StartUpTest, MonochromeSwitchAndMonochromeAdapterGetTheMonochromeSet) {
  const char* mono[] = {"kvt", "m2"};
  StartUp(2, mono);
  DrawTitleBar();
  EXPECT_EQ(Attr(0, 0), 0x07) << "light grey on black";
  EXPECT_EQ(WindowColors.fg, 0);
  EXPECT_EQ(WindowColors.bg, 7);
  EXPECT_EQ(KvtLink().port, 1) << "the switch 2 opens COM2";

  StartHeadless({.monochromeAdapter = true});
  const char* plain[] = {"kvt"};
  StartUp(1, plain);
  EXPECT_EQ(TitleColors.fg, 7);
  EXPECT_EQ(ScreenColors.fg, 0);
  EXPECT_EQ(ScreenColors.bg, 7);
}

std::vector<ColorPair> ColourSchemeNow() {
  return {AlertColors,  AlertButtonColors, TitleColors, BarColors, BarSelectColors,
          WindowColors, ScreenColors,      FieldColors, HelpColors};
}

bool SameColours(const std::vector<ColorPair>& a, const std::vector<ColorPair>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].fg != b[i].fg || a[i].bg != b[i].bg) return false;
  }
  return true;
}

TEST_F(StartUpTest, NoColorGivesWhatTheSwitchMGives) {
  const char* mono[] = {"kvt", "m"};
  StartUp(2, mono);
  const std::vector<ColorPair> monochrome = ColourSchemeNow();
  const char* plain[] = {"kvt"};
  StartUp(1, plain);
  const std::vector<ColorPair> colour = ColourSchemeNow();
  ASSERT_FALSE(SameColours(monochrome, colour));

  setenv("NO_COLOR", "1", 1);
  const char* serial2[] = {"kvt", "s2"};
  StartUp(2, serial2);
  EXPECT_TRUE(SameColours(ColourSchemeNow(), monochrome));
  EXPECT_EQ(MonochromeSwitch, 1);
  EXPECT_EQ(SerialNumberSwitch, 1) << "the other switches as given";
  EXPECT_EQ(KvtLink().port, 1);
  DrawTitleBar();
  EXPECT_EQ(Attr(0, 0), 0x07) << "light grey on black";

  setenv("NO_COLOR", "", 1);
  StartUp(1, plain);
  EXPECT_TRUE(SameColours(ColourSchemeNow(), colour)) << "an empty NO_COLOR counts as unset";
}

TEST_F(StartUpTest, ColourSet) {
  const char* argv[] = {"kvt", "s"};
  StartUp(2, argv);
  const ColorPair expected[] = {{14, 4}, {14, 4}, {14, 0}, {11, 1}, {14, 5},
                                {14, 5}, {14, 1}, {14, 0}, {0, 11}};
  const ColorPair actual[] = {AlertColors,     AlertButtonColors, TitleColors,
                              BarColors,       BarSelectColors,   WindowColors,
                              ScreenColors,    FieldColors,       HelpColors};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(actual[i].fg, expected[i].fg) << i;
    EXPECT_EQ(actual[i].bg, expected[i].bg) << i;
  }
}

// The file commands draw the overview's values again through the hook start-up installs.
TEST_F(StartUpTest, FileCommandsRedrawTheOverview) {
  const char* argv[] = {"kvt"};
  StartUp(1, argv);
  DeviceImage.system.setLocation("REDRAWN HERE");
  EXPECT_EQ(Row(4).find("REDRAWN HERE"), std::string::npos);
  RedrawScreen();
  EXPECT_NE(Row(4).find("REDRAWN HERE"), std::string::npos) << Row(4);
}

int gPreviousHandlerCalls = 0;
void PreviousHandler() { ++gPreviousHandlerCalls; }

TEST_F(StartUpTest, CriticalErrorHookFailsDiskErrorsAtOnce) {
  gPreviousHandlerCalls = 0;
  pc::SetVector(0x24, pc::HandlerAddress(PreviousHandler));
  InstallCriticalErrorHook();
  EXPECT_EQ(pc::RaiseCriticalError(0x0000, 0), 0x80) << "write-protected";
  EXPECT_EQ(pc::RaiseCriticalError(0x0100, 2), 0x82) << "drive not ready";
  EXPECT_EQ(gPreviousHandlerCalls, 0);
  pc::RaiseCriticalError(0x8000, 5);
  EXPECT_EQ(gPreviousHandlerCalls, 1) << "a non-disk error goes to the handler before";
  RestoreCriticalErrorHook();
  EXPECT_EQ(pc::HandlerAt(pc::GetVector(0x24)), &PreviousHandler);
}

}  // namespace
