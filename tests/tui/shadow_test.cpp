/*
 * Checks the shadows that windows cast by comparing text memory before and after. CreateShadow
 * works out its strips from the rectangle and the current SetShadow setting, saves the cells they
 * cover and draws; RemoveShadow puts those cells back, while DiscardShadow leaves them as drawn. A
 * window keeps its shadow record in its shadow field and gives the cells back on CloseWindow. The
 * setting and the DecorationHooks table are global, so SetUp chooses a known shadow and the test
 * that swaps the hooks puts them back.
 */
#include "tui/screen/shadow.h"

#include <gtest/gtest.h>

#include "hooks/allocation_faults.h"
#include "support/toolkit_test.h"
#include "tui/screen/allocation.h"
#include "tui/screen/video.h"
#include "tui/screen/window.h"
#include "tui/window_test_support.h"

namespace {

using window_test::Cell;
using window_test::CellsOf;
using window_test::ChangedCells;
using window_test::FillScreenPattern;
using window_test::TextMemory;

class ShadowTest : public ToolkitTest {
 protected:
  // The pattern's attributes are 0x10 plus a multiple of 7, so none equals the shadow attributes
  // 0x07, 0x08 or 0x12 used below. A shaded cell therefore differs from its snapshot even when its
  // character stays.
  void SetUp() override {
    ToolkitTest::SetUp();
    SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
    FillScreenPattern();
  }
  // The record comes from the toolkit's allocator and is not filled in here; its last use in a
  // test is RemoveShadow or DiscardShadow.
  static WindowShadow* NewRecord() {
    return static_cast<WindowShadow*>(ToolkitAlloc(sizeof(WindowShadow)));
  }

};

std::set<Cell> Union(std::set<Cell> a, const std::set<Cell>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

TEST_F(ShadowTest, AboutWindowCastsItsShadowBelowAndRight) {
  const auto before = TextMemory();
  Window* w = OpenWindow(4, 15, 16, 65, FRAME_DOUBLE, 14, 1, 15, 4);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->shadow, nullptr);
  EXPECT_EQ(w->shadow->state, SHADOW_SHOWN);
  // The strip below is one row high and shifted two columns right, so columns 15–65 become 17–67.
  // The side strip is two columns wide and starts one row below the window's top.
  const auto strip = CellsOf(17, 17, 17, 67);
  const auto side = CellsOf(5, 66, 16, 67);
  const auto open = TextMemory();
  EXPECT_EQ(ChangedCells(before, open), Union(Union(CellsOf(4, 15, 16, 65), strip), side));
  for (const auto& [row, col] : Union(strip, side)) {
    const int i = (row * 80 + col) * 2;
    EXPECT_EQ(open[i], before[i]) << row << "," << col << ": the character stays visible";
    EXPECT_EQ(open[i + 1], 0x07) << row << "," << col;
  }
  CloseWindow(w);
  EXPECT_TRUE(TextMemory() == before);
}

// Diagonal positions shade two strips, shifted by two columns and one row; straight ones shade a
// single strip set in from both ends. Below, columns 10–29 shrink to 12–27; on the left, rows 5–10
// shrink to 6–9.
TEST_F(ShadowTest, EachPositionShadesItsStrips) {
  // A rectangle with top 5, left 10, height 6 (rows 5–10), width 20 (columns 10–29).
  struct Case {
    int position;
    std::set<Cell> shaded;
  } cases[] = {
      {SHADOW_BELOW_RIGHT, Union(CellsOf(11, 12, 11, 31), CellsOf(6, 30, 10, 31))},
      {SHADOW_BELOW, CellsOf(11, 12, 11, 27)},
      {SHADOW_BELOW_LEFT, Union(CellsOf(11, 8, 11, 27), CellsOf(6, 8, 10, 9))},
      {SHADOW_LEFT, CellsOf(6, 8, 9, 9)},
      {SHADOW_ABOVE_LEFT, Union(CellsOf(4, 8, 4, 27), CellsOf(5, 8, 9, 9))},
      {SHADOW_ABOVE, CellsOf(4, 12, 4, 27)},
      {SHADOW_ABOVE_RIGHT, Union(CellsOf(4, 12, 4, 31), CellsOf(5, 30, 9, 31))},
      {SHADOW_RIGHT, CellsOf(6, 30, 9, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    FillScreenPattern();
    const auto before = TextMemory();
    SetShadow(c.position, 2, 1, 0);
    WindowShadow* s = NewRecord();
    ASSERT_EQ(CreateShadow(5, 10, 6, 20, s), SHADOW_CREATED);
    EXPECT_EQ(s->state, SHADOW_SHOWN);
    EXPECT_EQ(s->position, c.position);
    const auto shown = TextMemory();
    EXPECT_EQ(ChangedCells(before, shown), c.shaded);
    for (const auto& [row, col] : c.shaded) EXPECT_EQ(Attr(row, col), 0x12);
    RemoveShadow(s);
    EXPECT_TRUE(TextMemory() == before);
  }
}

// A shadow is drawn whole or not at all: with the right edge at 59 + 20 - 1 = 78, the side strip
// needs columns 79 and 80, so nothing appears. The screen-wide case omits positions 2 and 6
// because their strip stays within columns 2–77 and fits.
TEST_F(ShadowTest, NoShadowWhenAStripWouldLeaveTheScreen) {
  struct Case {
    int top, left, height, width;
    std::vector<int> positions;
  } cases[] = {
      {20, 10, 5, 20, {1, 2, 3}},         // bottom row 24
      {0, 10, 5, 20, {5, 6, 7}},          // top row 0
      {5, 0, 5, 20, {3, 4, 5}},           // left column 0
      {5, 1, 5, 20, {3, 4, 5}},           // left column 1
      {5, 59, 5, 20, {1, 7, 8}},          // right column 78: the side strip would reach column 80
      {1, 0, 3, 80, {1, 3, 4, 5, 7, 8}},  // as wide as the screen, like the menu bar
  };
  for (const Case& c : cases) {
    for (int position : c.positions) {
      SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " position " << position);
      SetShadow(position, 7, 0, 0);
      const auto before = TextMemory();
      WindowShadow* s = NewRecord();
      EXPECT_EQ(CreateShadow(c.top, c.left, c.height, c.width, s), SHADOW_OFF_SCREEN);
      EXPECT_EQ(s->state, SHADOW_OFFSCREEN);
      EXPECT_TRUE(TextMemory() == before);
      RemoveShadow(s);
      EXPECT_TRUE(TextMemory() == before);
    }
  }
  // The next rectangle inwards gets its shadow.
  SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
  // The bottom row is 23 and the right column 77, so the strips end exactly at row 24 and column
  // 79.
  WindowShadow* s = NewRecord();
  EXPECT_EQ(CreateShadow(19, 58, 5, 20, s), SHADOW_CREATED);
  DiscardShadow(s);
}

// The limits follow from the insets. A strip below or above is four columns shorter than the
// rectangle, so width 4 leaves nothing and 5 leaves one cell; a strip at the side is two rows
// shorter, so height 2 fails and 3 passes. Diagonal positions need two rows and two columns.
TEST_F(ShadowTest, RectanglesBelowThePositionsSmallestSizeAreRefused) {
  struct Case {
    int position, height, width, result;
  } cases[] = {
      {SHADOW_BELOW, 3, 4, SHADOW_TOO_SMALL},       {SHADOW_ABOVE, 3, 4, SHADOW_TOO_SMALL},
      {SHADOW_LEFT, 2, 9, SHADOW_TOO_SMALL},        {SHADOW_RIGHT, 2, 9, SHADOW_TOO_SMALL},
      {SHADOW_BELOW_RIGHT, 1, 9, SHADOW_TOO_SMALL}, {SHADOW_ABOVE_LEFT, 5, 1, SHADOW_TOO_SMALL},
      {SHADOW_BELOW, 1, 5, SHADOW_CREATED},         {SHADOW_RIGHT, 3, 1, SHADOW_CREATED},
      {SHADOW_BELOW_LEFT, 2, 2, SHADOW_CREATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << ": " << c.height << "x" << c.width);
    FillScreenPattern();
    const auto before = TextMemory();
    SetShadow(c.position, 7, 0, 0);
    WindowShadow* s = NewRecord();
    EXPECT_EQ(CreateShadow(10, 30, c.height, c.width, s), c.result);
    if (c.result == SHADOW_TOO_SMALL) {
      EXPECT_EQ(s->state, SHADOW_EMPTY);
      EXPECT_TRUE(TextMemory() == before);
    }
    RemoveShadow(s);
    EXPECT_TRUE(TextMemory() == before);
  }
  // Position 2 on five columns shades exactly one cell, two columns in from the left.
  SetShadow(SHADOW_BELOW, 7, 0, 0);
  const auto before = TextMemory();
  WindowShadow* s = NewRecord();
  ASSERT_EQ(CreateShadow(10, 30, 3, 5, s), SHADOW_CREATED);
  EXPECT_EQ(ChangedCells(before, TextMemory()), (std::set<Cell>{{13, 32}}));
  RemoveShadow(s);
}

TEST_F(ShadowTest, SwitchingShadowsOffLeavesAnOpenWindowsShadowUntilItCloses) {
  const auto before = TextMemory();
  Window* w = OpenWindow(4, 15, 16, 65, FRAME_SINGLE, 14, 1, 15, 4);
  ASSERT_NE(w, nullptr);
  // The setting governs shadows created from now on; the one already drawn has its own record,
  // from which closing restores the cells.
  SetShadow(SHADOW_NONE, 7, 0, 0);
  EXPECT_EQ(Attr(17, 20), 0x07);
  EXPECT_EQ(Attr(10, 67), 0x07);

  const auto withFirst = TextMemory();
  Window* inner = OpenWindow(6, 20, 9, 40, FRAME_SINGLE, 15, 2, 15, 4);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->shadow, nullptr);
  EXPECT_EQ(ChangedCells(withFirst, TextMemory()), CellsOf(6, 20, 9, 40));
  WindowShadow* s = NewRecord();
  EXPECT_EQ(CreateShadow(6, 20, 4, 21, s), SHADOW_SWITCHED_OFF);
  EXPECT_EQ(s->position, SHADOW_NONE);
  RemoveShadow(s);
  CloseWindow(inner);
  EXPECT_EQ(Attr(17, 20), 0x07);
  CloseWindow(w);
  EXPECT_TRUE(TextMemory() == before);
}

TEST_F(ShadowTest, ShadowWithACharacterFillsTheStripsAndLeavesTheCursorOnTheLastCell) {
  SetShadow(SHADOW_BELOW_RIGHT, 8, 0, 0xB0);
  const auto before = TextMemory();
  // The cursor starts away from the strips, so ending on (10, 31) shows that the side strip is
  // drawn last.
  SetCursor(1, 1);
  Window* w = OpenWindow(5, 10, 10, 29, FRAME_SINGLE, 14, 1, 15, 4);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Text(11, 12, 20), std::string(20, '\xB0'));
  EXPECT_EQ(Text(6, 30, 2), "\xB0\xB0");
  EXPECT_EQ(Text(10, 30, 2), "\xB0\xB0");
  EXPECT_EQ(Attr(11, 31), 0x08);
  int row = 0, col = 0;
  GetCursor(&row, &col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(10, 31));
  CloseWindow(w);
  EXPECT_TRUE(TextMemory() == before);
}

