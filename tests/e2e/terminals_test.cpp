// The program's switches and terminals over a pty: monochrome colours, the second port, an
// 8-colour terminal, one without colours (vt100), a larger terminal, and one made too small and
// back.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

using namespace e2e;

// The overview after the start-up poll: the monitor's values in their cells.
void ExpectOverviewFromTheMonitor(SimFixture& fx) {
  EXPECT_EQ(fx.Text(0, 19, 41), "TALVORINE INCORPORATED - KVT PC INTERFACE");
  EXPECT_EQ(fx.Text(3, 2, 1), "┌");
  EXPECT_EQ(fx.Text(4, 3, 26), "     LOCATION:NORTH PLANT ");
  EXPECT_EQ(fx.Text(4, 33, 17), "│01│ENGINE ROOM │");
  EXPECT_EQ(fx.Text(23, 77, 1), "┘");
}

KvtRun WithArgs(const std::string& args, bool secondPort = false) {
  KvtRun run;
  run.args = args;
  run.secondPort = secondPort;
  return run;
}

KvtRun InTerminal(int columns, int rows, const std::string& term) {
  KvtRun run;
  run.columns = columns;
  run.rows = rows;
  run.term = term;
  return run;
}

bool Colours(const Cell& c, int fg, int bg) { return c.fg == fg && c.bg == bg; }

TEST(Terminals, MonochromeSwitchUsesTheMonochromeColours) {
  SimFixture fx("mono", WithArgs("m"));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ExpectOverviewFromTheMonitor(fx);
  EXPECT_TRUE(Colours(fx.CellAt(0, 19), ANSI_LIGHT_GREY, ANSI_BLACK)) << "title 7 on 0";
  EXPECT_TRUE(Colours(fx.CellAt(1, 18), ANSI_LIGHT_GREY, ANSI_BLACK)) << "bar 7 on 0";
  EXPECT_TRUE(Colours(fx.CellAt(1, 2), ANSI_BLACK, ANSI_LIGHT_GREY)) << "selected title 0 on 7";
  EXPECT_TRUE(Colours(fx.CellAt(2, 1), ANSI_BLACK, ANSI_LIGHT_GREY)) << "help 0 on 7";
  EXPECT_TRUE(Colours(fx.CellAt(4, 5), ANSI_BLACK, ANSI_LIGHT_GREY)) << "overview 0 on 7";
  // The alarm of zone 3 in the monochrome alert colours, the same as the overview's.
  ASSERT_EQ(fx.Text(6, 50, 8), "LEAK    ");
  EXPECT_TRUE(Colours(fx.CellAt(6, 50), ANSI_BLACK, ANSI_LIGHT_GREY));
  const std::string coloured = fx.T().ScreenWithColours();
  for (const char* colour : {"\033[93m", "\033[44m", "\033[45m", "\033[41m"}) {
    EXPECT_EQ(coloured.find(colour), std::string::npos) << "no colour: " << colour + 1;
  }
  // A pull-down: 0 on 7, its selected item 7 on 0.
  fx.T().Keys("f");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  EXPECT_TRUE(Colours(fx.CellAt(4, 5), ANSI_BLACK, ANSI_LIGHT_GREY));
  EXPECT_TRUE(Colours(fx.CellAt(3, 5), ANSI_LIGHT_GREY, ANSI_BLACK));
}

TEST(Terminals, SecondPortSwitchTalksOnCom2) {
  SimFixture fx("com2", WithArgs("2", true));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ExpectOverviewFromTheMonitor(fx);
  EXPECT_EQ(fx.RequestCount(), 7u) << "the start-up poll on COM2";
  const size_t mark = fx.RequestCount();
  ASSERT_TRUE(fx.ChooseItem(MENU_DIAGNOSTICS, 1));
  ASSERT_TRUE(fx.WaitForText(3, 30, "PRESS ENTER TO UPDATE"));
  fx.T().Keys("Enter");
  EXPECT_TRUE(fx.WaitForRequest(IsRequest(3, 22), nullptr, mark));
  fx.T().Keys("Escape");
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_DIAGNOSTICS][0]));
}

TEST(Terminals, EightColourTerminalShowsBrightColoursBold) {
  SimFixture fx("xterm", InTerminal(80, 25, "xterm"));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ExpectOverviewFromTheMonitor(fx);
  // Yellow is brown and bold; light cyan is cyan (and bold) on 8 colours.
  const Cell title = fx.CellAt(0, 19);
  EXPECT_TRUE(Colours(title, ANSI_BROWN, ANSI_BLACK) && title.bold);
  const Cell overview = fx.CellAt(4, 5);
  EXPECT_TRUE(Colours(overview, ANSI_BROWN, ANSI_BLUE) && overview.bold);
  EXPECT_EQ(fx.CellAt(6, 50).bg, ANSI_RED) << "the LEAK cell";
  EXPECT_EQ(fx.CellAt(1, 18).bg, ANSI_BLUE) << "the bar";
  EXPECT_EQ(fx.CellAt(1, 18).fg, ANSI_CYAN);
  const std::string coloured = fx.T().ScreenWithColours();
  EXPECT_EQ(coloured.find("\033[9"), std::string::npos) << "no bright colour codes";
  EXPECT_EQ(coloured.find("38;5;"), std::string::npos);
}

