/*
 * Runs the pop-up pick lists on a headless machine and checks what they draw, which item they
 * return, how often they beep and what they leave behind. A list call blocks until a key or click
 * ends it, so each test queues keys or schedules probes first and then opens the list. The
 * scheduled lambdas inspect the screen while the list is still open, and the checks after the call
 * look at the result, leftover keys and the restored text page. The fixture refills the screen
 * with a pattern before each test, so stray or unrestored cells show up as differences.
 */
#include "tui/entry/pick_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hooks/allocation_faults.h"
#include "hooks/headless_script.h"
#include "pc/clock.h"
#include "pc/host/speaker.h"
#include "pc/host/video_hardware.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "support/probe.h"
#include "support/toolkit_test.h"
#include "tui/entry/cursor_shape.h"
#include "tui/screen/allocation.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/menu_parts.h"
#include "tui/screen/mouse.h"
#include "tui/screen/shadow.h"
#include "tui/screen/video.h"
#include "tui/window_test_support.h"

namespace {

using pc::headless::TypeExtended;
using pc::headless::TypeKey;
using pc::headless::TypeText;
using window_test::CellsOf;
using window_test::ChangedCells;
using window_test::FillScreenPattern;
using window_test::kPageBytes;
using window_test::TextMemory;

// An attribute holds the background in its high four bits and the foreground in its low four: 0 on
// 7 gives 0x70 for an item. The bar swaps the two colours, which gives 0x07.
constexpr int kFg = 0, kBg = 7;
constexpr uint8_t kItemAttr = 0x70, kBarAttr = 0x07;

// The longest text has 7 characters, so a framed list at column 10 has its items on columns 11-17
// and its right edge on 18. The first letters differ, which keeps hot letters in force.
const char* const kThree[] = {"Alpha", "Be", "Charlie"};

// 30 items with different hot letters: "0 item 00" … "9 item 09", "A item 10" … "T item 29".
struct ThirtyItems {
  // The list functions take an array of C strings, so pointers holds addresses into the strings of
  // texts. It stays valid only while texts is neither changed nor moved.
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  ThirtyItems() {
    for (int i = 0; i < 30; ++i) {
      // Item 12 gets 'A' + 2 = 'C' and the text "C item 12". Each text comes out 9 characters
      // long, the width that ThirtyRow reads back.
      const char letter = static_cast<char>(i < 10 ? '0' + i : 'A' + i - 10);
      texts.push_back(std::string(1, letter) + " item " + (i < 10 ? "0" : "") + std::to_string(i));
    }
    // Done in a second loop because push_back may reallocate texts and move the strings, which
    // would leave pointers taken earlier dangling.
    for (const std::string& t : texts) pointers.push_back(t.c_str());
  }
};

class PickListTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    FillScreenPattern();
  }

  static void Enter() { TypeKey(13, pc::SCAN_ENTER); }
  static void Escape() { TypeKey(27, pc::SCAN_ESCAPE); }
  // Queues the presses without waiting for a list to read them, so a whole key sequence can be
  // laid down before the blocking call.
  static void Repeat(int times, uint8_t scan) {
    for (int i = 0; i < times; ++i) TypeExtended(scan);
  }

  // The three items, framed, at (5, 10): items on rows 6-8 from column 11.
  static int Three(const HelpLine* help = nullptr) {
    return PickList(5, 10, kThree, 3, kFg, kBg, FRAME_SINGLE, "", 0, help);
  }
  // The thirty items, 8 rows, framed at (3, 20): items on rows 4-11 from column 21.
  int Thirty(int visible = 8) {
    // With 8 rows the frame covers rows 3-12 and columns 20-30. The first page shows items 0-7,
    // and the last page starts at item 30 - 8 = 22.
    return ScrollingPickList(3, 20, thirty_.pointers.data(), 30, visible, kFg, kBg, FRAME_SINGLE,
                             "", 0, nullptr);
  }
  // The item shown on row r of the thirty, and whether the bar is there.
  std::string ThirtyRow(int r) const { return Text(4 + r, 21, 9); }
  const std::string& Item(int i) const { return thirty_.texts[i]; }

  ThirtyItems thirty_;
};