TEST_F(ShadowTest, HideTogglesAndDiscardLeavesTheShadowDrawn) {
  const auto before = TextMemory();
  WindowShadow* s = NewRecord();
  ASSERT_EQ(CreateShadow(5, 10, 6, 20, s), SHADOW_CREATED);
  const auto shown = TextMemory();
  // hide is a toggle: it puts the saved cells back and moves the state to SHADOW_READY, and a
  // second call draws the shadow again.
  DecorationHooks.hide(s);
  EXPECT_EQ(s->state, SHADOW_READY);
  EXPECT_TRUE(TextMemory() == before);
  DecorationHooks.hide(s);
  EXPECT_EQ(s->state, SHADOW_SHOWN);
  EXPECT_TRUE(TextMemory() == shown);
  // The shadow stays on the screen from here on, so later comparisons use shown, not before.
  DiscardShadow(s);
  EXPECT_TRUE(TextMemory() == shown);

  WindowShadow* off = NewRecord();
  ASSERT_EQ(CreateShadow(22, 10, 3, 20, off), SHADOW_OFF_SCREEN);
  DecorationHooks.hide(off);
  EXPECT_EQ(off->state, SHADOW_OFFSCREEN_TOGGLED);
  DecorationHooks.hide(off);
  EXPECT_EQ(off->state, SHADOW_OFFSCREEN);
  EXPECT_TRUE(TextMemory() == shown);
  RemoveShadow(off);

  RemoveShadow(nullptr);
  DiscardShadow(nullptr);
  EXPECT_EQ(CreateShadow(5, 10, 6, 20, nullptr), SHADOW_NO_MEMORY);
}

