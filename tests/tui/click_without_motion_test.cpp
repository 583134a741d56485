// Clicks from a terminal that reports no motion before them (click-only terminals and
// multiplexers, a tap, a pointer that jumps over a remote desktop), through the terminal front
// end on a pseudo-terminal: the menus, lists and boxes choose what is under the click, never what
// was highlighted before it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hooks/headless_script.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/safe_point.h"
#include "support/probe.h"
#include "tui/entry/pick_list.h"
#include "tui/menus/ask_box.h"
#include "tui/menus/menu_bar.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/menu_parts.h"
#include "tui/screen/mouse.h"
#include "tui/screen/video.h"

namespace {

int gMaster = -1;

// What the program draws is read away, so that the terminal never blocks it.
void DrainTerminal() {
  char buffer[4096];
  while (read(gMaster, buffer, sizeof buffer) > 0) {
  }
}

class ClickWithoutMotionTest : public ::testing::Test {
 protected:
  int slave_ = -1;

  void SetUp() override {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ASSERT_EQ(openpty(&gMaster, &slave_, nullptr, nullptr, &ws), 0);
    fcntl(gMaster, F_SETFL, fcntl(gMaster, F_GETFL) | O_NONBLOCK);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    pc::MachineOptions o;
    o.virtualClock = true;
    o.terminalIn = slave_;
    o.terminalOut = slave_;
    std::string error;
    ASSERT_TRUE(pc::StartMachine(o, &error)) << error;
    InitVideo();
    SelectColorScheme(0);
    SetBackgroundIntensity(1);
    ActiveMenus = 0;
    MousePresent = 1;
    PointerLevel = -1;
    ShowPointer();
    probe::Start();
    probe::AlsoRun(DrainTerminal);
  }

  void TearDown() override {
    SetIdleTask(nullptr);
    pc::StopMachine();
    close(gMaster);
    close(slave_);
    gMaster = -1;
  }

  // A press and release of the left button at a cell, in one write, with no motion before.
  static void Click(int row, int col) {
    const std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    const std::string bytes = "\033[<0;" + at + "M\033[<0;" + at + "m";
    ASSERT_EQ(write(gMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  static int RowOf(const std::string& text) {
    for (int r = 0; r < 25; ++r) {
      if (pc::headless::ScreenRow(r).find(text) != std::string::npos) return r;
    }
    return -1;
  }
  static int ColumnOf(int row, const std::string& text) {
    return static_cast<int>(pc::headless::ScreenRow(row).find(text));
  }
};

const char* const kItems[] = {"Alpha", "Bravo", "Charlie", "Delta"};

std::vector<std::string> ThirtyTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 30; ++i) texts.push_back("item " + std::to_string(100 + i));
  return texts;
}

// Each list opens with its first entry highlighted; the click lands on another.
TEST_F(ClickWithoutMotionTest, AClickChoosesTheEntryUnderIt) {
  const std::vector<std::string> thirty = ThirtyTexts();
  std::vector<const char*> thirtyItems;
  for (const std::string& t : thirty) thirtyItems.push_back(t.c_str());
  const int firstColumns[] = {1}, lastColumns[] = {5};
  struct Case {
    const char* name;
    std::function<int()> run;
    const char* clicked;  // the text the click is on
    int expected;
  } cases[] = {
      {"pull-down",
       [&] {
         return PullDown(1, firstColumns, lastColumns, 0, 1, 2, 0, kItems, 4, 4, 14, 5, 1, nullptr);
       },
       "Charlie", 2},
      {"pull-down while the menu's wait takes a while (the live overview's reads)",
       [&] {
         SetMenuWaitHooks({[] { pc::Delay(300); }, nullptr});
         const int chosen =
             PullDown(1, firstColumns, lastColumns, 0, 1, 2, 0, kItems, 4, 4, 14, 5, 1, nullptr);
         SetMenuWaitHooks({});
         return chosen;
       },
       "Bravo", 1},
      {"scrolling list",
       [&] {
         return ScrollingPickList(3, 20, thirtyItems.data(), 30, 8, 0, 7, FRAME_SINGLE, "", 0,
                                  nullptr);
       },
       "item 105", 5},
      {"pick list", [&] { return PickList(5, 10, kItems, 4, 0, 7, FRAME_SINGLE, "", 0, nullptr); },
       "Delta", 3},
      {"question box, YES focused",
       [&] {
         static const char* const lines[] = {"  DOWNLOAD CHANGES TO KVT?"};
         return AskBox(YesNo, 4, 24, FRAME_SINGLE, 15, 4, 0, 7, lines, 1);
       },
       "NO", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe::Start();
    probe::AlsoRun(DrainTerminal);
    const std::string clicked = c.clicked;
    probe::At(100, [clicked] {
      const int row = RowOf(clicked);
      ASSERT_GE(row, 0) << "the list is open";
      Click(row, ColumnOf(row, clicked) + 1);
    });
    // Should the click go astray, the list still ends.
    probe::At(2000, [] { pc::PushKey(27, pc::SCAN_ESCAPE); });
    EXPECT_EQ(c.run(), c.expected);
    EXPECT_EQ(ActiveMenus, 0);
  }
}

std::vector<std::string> gRan;
void RunTwoA() { gRan.push_back("Two A"); }
void RunTwoB() { gRan.push_back("Two B"); }
void RunTwoC() { gRan.push_back("Two C"); }

// The bar with File-like titles: a click on a title that is not selected opens its pull-down,
// and a click on an item that is not highlighted runs that item, and nothing else.
TEST_F(ClickWithoutMotionTest, OnTheBarAClickOpensTheTitleAndRunsTheItemUnderIt) {
  static const char* const oneItems[] = {"One A", "One B"};
  static const char* const twoItems[] = {"Two A", "Two B", "Two C"};
  static const MenuCommand oneCommands[] = {nullptr, nullptr};
  static const MenuCommand twoCommands[] = {RunTwoA, RunTwoB, RunTwoC};
  const MenuEntry entries[] = {
      {" One ", oneItems, 2, 2, 14, 5, 1, oneCommands, nullptr},
      {" Two ", twoItems, 3, 3, 14, 5, 1, twoCommands, nullptr},
  };
  gRan.clear();
  probe::At(100, [] {
    ASSERT_EQ(RowOf("One A"), -1) << "no pull-down open yet";
    Click(1, ColumnOf(1, "Two") + 1);
  });
  probe::At(400, [] {
    const int row = RowOf("Two C");
    ASSERT_GE(row, 0) << "the pull-down of Two is open";
    Click(row, ColumnOf(row, "Two C") + 2);
  });
  probe::At(800, [] { pc::PushKey(27, pc::SCAN_ESCAPE); });
  probe::At(1200, [] { pc::PushKey(27, pc::SCAN_ESCAPE); });
  int lastResult = 0;
  MenuBar("", 0, 1, BarColors.fg, BarColors.bg, BarSelectColors.fg, BarSelectColors.bg, entries, 2,
          0, 1, nullptr, &lastResult);
  EXPECT_EQ(gRan, std::vector<std::string>{"Two C"});
}

}  // namespace