TEST_F(PickListTest, Geometry) {
  // The expected box follows from the texts: "Pick one" has 8 characters against 7 for "Charlie",
  // so the right edge moves from 18 to 19. A shorter title is centred: "Zn" in 7 columns starts (7
  // - 2) / 2 = 2 columns in, at 13 with a frame and 12 without. A title row of -1 means there is
  // no title to look for.
  struct Case {
    const char* what;
    FrameStyle frame;
    const char* title;
    int titleBelow;
    int bottom, right;  // the pop-up from (5, 10)
    int firstRow, textColumn;
    int titleRow, titleColumn;
  } cases[] = {
      {"frame, no title", FRAME_SINGLE, "", 0, 9, 18, 6, 11, -1, -1},
      {"frame, longer title on the top edge", FRAME_DOUBLE, "Pick one", 0, 9, 19, 6, 11, 5, 11},
      {"frame, title on the bottom edge", FRAME_SINGLE, "Zn", 1, 9, 18, 6, 11, 9, 13},
      {"no frame, no title", FRAME_NONE, "", 0, 7, 16, 5, 10, -1, -1},
      {"no frame, title above", FRAME_NONE, "Zn", 0, 8, 16, 6, 10, 5, 12},
      {"no frame, title below", FRAME_NONE, "Zn", 1, 8, 16, 5, 10, 8, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillScreenPattern();
    const auto before = TextMemory(kPageBytes);
    probe::Start();
    probe::At(0, [&] {
      EXPECT_EQ(ChangedCells(before, TextMemory(kPageBytes)), CellsOf(5, 10, c.bottom, c.right));
      // Width of the item area. With a frame, right is the frame's own column, so 18 - 11 = 7;
      // without one, right is the last item column, so 16 - 10 needs the extra 1.
      const int w = c.right - c.textColumn + (c.frame == FRAME_NONE ? 1 : 0);
      for (int i = 0; i < 3; ++i) {
        const std::string item = kThree[i];
        EXPECT_EQ(Text(c.firstRow + i, c.textColumn, static_cast<int>(item.size())), item);
        const uint8_t attr = i == 0 ? kBarAttr : kItemAttr;
        EXPECT_EQ(Attr(c.firstRow + i, c.textColumn), attr) << i;
        EXPECT_EQ(Attr(c.firstRow + i, c.textColumn + w - 1), attr) << "the bar spans the area";
        if (c.frame == FRAME_NONE) continue;
        EXPECT_EQ(Attr(c.firstRow + i, c.textColumn + w), kItemAttr) << "frame, not bar";
      }
      // Reads the two cells just after "Be". They must be blank, or the fill pattern under the box
      // would show through beside the short item.
      EXPECT_EQ(Text(c.firstRow + 1, c.textColumn + 2, 2), "  ") << "short items not padded";
      if (c.titleRow >= 0) {
        EXPECT_EQ(Text(c.titleRow, c.titleColumn, static_cast<int>(std::strlen(c.title))), c.title);
      }
      if (c.frame == FRAME_SINGLE && c.titleRow != 5) {
        EXPECT_EQ(Char(5, 10), 0xDA);
      }
    });
    // Queued before the call, since nothing after the call runs until a key has closed the list.
    Escape();
    EXPECT_EQ(PickList(5, 10, kThree, 3, kFg, kBg, c.frame, c.title, c.titleBelow, nullptr),
              PICKLIST_CANCEL);
    // Expectations inside a probe count for nothing if the probe never runs, so a pending count of
    // 0 is what proves the lambda was executed.
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_TRUE(TextMemory(kPageBytes) == before);
  }
}

TEST_F(PickListTest, PickListKeysAndHotLetters) {
  // " apple" collides with "Alpha" although it starts with a space and a lower-case letter, so the
  // comparison skips the blank and ignores case. One such pair disables the letters of the whole
  // list: 'b' and 'B' beep instead of choosing "Bravo".
  const char* const twins[] = {"Alpha", " apple", "Bravo"};
  struct Case {
    const char* what;
    const char* const* items;
    void (*type)();
    int result;
    unsigned beeps;
  } cases[] = {
      {"Enter", kThree, [] { Enter(); }, 0, 0},
      {"Down", kThree,
       [] {
         Repeat(1, pc::SCAN_DOWN);
         Enter();
       },
       1, 0},
      {"Space is Down", kThree, [] { TypeText("  \r"); }, 2, 0},
      {"Down from the last row wraps", kThree,
       [] {
         // Three steps over three items go 0, 1, 2 and back to 0.
         Repeat(3, pc::SCAN_DOWN);
         Enter();
       },
       0, 0},
      {"Up from the first row wraps", kThree,
       [] {
         Repeat(1, pc::SCAN_UP);
         Enter();
       },
       2, 0},
      {"a lower-case hot letter", kThree, [] { TypeText("c"); }, 2, 0},
      {"an upper-case hot letter, the bar not moved first", kThree,
       [] {
         // The letter both picks the item and closes the list, so no Enter follows and the bar's
         // place on item 2 has no influence on the result.
         Repeat(2, pc::SCAN_DOWN);
         TypeText("A");
       },
       0, 0},
      {"no item has the letter", kThree, [] { TypeText("x\r"); }, 0, 1},
      {"Escape", kThree, [] { Escape(); }, PICKLIST_CANCEL, 0},
      {"Page and Home keys are no keys here", kThree,
       [] {
         // Each of the three unused keys costs one beep and leaves the bar on item 0, hence result
         // 0 with 3 beeps. The scrolling list does use these keys.
         Repeat(1, pc::SCAN_PAGE_DOWN);
         Repeat(1, pc::SCAN_HOME);
         Repeat(1, pc::SCAN_END);
         Enter();
       },
       0, 3},
      {"F1 reads as code 0: ignored", kThree,
       [] {
         Repeat(1, pc::SCAN_F1);
         Enter();
       },
       0, 0},
      {"equal hot letters switch them off", twins, [] { TypeText("bB\r"); }, 0, 2},
      {"letters off: code 0 still ignored", twins,
       [] {
         Repeat(1, pc::SCAN_F1);
         Enter();
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tone counter keeps running across cases, so the test compares differences instead of
    // totals.
    const uint32_t tones = pc::TonesSounded();
    c.type();
    EXPECT_EQ(PickList(5, 10, c.items, 3, kFg, kBg, FRAME_SINGLE, "", 0, nullptr), c.result);
    EXPECT_EQ(pc::TonesSounded() - tones, c.beeps);
    // A key left in the queue would be read by the next case's list and spoil its result.
    EXPECT_EQ(KeyAvailable(), 0);
  }
}

TEST_F(PickListTest, ScrollingKeys) {
  using pc::SCAN_DOWN, pc::SCAN_END, pc::SCAN_HOME, pc::SCAN_PAGE_DOWN, pc::SCAN_PAGE_UP,
      pc::SCAN_UP;
  // Expected values rest on 30 items in 8 rows: the first item shown ranges from 0 to 22, and the
  // bar's screen row is 4 + result - first.
  struct Case {
    const char* what;
    std::function<void()> type;
    int result;  // with Enter after the keys, or what the keys themselves end with
    int first;   // the first item shown before the Enter (−1: the keys end the list)
    unsigned beeps;
  } cases[] = {
      {"Down inside the page", [] { Repeat(3, SCAN_DOWN); }, 3, 0, 0},
      {"Down on the last row scrolls a line", [] { Repeat(8, SCAN_DOWN); }, 8, 1, 0},
      {"Up inside the page keeps the first item",
       [] {
         // Nine steps down leave items 2-9 on show with the bar on the last row. One Up then moves
         // the bar to item 8 on row 6 without scrolling.
         Repeat(9, SCAN_DOWN);
         Repeat(1, SCAN_UP);
       },
       8, 2, 0},
      {"Up on the first row scrolls back",
       [] {
         // After 8 steps down items 1-8 are shown. Seven steps up reach item 1 on the top row, and
         // the eighth has to scroll to bring item 0 back.
         Repeat(8, SCAN_DOWN);
         Repeat(8, SCAN_UP);
       },
       0, 0, 0},
      {"Up on item 0 wraps to the last row of the first page", [] { Repeat(1, SCAN_UP); }, 7, 0, 0},
      {"Down on the last item wraps to the last page's first row",
       [] {
         // End shows items 22-29. Down from item 29 wraps within that page, to 22, and not to item
         // 0.
         Repeat(1, SCAN_END);
         Repeat(1, SCAN_DOWN);
       },
       22, 22, 0},
      {"Page Down keeps the bar's row",
       [] {
         // The page start and the bar both move by 8: first goes from 0 to 8 and the item from 2
         // to 10, so the bar stays on row 2.
         Repeat(2, SCAN_DOWN);
         Repeat(1, SCAN_PAGE_DOWN);
       },
       10, 8, 0},
      {"Page Down near the end goes to the last item", [] { Repeat(3, SCAN_PAGE_DOWN); }, 29, 22,
       0},
      {"Page Down on the last item does nothing",
       [] {
         Repeat(1, SCAN_END);
         Repeat(1, SCAN_PAGE_DOWN);
       },
       29, 22, 0},
      {"Page Up below twice the page goes to item 0",
       [] {
         // Item 15 is below 2 * 8 = 16, so Page Up goes to item 0 and not to 15 - 8 = 7.
         Repeat(15, SCAN_DOWN);
         Repeat(1, SCAN_PAGE_UP);
       },
       0, 0, 0},
      {"Page Up from higher goes back one page on the same row",
       [] {
         // Two pages down reach item 16 and one step more item 17. That is not below 16, so Page
         // Up subtracts a page: 17 - 8 = 9, with first going from 16 to 8.
         Repeat(2, SCAN_PAGE_DOWN);
         Repeat(1, SCAN_DOWN);
         Repeat(1, SCAN_PAGE_UP);
       },
       9, 8, 0},
      {"Page Up from the end",
       [] {
         Repeat(1, SCAN_END);
         Repeat(1, SCAN_PAGE_UP);
       },
       21, 14, 0},
      {"Page Up on item 0 does nothing", [] { Repeat(1, SCAN_PAGE_UP); }, 0, 0, 0},
      {"Home",
       [] {
         Repeat(20, SCAN_DOWN);
         Repeat(1, SCAN_HOME);
       },
       0, 0, 0},
      {"End", [] { Repeat(1, SCAN_END); }, 29, 22, 0},
      {"a hot letter of an item out of sight", [] { TypeText("t"); }, 29, -1, 0},
      {"code 0 with hot letters in force", [] { Repeat(1, pc::SCAN_F1); }, PICKLIST_KEY_ZERO, -1,
       0},
      {"a letter no item has", [] { TypeText("z"); }, 0, 0, 1},
      {"Escape", [] { Escape(); }, PICKLIST_CANCEL, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t tones = pc::TonesSounded();
    probe::Start();
    c.type();
    // Enter is scheduled for after the screen check instead of being queued with the other keys,
    // as it would otherwise close the list before the probe could look. Cases with first at -1
    // close the list themselves, so they get neither probe nor Enter.
    if (c.first >= 0) {
      probe::At(500, [&] {
        EXPECT_EQ(ThirtyRow(0), Item(c.first));
        EXPECT_EQ(ThirtyRow(7), Item(c.first + 7));
        // The bar's row inside the list, for example 10 - 8 = 2 after Page Down. The loop below
        // then makes sure that no other row is highlighted.
        const int bar = c.result - c.first;
        EXPECT_EQ(Attr(4 + bar, 21), kBarAttr) << "the bar on row " << bar;
        EXPECT_EQ(Attr(4 + bar, 29), kBarAttr);
        for (int r = 0; r < 8; ++r) {
          if (r != bar) {
            EXPECT_EQ(Attr(4 + r, 21), kItemAttr) << "row " << r;
          }
        }
      });
      probe::Type(600, "\r");
    }
    EXPECT_EQ(Thirty(), c.result);
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_EQ(pc::TonesSounded() - tones, c.beeps);
  }
}

TEST_F(PickListTest, ScrollingListThatShowsAllItems) {
  using pc::SCAN_DOWN, pc::SCAN_END, pc::SCAN_HOME, pc::SCAN_PAGE_DOWN, pc::SCAN_PAGE_UP,
      pc::SCAN_UP;
  // With as many rows as items there is nothing to page through, so the page keys beep, while Home
  // and End still move the bar. Up on item 0 goes to the last visible row, which here is also the
  // last item.
  struct Case {
    const char* what;
    std::function<void()> type;
    int result;
    unsigned beeps;
  } cases[] = {
      {"Up wraps to the last item",
       [] {
         Repeat(1, SCAN_UP);
         Enter();
       },
       2, 0},
      {"Down wraps to the first",
       [] {
         Repeat(3, SCAN_DOWN);
         Enter();
       },
       0, 0},
      {"Page Up and Page Down beep",
       [] {
         Repeat(1, SCAN_PAGE_DOWN);
         Repeat(1, SCAN_PAGE_UP);
         Enter();
       },
       0, 2},
      {"End and Home work",
       [] {
         Repeat(1, SCAN_END);
         Enter();
       },
       2, 0},
      {"Home",
       [] {
         Repeat(1, SCAN_END);
         Repeat(1, SCAN_HOME);
         Enter();
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t tones = pc::TonesSounded();
    c.type();
    EXPECT_EQ(ScrollingPickList(5, 10, kThree, 3, 3, kFg, kBg, FRAME_SINGLE, "", 0, nullptr),
              c.result);
    EXPECT_EQ(pc::TonesSounded() - tones, c.beeps);
  }
}

// The caller's handler sees only the keys the list has no use for, with the highlighted item,
// and a key it takes neither beeps nor changes the list.
TEST_F(PickListTest, CallerKeysGetWhatTheListDoesNotUse) {
  struct Seen {
    std::vector<std::pair<int, int>> keys;  // key, current
  };
  // The lambda captures nothing and reaches its record through the context pointer. It is null
  // here because each case below makes a copy and points it at its own Seen. Returning true marks
  // the key as taken, which this handler does for F2 alone.
  const PickListKeys keys{[](int key, int current, void* context) {
                            static_cast<Seen*>(context)->keys.push_back({key, current});
                            return key == KEYCODE_F2;
                          },
                          nullptr};
  struct Case {
    const char* what;
    std::function<void()> type;
    int result;
    unsigned beeps;
    std::vector<std::pair<int, int>> seen;
  } cases[] = {
      {"F2 taken, F3 and a letter of no item not",
       [] {
         // The bar stands on item 2 for all three foreign keys. F2 is taken silently; F3 and 'x'
         // are handed over too but beep, which makes 2. The last Down shows the list carries on,
         // ending on item 3. Key codes fall as scan codes rise, so F3 is KEYCODE_F2 - 1.
         Repeat(2, pc::SCAN_DOWN);
         Repeat(1, pc::SCAN_F1 + 1);
         Repeat(1, pc::SCAN_F1 + 2);
         TypeText("x");
         Repeat(1, pc::SCAN_DOWN);
         Enter();
       },
       3,
       2,
       {{KEYCODE_F2, 2}, {KEYCODE_F2 - 1, 2}, {'x', 2}}},
      {"the list's own keys and hot letters never reach it",
       [] {
         Repeat(9, pc::SCAN_DOWN);
         Repeat(1, pc::SCAN_PAGE_DOWN);
         Repeat(1, pc::SCAN_HOME);
         Repeat(1, pc::SCAN_F1);  // code 0: with hot letters in force it ends the list
       },
       PICKLIST_KEY_ZERO,
       0,
       {}},
      {"a hot letter", [] { TypeText("c"); }, 12, 0, {}},
      {"taken on a later page",
       [] {
         // The handler is told the item's index, 29, and not its row on the page, which would be
         // 7.
         Repeat(1, pc::SCAN_END);
         Repeat(1, pc::SCAN_F1 + 1);
         Escape();
       },
       PICKLIST_CANCEL,
       0,
       {{KEYCODE_F2, 29}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    PickListKeys withContext = keys;
    withContext.context = &seen;
    const uint32_t tones = pc::TonesSounded();
    c.type();
    EXPECT_EQ(ScrollingPickListWithKeys(3, 20, thirty_.pointers.data(), 30, 8, kFg, kBg,
                                        FRAME_SINGLE, "", 0, nullptr, withContext),
              c.result);
    EXPECT_EQ(pc::TonesSounded() - tones, c.beeps);
    EXPECT_EQ(seen.keys, c.seen);
    EXPECT_EQ(KeyAvailable(), 0);
  }
}

TEST_F(PickListTest, PickListMouse) {
  MousePresent = 1;
  ShowPointer();
  const auto& mouse = pc::MouseDriver();
  probe::Start();
  probe::At(0, [&] {
    // The driver works in pixels with 8 to a text cell in both directions, so column 11 is x = 88
    // and row 6 is y = 48. MoveMouse takes row, column and a button mask, where 1 is the left
    // button and 2 the right.
    EXPECT_EQ(mouse.x, 11 * 8) << "the outermost list takes the pointer to its first item";
    EXPECT_EQ(mouse.y, 6 * 8);
    pc::headless::MoveMouse(8, 14, 0);
  });
  probe::At(100, [&] {
    EXPECT_EQ(Attr(8, 11), kBarAttr) << "hovering moves the bar";
    EXPECT_EQ(Attr(6, 11), kItemAttr);
    EXPECT_EQ(mouse.x, 14 * 8) << "and leaves the pointer";
    pc::headless::MoveMouse(6, 18, 1);  // on the frame: outside the items
  });
  probe::At(200, [] {
    EXPECT_EQ(Attr(8, 11), kBarAttr);
    pc::headless::MoveMouse(7, 12, 1);
  });
  EXPECT_EQ(Three(), 1) << "a click chooses the row under the pointer";
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(PointerLevel, 0);
  // The right button anywhere cancels.
  pc::headless::MoveMouse(20, 70, 2);
  EXPECT_EQ(Three(), PICKLIST_CANCEL);
  EXPECT_EQ(ActiveMenus, 0);
}

TEST_F(PickListTest, ScrollingMouseHoverSelectsTheRowShown) {
  MousePresent = 1;
  ShowPointer();
  probe::Start();
  // Scrolling first makes the row and the item index differ, so a hover that forgot to add the
  // first item shown would be noticed: row 1 of the list is item 3 + 1 = 4.
  Repeat(10, pc::SCAN_DOWN);  // items 3-10 shown, the bar on item 10
  Repeat(3, pc::SCAN_UP);     // the bar on item 7, row 4
  probe::At(200, [&] {
    EXPECT_EQ(Attr(8, 21), kBarAttr);
    pc::headless::MoveMouse(5, 25, 0);
  });
  probe::At(300, [&] {
    EXPECT_EQ(Attr(5, 21), kBarAttr);
    EXPECT_EQ(ThirtyRow(1), Item(4));
    EXPECT_EQ(pc::headless::CursorRow(), 5) << "the text cursor follows the pointer";
    EXPECT_EQ(pc::headless::CursorCol(), 25);
    pc::headless::MoveMouse(5, 25, 2);  // the right button away from the edges: no scrolling
  });
  probe::At(400, [&] {
    EXPECT_EQ(ThirtyRow(0), Item(3));
    pc::headless::MoveMouse(20, 25, 1);  // below the list: nothing
  });
  probe::At(500, [] { pc::headless::MoveMouse(5, 22, 1); });
  EXPECT_EQ(Thirty(), 4);
  EXPECT_EQ(probe::Pending(), 0);
}

// The first item shown, sampled at every key poll.
struct Sample {
  uint64_t ms;
  std::string first;
};
// SampleFirstRow takes no arguments, so its samples go to a global, which the test must empty
// before it starts.
std::vector<Sample> gSamples;
void SampleFirstRow() { gSamples.push_back({pc::NowMs(), pc::headless::ScreenText(4, 21, 9)}); }

TEST_F(PickListTest, RightButtonScrollsOneLineEveryFiftyMilliseconds) {
  MousePresent = 1;
  ShowPointer();
  const auto& mouse = pc::MouseDriver();
  gSamples.clear();
  probe::Start();
  probe::AlsoRun(SampleFirstRow);
  constexpr uint64_t t0 = 100;
  probe::At(t0, [] { pc::headless::MoveMouse(11, 25, 2); });  // the last row, held
  // Two seconds are ample for the 22 lines between first item 0 and first item 22: at fifty
  // milliseconds a line they take about 1100 ms. The rest of the hold shows that scrolling stops
  // at the end.
  probe::At(t0 + 2000, [&] {
    EXPECT_EQ(ThirtyRow(7), Item(29)) << "until the last item is shown";
    EXPECT_EQ(Attr(11, 21), kBarAttr);
    EXPECT_EQ(mouse.y, 11 * 8) << "the pointer stays on the last row";
    EXPECT_EQ(mouse.x, 25 * 8) << "in its column";
    pc::headless::MoveMouse(4, 22, 2);  // the first row, held: back up
  });
  probe::At(t0 + 4000, [&] {
    EXPECT_EQ(ThirtyRow(0), Item(0));
    EXPECT_EQ(Attr(4, 21), kBarAttr);
    pc::headless::MoveMouse(4, 22, 0);
  });
  probe::Type(t0 + 4100, "\r");
  EXPECT_EQ(Thirty(), 0);
  EXPECT_EQ(probe::Pending(), 0);
  // The first item shown changes one line at a time, 22 times down and 22 times back up, about
  // every pause (the DOS clock counts hundredths).
  const uint64_t pauseMs = PICKLIST_SCROLL_PAUSE_HUNDREDTHS * 10;
  std::vector<int> firsts;
  std::vector<uint64_t> times;
  for (const Sample& s : gSamples) {
    // The number starts at index 7 of the text: "C item 12" gives "12".
    const int index = std::stoi(s.first.substr(7));
    // Polls come more often than scrolls, so runs of the same first item are folded into one entry
    // that keeps the time of its first sample.
    if (firsts.empty() || index != firsts.back()) {
      firsts.push_back(index);
      times.push_back(s.ms);
    }
  }
  std::vector<int> expected;
  for (int i = 0; i <= 22; ++i) expected.push_back(i);
  for (int i = 21; i >= 0; --i) expected.push_back(i);
  EXPECT_EQ(firsts, expected);
  // Starts at 2 because entry 1 also contains the wait before the button went down.
  for (size_t i = 2; i < times.size(); ++i) {
    // Entries 0-22 are the way down, so entry 23 is the first step back up. Its gap includes the
    // time the list rested on the last page.
    if (i == 23) continue;  // the turn
    EXPECT_GE(times[i] - times[i - 1], pauseMs - 10) << i;
    EXPECT_LE(times[i] - times[i - 1], pauseMs + 10) << i;
  }
}

TEST_F(PickListTest, HelpLines) {
  // One record per item, matched by index. Element 0 keeps its defaults and stands for an item
  // without a help line. The others give text, foreground, background, row and column, so 14 on 1
  // shows as 0x1E.
  HelpLine help[3];
  help[1] = HelpLine{"Be: the second item", 14, 1, 24, 1};
  const std::string longHelp(100, 'h');
  // Only columns 70-79 remain on the row, so 10 of the 100 characters can appear.
  help[2] = HelpLine{longHelp.c_str(), 14, 1, 23, 70};
  const std::string row23 = Row(23), row24 = Row(24);
  probe::Start();
  probe::At(0, [&] { EXPECT_EQ(Row(24), row24) << "item 0 has none"; });
  // The keys are spread over time so that a probe can look at the help rows between one move and
  // the next. Down, Down, Up ends on item 1.
  probe::TypeExtended(100, pc::SCAN_DOWN);
  probe::At(200, [&] {
    EXPECT_EQ(Text(24, 1, 19), "Be: the second item");
    EXPECT_EQ(Attr(24, 1), 0x1E);
    EXPECT_EQ(Row(24).substr(20), row24.substr(20)) << "the rest of the row keeps its cells";
  });
  probe::TypeExtended(300, pc::SCAN_DOWN);
  probe::At(400, [&] {
    EXPECT_EQ(Row(24), row24) << "put back when the item changes";
    EXPECT_EQ(Text(23, 70, 10), std::string(10, 'h')) << "cut at the screen's edge";
    EXPECT_EQ(Row(23).substr(0, 70), row23.substr(0, 70));
  });
  probe::TypeExtended(500, pc::SCAN_UP);
  probe::Type(600, "\r");
  EXPECT_EQ(Three(help), 1);
  EXPECT_EQ(Row(23), row23);
  EXPECT_EQ(Row(24), row24) << "put back on closing";
}

TEST_F(PickListTest, NestedListsKeepTheCursorHiddenAndThePointer) {
  MousePresent = 1;
  ShowPointer();
  // The cursor is given a shape and a place that can be recognised later. The place comes back
  // when the outer list closes, but the shape does not: the CRTC's start and end registers then
  // hold 6 and 7, not 0 and 7.
  SetCursorShape(0, 0, 7);
  SetCursor(15, 15);
  const auto& mouse = pc::MouseDriver();
  probe::Start();
  probe::At(100, [&] {
    EXPECT_EQ(ActiveMenus, 1);
    pc::headless::MoveMouse(20, 60, 0);  // away from both lists
    // This Enter is meant for the inner list, which opens from within the outer list's wait for a
    // key and so reads the queue first. The outer list gets its own Enter at 200.
    Enter();
    const int inner =
        ScrollingPickList(12, 40, kThree, 3, 2, kFg, kBg, FRAME_SINGLE, "", 0, nullptr);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(mouse.x, 60 * 8) << "the inner list left the pointer where it was";
    EXPECT_EQ(mouse.y, 20 * 8);
    EXPECT_EQ(ActiveMenus, 1);
    EXPECT_FALSE(pc::headless::CursorVisible()) << "still hidden for the outer list";
    EXPECT_EQ(pc::headless::CursorRow(), 8) << "the inner list puts the cursor back";
    EXPECT_EQ(Attr(6, 11), kBarAttr) << "the outer list is still there";
  });
  probe::Type(200, "\r");
  EXPECT_EQ(Three(), 0);
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(ActiveMenus, 0);
  EXPECT_TRUE(pc::headless::CursorVisible()) << "the outermost shows the underline";
  EXPECT_EQ(pc::CrtcRegister(10), 6);
  EXPECT_EQ(pc::CrtcRegister(11), 7);
  EXPECT_EQ(pc::headless::CursorRow(), 15);
  EXPECT_EQ(pc::headless::CursorCol(), 15);
  EXPECT_EQ(PointerLevel, 0);
}

TEST_F(PickListTest, OutOfMemory) {
  SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
  const auto before = TextMemory(kPageBytes);
  // Allocations: the hot letters, the screen buffer, the help row; then the shadow record and
  // its two strips, without which the list still works.
  for (int nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE(nth);
    // Makes the nth allocation fail. Failures 1-3 refuse the list before it reads a key, while 4-6
    // cost it just the shadow, so Enter is still read and item 0 returned.
    FailAllocations(nth, false);
    Enter();
    EXPECT_EQ(Three(), nth <= 3 ? PICKLIST_CANCEL : 0);
    EXPECT_EQ(KeyAvailable(), nth <= 3 ? 1 : 0) << "refused before reading a key";
    // The refused calls leave their Enter behind, and the next round must start with an empty
    // queue.
    FlushKeys();
    EXPECT_TRUE(TextMemory(kPageBytes) == before);
    EXPECT_EQ(ActiveMenus, 0);
  }
}

TEST_F(PickListTest, WhatDoesNotFitIsCutOrRefused) {
  const std::string longName(200, 'N');
  const char* const items[] = {"short", longName.c_str()};
  struct Case {
    const char* what;
    std::function<int()> open;
    int result;
    int top, left, bottom, right;  // what may change (nothing when top is −1)
  } cases[] = {
      {"a long item is cut at the right edge",
       [&] { return PickList(2, 60, items, 2, kFg, kBg, FRAME_SINGLE, "", 0, nullptr); }, 1, 2, 60,
       5, 79},
      {"without a frame too",
       [&] { return PickList(2, 60, items, 2, kFg, kBg, FRAME_NONE, "", 0, nullptr); }, 1, 2, 60, 3,
       79},
      {"a long title too",
       [&] {
         return ScrollingPickList(2, 70, kThree, 3, 2, kFg, kBg, FRAME_SINGLE, longName.c_str(), 1,
                                  nullptr);
       },
       1, 2, 70, 5, 79},
      {"scrolling rows stop at the last screen row", [&] { return Thirty(30); }, 1, 3, 20, 24, 30},
      {"a list too tall for the screen is refused",
       [&] {
         // Eight items and a frame from row 20 would end on row 29, past the last row 24. This
         // list cannot scroll, so it is refused, whereas the scrolling one above just shows fewer
         // rows.
         return PickList(20, 10, thirty_.pointers.data(), 8, kFg, kBg, FRAME_SINGLE, "", 0,
                         nullptr);
       },
       PICKLIST_CANCEL, -1, 0, 0, 0},
      {"no room right of the left column",
       [&] { return PickList(5, 79, kThree, 3, kFg, kBg, FRAME_SINGLE, "", 0, nullptr); },
       PICKLIST_CANCEL, -1, 0, 0, 0},
      {"no items", [&] { return PickList(5, 10, kThree, 0, kFg, kBg, FRAME_NONE, "", 0, nullptr); },
       PICKLIST_CANCEL, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = TextMemory(kPageBytes);
    std::set<window_test::Cell> changed;
    probe::Start();
    probe::At(0, [&] { changed = ChangedCells(before, TextMemory(kPageBytes)); });
    // Down before Enter makes a list that really opened return 1, which cannot be confused with a
    // default of 0.
    TypeExtended(pc::SCAN_DOWN);
    Enter();
    EXPECT_EQ(c.open(), c.result);
    if (c.top >= 0) {
      EXPECT_EQ(changed, CellsOf(c.top, c.left, c.bottom, c.right));
    } else {
      // Two keys are queued here, so KeyAvailable answers yes or no and does not count.
      EXPECT_EQ(KeyAvailable(), 1) << "refused before reading a key";
      FlushKeys();
    }
    EXPECT_TRUE(TextMemory(kPageBytes) == before);
  }
}

TEST_F(PickListTest, ShadowIsDrawnAndTakenAway) {
  SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
  const auto before = TextMemory(kPageBytes);
  probe::Start();
  probe::At(0, [] {
    // The box covers rows 5-9 and columns 10-18, so row 10 lies just under it and column 20 is the
    // second column to its right.
    EXPECT_EQ(Attr(10, 13), 0x07) << "strip below";
    EXPECT_EQ(Attr(7, 20), 0x07) << "strip beside";
  });
  Enter();
  EXPECT_EQ(Three(), 0);
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_TRUE(TextMemory(kPageBytes) == before);
}

}  // namespace