TEST_F(ShadowTest, OutOfMemoryForAStripGivesNoShadowAndLeaksNothing) {
  const auto before = TextMemory();
  for (int nth : {1, 2}) {  // the one-row strip, then the side strip
    SCOPED_TRACE(nth);
    // The record is allocated before the fault is armed, so the count starts with the strips.
    WindowShadow* s = NewRecord();
    FailAllocations(nth, false);
    EXPECT_EQ(CreateShadow(5, 10, 6, 20, s), SHADOW_NO_MEMORY);
    FailAllocations(0, false);
    EXPECT_EQ(s->state, SHADOW_EMPTY);
    EXPECT_EQ(s->position, SHADOW_NONE);
    EXPECT_TRUE(TextMemory() == before);
    RemoveShadow(s);
  }
  FailAllocations(0, true);
  EXPECT_EQ(OpenShadow(5, 10, 6, 20), nullptr);
  FailAllocations(0, false);
  EXPECT_TRUE(TextMemory() == before);
}

TEST_F(ShadowTest, DefaultOperationsDrawNothing) {
  const DecorationHookTable saved = DecorationHooks;
  // With the table's functions replaced by ones that do nothing, OpenShadow still yields a record,
  // but its state stays SHADOW_EMPTY.
  DecorationHooks = {NoDecorationHide, NoDecorationRelease, NoDecorationPlace, NoDecorationCreate};
  const auto before = TextMemory();
  WindowShadow* s = OpenShadow(5, 10, 6, 20);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CreateShadow(5, 10, 6, 20, s), 0);
  EXPECT_EQ(s->state, SHADOW_EMPTY);
  RemoveShadow(s);
  EXPECT_TRUE(TextMemory() == before);
  DecorationHooks = saved;
  EXPECT_EQ(ShadowHookState, 2);
}

}  // namespace
