// Clicks with no motion report before them, as click-only terminals, taps and a pointer that
// jumps over a remote desktop send them: each kind of list runs what is under the click.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace e2e;

// A press and release of the left button at a 0-based cell, in one write, X10 encoding (as the
// terminal type's kmous announces).
std::string Click(int row, int col) {
  std::string s;
  for (const int button : {0, 3}) {
    s += "\033[M";
    s += static_cast<char>(32 + button);
    s += static_cast<char>(33 + col);
    s += static_cast<char>(33 + row);
  }
  return s;
}

// The row and column where text first shows on the screen; row −1 when it does not.
struct Spot {
  int row = -1, col = -1;
};
Spot Find(TmuxSession& t, const std::string& text) {
  const std::vector<std::string> rows = t.Screen();
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const size_t at = rows[r].find(text);
    if (at != std::string::npos) {
      // Columns count characters: box characters before the text are three bytes each.
      int col = 0;
      for (size_t i = 0; i < at; ++i)
        col += (static_cast<unsigned char>(rows[r][i]) & 0xC0) != 0x80;
      return {r, col};
    }
  }
  return {};
}

// The monitor was asked anything but a read after the first `after` requests.
bool AnythingButReadsAfter(SimFixture& fx, size_t after) {
  const std::vector<Frame> requests = fx.Requests();
  for (size_t i = after; i < requests.size(); ++i) {
    if (requests[i].Function() != 3 && requests[i].Function() != 4) return true;
  }
  return false;
}

// The column of a title on the bar (row 1, plain characters).
int TitleColumn(TmuxSession& t, const std::string& title) {
  return static_cast<int>(t.Row(1).find(title));
}

// Diagnostics with Enter Service Mode highlighted by the keys: a click straight on the fault
// log's item shows the fault log, and the monitor is sent nothing.
TEST(ClickWithoutMotion, APullDownRunsTheItemClicked) {
  SimFixture fx("clickpd");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  fx.T().Keys("d");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_DIAGNOSTICS][0])) << fx.T().ScreenText();
  fx.T().Keys("Down Down");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_DIAGNOSTICS][2])) << fx.T().ScreenText();
  // The fault log's item is the first row of the pull-down: two rows above Enter Service Mode.
  const Spot service = Find(fx.T(), "Enter Service Mode");
  ASSERT_GE(service.row, 2) << fx.T().ScreenText();
  const size_t before = fx.RequestCount();
  fx.T().Literal(Click(service.row - 2, service.col + 2));
  ASSERT_TRUE(fx.WaitForText(3, 30, "FAULTS AT ")) << fx.T().ScreenText();
  EXPECT_EQ(fx.T().ScreenText().find("SERVICE MODE"), std::string::npos);
  EXPECT_FALSE(AnythingButReadsAfter(fx, before));
}

// With File selected, a click on Quit opens its pull-down; a click on KVT from there opens KVT's.
TEST(ClickWithoutMotion, TheBarOpensTheTitleClicked) {
  SimFixture fx("clickbar");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  const int quit = TitleColumn(fx.T(), "Quit");
  ASSERT_GT(quit, 0) << fx.T().ScreenText();
  fx.T().Literal(Click(1, quit + 1));
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_QUIT][0])) << fx.T().ScreenText();
  const int kvt = TitleColumn(fx.T(), " KVT ");
  ASSERT_GT(kvt, 0) << fx.T().ScreenText();
  fx.T().Literal(Click(1, kvt + 2));
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_KVT][0])) << fx.T().ScreenText();
}

// Open Setup lists echo.cfg and t1.cfg with the first highlighted; a click on the other loads
// that one.
TEST(ClickWithoutMotion, TheScrollingListLoadsTheFileClicked) {
  SimFixture fx("clicklist");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  std::string image = fx.SetupFileImage();
  ASSERT_EQ(image.size(), 1870u);
  for (const auto& [name, system] :
       {std::pair<std::string, std::string>{"echo.cfg", "ECHO SITE"}, {"t1.cfg", "T1 SITE"}}) {
    image.replace(9, 13, std::string(13, '\0'));
    image.replace(9, system.size(), system);
    std::ofstream(fx.Dir() + "/" + name, std::ios::binary) << image;
  }
  ASSERT_TRUE(fx.ChooseItem(MENU_FILE, 0));
  ASSERT_TRUE(fx.WaitForText(4, 31, "echo.cfg") || fx.WaitForText(4, 31, "t1.cfg"))
      << fx.T().ScreenText();
  const bool echoFirst = fx.Text(4, 31, 8) == "echo.cfg";
  const std::string other = echoFirst ? "t1.cfg" : "echo.cfg";
  const std::string otherSystem = echoFirst ? "T1 SITE" : "ECHO SITE";
  ASSERT_TRUE(fx.WaitForText(5, 31, other)) << fx.T().ScreenText();
  fx.T().Literal(Click(5, 33));
  ASSERT_TRUE(fx.WaitForText(4, 17, otherSystem)) << fx.T().ScreenText();
}

// The Exit Program box opens with CANCEL selected; a click on OK ends the program.
TEST(ClickWithoutMotion, TheQuestionBoxTakesTheButtonClicked) {
  SimFixture fx("clickbox");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ASSERT_TRUE(fx.ChooseItem(MENU_QUIT, 0));
  ASSERT_TRUE(fx.T().WaitFor("EXITING PROGRAM")) << fx.T().ScreenText();
  const Spot cancel = Find(fx.T(), "CANCEL");
  ASSERT_GT(cancel.row, 0);
  const Spot ok = Find(fx.T(), " OK ");
  ASSERT_EQ(ok.row, cancel.row) << fx.T().ScreenText();
  fx.T().Literal(Click(ok.row, ok.col + 1));
  EXPECT_TRUE(fx.T().WaitFor("EXIT=0")) << fx.T().ScreenText();
}

}  // namespace
