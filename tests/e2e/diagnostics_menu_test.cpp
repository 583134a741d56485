// The Diagnostics and Quit menus over a pty: the fault log and the sensor readings as the
// monitor sent them, service mode in and out, Exit Program.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_fixture.h"

namespace {

using namespace e2e;

float FloatAt(const std::string& block, size_t offset) {
  float v = 0;
  if (offset + 4 <= block.size()) std::memcpy(&v, block.data() + offset, 4);  // little-endian
  return v;
}

std::string Format(const char* format, double a, double b = 0) {
  char text[80];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

TEST(DiagnosticsMenu, FaultsSensorsAndServiceMode) {
  SimFixture fx("diag");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();

  // Faults: one row per fault, a tick where an entry has it.
  ASSERT_TRUE(fx.ChooseItem(MENU_DIAGNOSTICS, 0));
  ASSERT_TRUE(fx.WaitForText(3, 30, "FAULTS AT ")) << fx.T().ScreenText();
  const std::string faults = fx.AnswerBlock(25);
  ASSERT_EQ(faults.size(), 302u);
  const int current = static_cast<uint8_t>(faults[300]);
  ASSERT_LT(current, 20);
  EXPECT_EQ(fx.Text(3, 40, 19), StampText(faults.substr(40 + 13 * current, 12)));
  struct Row {
    int row;
    const char* label;
    int byte, bit;
  } rows[] = {{4, "        BOX TEMP", 0, 0},  {5, "      BENCH TEMP", 0, 1},
              {6, " PRESSURE SENSOR", 0, 2},  {8, "       LOOP OPEN", 0, 4},
              {9, "   CONFIGURATION", 0, 7},  {10, "     A/D TRIGGER", 1, 2},
              {11, "       ZONE FLOW", 1, 3}, {12, "      PURGE FLOW", 1, 4},
              {13, "         NO FLOW", 1, 5}, {14, "ZERO VOLTAGE TOL", 1, 6},
              {15, "        CLIPPING", 1, 7}};
  int ticks = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(fx.Text(r.row, 23, 16), r.label);
    for (int j = 0; j < 20; ++j) {
      const bool set = static_cast<uint8_t>(faults[2 * j + r.byte]) >> r.bit & 1;
      ticks += set;
      EXPECT_EQ(fx.Text(r.row, 40 + j, 1), set ? "┴" : "─") << r.label << " entry " << j;
    }
  }
  EXPECT_GT(ticks, 0) << "the simulated monitor logs faults";
  EXPECT_EQ(fx.Text(7, 23, 36), std::string(36, ' '));
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_DIAGNOSTICS][0]))
      << "the Diagnostics pull-down again";

  // Sensors: the last poll's readings, then a fresh block on Enter.
  ASSERT_TRUE(fx.ChooseItem(MENU_DIAGNOSTICS, 1));
  ASSERT_TRUE(fx.WaitForText(3, 30, "PRESS ENTER TO UPDATE")) << fx.T().ScreenText();
  // The lines of the block s that the view shows, by row.
  auto readings = [](const std::string& s) {
    return std::vector<std::pair<int, std::string>>{
        {4, Format(" DETECTOR=%06.4f VPKPK NOISE=%06.4f", FloatAt(s, 42), FloatAt(s, 54))},
        {9, Format("      PPM=%+06.1fB %+06.1fSTP", FloatAt(s, 66), FloatAt(s, 70))},
        {14, Format(" PRESSURE=%05.2fPSIA %05.3fV", FloatAt(s, 0), FloatAt(s, 4))},
        {16, Format("  AMBIENT=%05.2fPSIA", FloatAt(s, 12))}};
  };
  auto shows = [&](const std::string& s) {
    for (const auto& [row, text] : readings(s)) {
      if (fx.Text(row, 27, CharCount(text)) != text) return false;
    }
    return true;
  };
  EXPECT_TRUE(shows(fx.AnswerBlock(22))) << fx.T().ScreenText();
  const size_t mark = fx.RequestCount();
  fx.T().Keys("Enter");
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(3, 22), nullptr, mark));
  const std::string fresh = fx.AnswerBlock(22, true);
  EXPECT_TRUE(WaitUntil([&] { return shows(fresh); })) << fx.T().ScreenText();
  fx.T().Keys("Escape");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_DIAGNOSTICS][0]));

  // Enter Service Mode: mode 3 and state 0 to register 27; Release: mode 0, state 2 to 28.
  size_t from = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_DIAGNOSTICS, 2));
  Frame write;
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 27), &write, from));
  EXPECT_EQ(fx.Requests()[from].Register(), 17) << "the status is read first";
  EXPECT_EQ(write.DataByte(0), 3);
  EXPECT_EQ(write.DataByte(1), 0);
  EXPECT_TRUE(fx.WaitForNotice("SERVICE MODE ENTERED")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(18, 17, "SERVICE       "));
  EXPECT_EQ(fx.Text(19, 17, 14), "IDLE          ");
  ASSERT_TRUE(fx.WaitForText(2, 1, "View Faults or Sensor data")) << "no pull-down afterwards";

  from = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_DIAGNOSTICS, 3));
  ASSERT_TRUE(fx.WaitForRequest(IsRequest(16, 28), &write, from));
  EXPECT_EQ(write.DataByte(0), 0);
  EXPECT_EQ(write.DataByte(1), 2);
  EXPECT_TRUE(fx.WaitForNotice("SERVICE MODE RELEASED")) << fx.T().ScreenText();
  ASSERT_TRUE(fx.WaitForText(18, 17, "SCANNING      "));
  EXPECT_EQ(fx.Text(19, 17, 14), "PURGING       ");
}

TEST(QuitMenu, ExitProgramOpensOnCancelAndOkEndsWithCodeZero) {
  SimFixture fx("quit");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ASSERT_TRUE(fx.ChooseItem(MENU_QUIT, 0));
  ASSERT_TRUE(fx.T().WaitFor("EXITING PROGRAM", LONG_WAIT));
  EXPECT_NE(fx.T().ScreenText().find("UNSAVED DATA WILL BE LOST !"), std::string::npos);
  fx.T().Keys("Enter");  // CANCEL is preselected
  ASSERT_TRUE(fx.T().WaitForGone("EXITING PROGRAM", LONG_WAIT));
  EXPECT_TRUE(fx.T().Alive());
  ASSERT_TRUE(fx.ChooseItem(MENU_QUIT, 0));
  ASSERT_TRUE(fx.T().WaitFor("EXITING PROGRAM", LONG_WAIT));
  fx.T().Keys("o");
  ASSERT_TRUE(fx.T().WaitFor("EXIT=0", LONG_WAIT)) << fx.T().ScreenText();
  EXPECT_EQ(fx.T().ScreenText().find("TALVORINE"), std::string::npos) << "the screen cleared";
}

}  // namespace
