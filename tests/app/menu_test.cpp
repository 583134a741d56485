#include <gtest/gtest.h>

#include "app/menu_table.h"
#include "hooks/allocation_faults.h"
#include "hooks/headless_script.h"
#include "pc/host/speaker.h"
#include "pc/keyboard.h"
#include "program_menus/menu_titles.h"
#include "support/probe.h"
#include "support/test_machine.h"
#include "tui/menus/menu_bar.h"
#include "tui/screen/allocation.h"
#include "tui/screen/color_scheme.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/menu_parts.h"
#include "tui/screen/mouse.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/shadow.h"
#include "tui/screen/video.h"

namespace {

class MenuTest : public ScreenReadyTest {
 protected:
  void SetUp() override {
    ScreenReadyTest::SetUp();
    ApplyMenuColors();
    MousePresent = 0;
    PointerLevel = -1;
    ActiveMenus = 0;
    // The overview's colours everywhere, so that shadows show.
    ScrollRect(0, ScreenColors.fg, ScreenColors.bg, 0, 0, LastRow, LastColumn, 0);
    probe::Start();
  }
  void TearDown() override {
    SetShadow(0, 7, 0, 0);
    HeadlessTest::TearDown();
  }
  static int RunBar(int* lastResult = nullptr) {
    int ignored = 0;
    return MenuBar("", 0, 1, BarColors.fg, BarColors.bg, BarSelectColors.fg, BarSelectColors.bg,
                   MenuTable, MENU_TITLES, 0, 1, TitleHelp, lastResult ? lastResult : &ignored);
  }
};

constexpr uint8_t kBarAttr = 0x1B;     // light cyan on blue
constexpr uint8_t kSelectAttr = 0x5E;  // yellow on magenta
constexpr uint8_t kShadowAttr = 0x07;  // light grey on black
constexpr uint8_t kScreenAttr = 0x1E;  // yellow on blue

// A command's reopening key is the lower-case hot letter of its own title on the bar.
TEST_F(MenuTest, EachTitleIsReopenedByItsOwnHotLetter) {
  const char* const expected[MENU_TITLES] = {"f", "e", "k", "d", "q"};
  for (int t = 0; t < MENU_TITLES; ++t) {
    SCOPED_TRACE(t);
    EXPECT_STREQ(MenuTable[t].title, MENU_TITLE_TEXTS[t]);
    ReopenMenu(static_cast<MenuTitle>(t));
    ASSERT_EQ(KeyAvailable(), 1);
    const int key = ReadKey(KEYS_ALL);
    EXPECT_EQ(key, expected[t][0]);
    EXPECT_EQ(HotLetterOfKey(key), HotLetter(MenuTable[t].title));
    EXPECT_EQ(KeyAvailable(), 0);
  }
}

TEST_F(MenuTest, BarLayoutTitlesAndHelp) {
  probe::At(20, [] {
    EXPECT_EQ(Row(1).substr(0, 6), " File ");
    EXPECT_EQ(Row(1).substr(18, 6), " Edit ");
    EXPECT_EQ(Row(1).substr(35, 5), " KVT ");
    EXPECT_EQ(Row(1).substr(51, 12), " Diagnostics");
    EXPECT_EQ(Row(1).substr(74, 6), " Quit ");
    EXPECT_EQ(Attr(1, 0), kSelectAttr);
    EXPECT_EQ(Attr(1, 5), kSelectAttr);
    EXPECT_EQ(Attr(1, 6), kBarAttr);
    EXPECT_EQ(Text(2, 1, 44), "Store, retrieve and erase data files on disk");
    EXPECT_EQ(Attr(2, 1), 0xB0) << "black on light cyan";
    EXPECT_EQ(Attr(2, 79), kScreenAttr) << "the bar casts no shadow";
    EXPECT_EQ(ActiveMenus, 1);
  });
  probe::Type(50, "\x1b");
  EXPECT_EQ(RunBar(), -1);
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(Row(1).substr(0, 6), " File ") << "the bar stays";
  EXPECT_EQ(Attr(2, 1), kScreenAttr) << "the help line is taken off";
  EXPECT_EQ(ActiveMenus, 0);
}

TEST_F(MenuTest, PullDownBoxesAndShadows) {
  struct Case {
    const char* letter;
    int top, left, bottom, right;
    bool shadow;
    const char* firstItem;
    const char* help;
  } cases[] = {
      {"f", 2, 0, 8, 11, true, "Open Setup", "Get setup parameters from disk at the current path"},
      {"e", 2, 18, 6, 30, true, "System", "Edit system parameters"},
      {"k", 2, 35, 11, 50, true, "Get Setup", "Read All Setup Data in KVT "},
      {"d", 2, 51, 7, 72, true, "Faults", "View fault log"},
      {"q", 2, 66, 4, 79, false, "Exit Program", "Unsaved Data Will Be Lost!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    probe::Start();
    probe::Type(10, c.letter);
    probe::At(100, [&c] {
      EXPECT_EQ(Char(c.top, c.left), 0xDA);
      EXPECT_EQ(Char(c.bottom, c.right), 0xD9);
      EXPECT_EQ(Char(c.top, c.right), 0xBF);
      EXPECT_EQ(Attr(c.top, c.left), kSelectAttr) << "pull-downs in WindowColors";
      const std::string first = c.firstItem;
      EXPECT_EQ(Text(c.top + 1, c.left + 1, static_cast<int>(first.size())), first);
      EXPECT_EQ(Attr(c.top + 1, c.left + 1), 0xE5) << "the selected item: colours swapped";
      EXPECT_EQ(Attr(c.top + 2, c.left + 1), kSelectAttr);
      const std::string help = c.help;
      EXPECT_EQ(Text(24, 1, static_cast<int>(help.size())), help);
      if (c.shadow) {
        EXPECT_EQ(Attr(c.bottom + 1, c.left + 2), kShadowAttr);
        EXPECT_EQ(Attr(c.bottom + 1, c.right + 2), kShadowAttr);
        EXPECT_EQ(Attr(c.top + 1, c.right + 1), kShadowAttr);
        EXPECT_EQ(Attr(c.bottom + 1, c.left + 1), kScreenAttr);
      } else {
        EXPECT_EQ(Attr(c.bottom + 1, c.left + 2), kScreenAttr);
      }
    });
    probe::Type(150, "\x1b\x1b");
    RunBar();
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_EQ(Attr(c.bottom + 1, c.left + 2), kScreenAttr) << "the shadow is gone";
    EXPECT_EQ(Char(c.top + 1, c.left + 1), ' ');
  }
}

TEST_F(MenuTest, ArrowsAndSpaceMoveAndWrap) {
  probe::TypeExtended(10, pc::SCAN_LEFT);
  probe::At(50, [] { EXPECT_EQ(Attr(1, 74), kSelectAttr) << "Left on File wraps to Quit"; });
  probe::TypeExtended(60, pc::SCAN_RIGHT);
  probe::At(100, [] { EXPECT_EQ(Attr(1, 0), kSelectAttr) << "Right on Quit wraps to File"; });
  probe::Type(110, " ");
  probe::At(150, [] {
    EXPECT_EQ(Attr(1, 18), kSelectAttr) << "Space acts as Right";
    EXPECT_EQ(Attr(1, 0), kBarAttr);
    EXPECT_EQ(Text(2, 1, 27), "View/Edit System Parameters");
  });
  probe::Type(200, "\x1b");
  int lastResult = 0;
  EXPECT_EQ(RunBar(&lastResult), 1);
  EXPECT_EQ(probe::Pending(), 0);
}

TEST_F(MenuTest, LeftInAPullDownOpensTheNextOneAtOnce) {
  probe::Type(10, "e");
  probe::TypeExtended(60, pc::SCAN_LEFT);
  probe::At(120, [] {
    EXPECT_EQ(Char(2, 0), 0xDA) << "File's pull-down is open";
    EXPECT_EQ(Text(3, 1, 10), "Open Setup");
    EXPECT_NE(Char(2, 18), 0xDA) << "Edit's is closed";
    EXPECT_EQ(Attr(1, 0), kSelectAttr);
  });
  probe::Type(150, "\x1b");
  probe::At(200, [] {
    EXPECT_EQ(Text(2, 1, 44), "Store, retrieve and erase data files on disk");
  });
  probe::Type(250, "\x1b");
  int lastResult = 0;
  EXPECT_EQ(RunBar(&lastResult), 0);
  EXPECT_EQ(lastResult, PULLDOWN_ESCAPE);
  EXPECT_EQ(probe::Pending(), 0);
}

TEST_F(MenuTest, HotLettersAndBeeps) {
  struct Case {
    std::string keys;
    uint32_t beeps;
  } cases[] = {
      {"x\x1b", 1},          // no title has X
      {"kgsa\x1b\x1b", 3},   // the KVT items repeat G, S and A
      {"e\x1b\x1b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    probe::Start();
    probe::Type(10, c.keys);
    const uint32_t before = pc::TonesSounded();
    RunBar();
    EXPECT_EQ(pc::TonesSounded() - before, c.beeps);
  }
}

TEST_F(MenuTest, AnItemsHotLetterRunsItsCommandAtOnce) {
  probe::Type(10, "qe");  // Quit, then E: Exit Program asks at once
  probe::At(1000, [] { EXPECT_NE(Row(5).find("EXITING PROGRAM"), std::string::npos); });
  probe::Type(1100, "\r");  // CANCEL is preselected: the program goes on
  probe::Type(2000, "\x1b");
  int lastResult = 0;
  EXPECT_EQ(RunBar(&lastResult), 4);
  EXPECT_EQ(lastResult, 0) << "item 0 of the Quit pull-down was chosen";
  EXPECT_EQ(probe::Pending(), 0);
}

TEST_F(MenuTest, F1AndExtendedKeysOnTheBar) {
  const uint32_t before = pc::TonesSounded();
  probe::TypeExtended(10, 59);  // F1 reads as 0: ignored, no sound
  probe::TypeExtended(20, pc::SCAN_DOWN);
  probe::Type(30, "\x1b");
  RunBar();
  EXPECT_EQ(pc::TonesSounded() - before, 1u) << "only Down beeps";
}

TEST_F(MenuTest, MouseHoverClickAndRightButton) {
  MousePresent = 1;
  probe::At(10, [] { pc::headless::MoveMouse(1, 36, 0); });
  probe::At(60, [] {
    EXPECT_EQ(Attr(1, 35), kSelectAttr) << "hovering selects KVT";
    EXPECT_EQ(Text(2, 1, 28), "Read/Write Setup Data to KVT");
    EXPECT_NE(Char(2, 35), 0xDA) << "no pull-down without a click";
    pc::headless::MoveMouse(1, 36, 1);
  });
  probe::At(120, [] {
    EXPECT_EQ(Char(2, 35), 0xDA) << "a click opens it";
    pc::headless::MoveMouse(5, 40, 0);
  });
  probe::At(180, [] {
    EXPECT_EQ(Attr(5, 36), 0xE5) << "the highlight follows the pointer";
    pc::headless::MoveMouse(1, 20, 1);
  });
  probe::At(240, [] {
    EXPECT_EQ(Char(2, 18), 0xDA) << "a click on another title opens its pull-down";
    EXPECT_NE(Char(2, 35), 0xDA);
    pc::headless::MoveMouse(3, 20, 0);
  });
  probe::Type(260, "\x1b");
  probe::At(300, [] { pc::headless::MoveMouse(1, 20, 2); });
  RunBar();
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(ActiveMenus, 0);
}

TEST_F(MenuTest, OutOfMemoryAndTitlesTooWide) {
  FailAllocations(1, false);
  int lastResult = 0;
  const std::string before = Row(1);
  EXPECT_EQ(RunBar(&lastResult), MENUBAR_NO_MEMORY);
  EXPECT_EQ(Row(1), before) << "nothing drawn";
  FailAllocations(0, false);

  const char* wide = "                                        ";  // 40 characters
  MenuEntry entries[] = {{wide, nullptr, 0, 0, 7, 0, -1, nullptr, nullptr},
                         {wide, nullptr, 0, 0, 7, 0, -1, nullptr, nullptr}};
  EXPECT_EQ(MenuBar("", 0, 1, 7, 0, 0, 7, entries, 2, 0, 1, nullptr, &lastResult),
            MENUBAR_TOO_WIDE);
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(MenuTest, AnOpenPullDownThatRunsOutOfMemoryActsAsEscape) {
  probe::Type(10, "f");
  probe::Type(100, "\x1b");
  SetShadow(0, 7, 0, 0);
  FailAllocations(3, false);  // the bar's two blocks succeed; the pull-down's first fails
  int lastResult = 0;
  EXPECT_EQ(RunBar(&lastResult), 0);
  EXPECT_EQ(lastResult, PULLDOWN_ESCAPE);
  FailAllocations(0, false);
}

}  // namespace