TEST(Terminals, WithoutColoursEverySelectionShowsInReverseVideoOrBold) {
  SimFixture fx("vt100", InTerminal(80, 25, "vt100"));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  const auto look = [](const Cell& c) { return std::make_pair(c.reverse, c.bold); };
  // The overview's own text is plain.
  EXPECT_EQ(look(fx.CellAt(4, 5)), std::make_pair(false, false));
  EXPECT_NE(look(fx.CellAt(1, 2)), look(fx.CellAt(1, 18))) << "the selected title, the bar";
  EXPECT_NE(look(fx.CellAt(6, 50)), look(fx.CellAt(5, 50))) << "zone 3 in alarm, zone 2 not";
  EXPECT_NE(look(fx.CellAt(2, 1)), look(fx.CellAt(4, 5))) << "the help line, the overview";
  // The File pull-down: its first item is selected.
  fx.T().Keys(MENU_KEYS[MENU_FILE]);
  int openRow = -1, saveRow = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<std::string> rows = fx.T().Screen();
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
          if (ColumnOf(rows[r], "Open Setup") >= 0) openRow = r;
          if (ColumnOf(rows[r], "Save Setup") >= 0) saveRow = r;
        }
        return openRow > 2 && saveRow > 2;
      },
      LONG_WAIT, "the File pull-down"));
  const std::string openLine = fx.T().Row(openRow), saveLine = fx.T().Row(saveRow);
  const Cell open = fx.CellAt(openRow, ColumnOf(openLine, "Open Setup"));
  const Cell save = fx.CellAt(saveRow, ColumnOf(saveLine, "Save Setup"));
  EXPECT_NE(look(open), look(save)) << "the selected item, the next one";
}

TEST(Terminals, LargerTerminalHasTheScreenAtTheTopLeft) {
  SimFixture fx("large", InTerminal(120, 40, "tmux-256color"));
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  ExpectOverviewFromTheMonitor(fx);
  const std::vector<std::string> rows = fx.T().Screen();
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string beyond = CellsText(rows[r], 80, 40);
    EXPECT_EQ(beyond, std::string(40, ' ')) << "row " << r;
    if (r >= 25) {
      EXPECT_EQ(CellsText(rows[r], 0, 80), std::string(80, ' ')) << "row " << r;
    }
  }
  // The menus work there as on 80 × 25: the Quit pull-down still fits at column 79.
  ASSERT_TRUE(fx.ChooseItem(MENU_QUIT, 0));
  ASSERT_TRUE(fx.T().WaitFor("EXITING PROGRAM", LONG_WAIT));
  fx.T().Keys("Enter");
  EXPECT_TRUE(fx.T().WaitForGone("EXITING PROGRAM", LONG_WAIT));
}

TEST(Terminals, ResizedTooSmallShowsTheMessageThenTheWholeScreenAgain) {
  SimFixture fx("resize");
  ASSERT_TRUE(fx.SimStarted());
  ASSERT_TRUE(fx.WaitForMenu()) << fx.T().ScreenText();
  fx.T().Keys("f");
  ASSERT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  fx.T().Resize(70, 20);
  ASSERT_TRUE(fx.T().WaitFor("at least 80 x 25", LONG_WAIT)) << fx.T().ScreenText();
  EXPECT_EQ(fx.T().ScreenText().find("TALVORINE"), std::string::npos);
  fx.T().Resize(80, 25);
  ASSERT_TRUE(fx.T().WaitFor("TALVORINE", LONG_WAIT)) << fx.T().ScreenText();
  EXPECT_EQ(fx.Text(0, 19, 41), "TALVORINE INCORPORATED - KVT PC INTERFACE");
  EXPECT_EQ(fx.Text(4, 12, 17), "TION:NORTH PLANT ") << "the overview beside the pull-down";
  EXPECT_EQ(fx.Text(4, 33, 17), "│01│ENGINE ROOM │");
  EXPECT_EQ(fx.Text(23, 77, 1), "┘");
  EXPECT_EQ(fx.T().ScreenText().find("at least 80 x 25"), std::string::npos);
  EXPECT_EQ(fx.Text(3, 1, 10), "Open Setup") << "the open pull-down drawn again";
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][0]));
  // And it still answers keys.
  fx.T().Keys("Down");
  EXPECT_TRUE(fx.WaitForText(24, 1, MENU_ITEM_HELP[MENU_FILE][1]));
}

}  // namespace
