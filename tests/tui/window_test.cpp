/*
 * Opens, prints in, scrolls, swaps and closes text windows on a headless screen and compares the
 * text memory cell by cell. A window saves what it covers, draws its frame and shadow and puts the
 * cells back on closing, so most tests take a copy of the memory first and expect it again at the
 * end. Recorders catch the screen at the toolkit's safe points, which makes the opening and
 * closing animations testable. Other tests make chosen allocations fail to see that a
 * half-finished operation leaves the screen alone.
 */
#include "tui/screen/window.h"

#include <gtest/gtest.h>

#include <string>

#include "hooks/allocation_faults.h"
#include "hooks/headless_script.h"
#include "pc/host/video_hardware.h"
#include "support/toolkit_test.h"
#include "tui/screen/allocation.h"
#include "tui/screen/rectangles.h"
#include "tui/screen/shadow.h"
#include "tui/screen/video.h"
#include "tui/window_test_support.h"

namespace {

using window_test::CellsOf;
using window_test::ChangedCells;
using window_test::FillScreenPattern;
using window_test::ScreenRecorder;
using window_test::TextMemory;

class WindowTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // Blank cells would hide mistakes: a window that restored the wrong cells or wrote outside its
    // rectangle could go unnoticed on an empty screen.
    FillScreenPattern();
  }
  static std::pair<int, int> Cursor() {
    int row = 0, col = 0;
    GetCursor(&row, &col);
    return {row, col};
  }

};

// Both ends are inclusive, so {4, 15, 16, 65} has 13 rows and 51 columns.
struct Rect {
  int top, left, bottom, right;
};

TEST_F(WindowTest, OpenAndCloseGiveTheScreenBackByteForByte) {
  // Many of these touch a screen edge or corner, where part of the shadow has no cells to fall on.
  // The full-screen rectangle leaves no room for a shadow at all.
  const Rect rects[] = {{4, 15, 16, 65},  {3, 25, 5, 60},  {0, 0, 24, 79},   {0, 0, 2, 4},
                        {22, 75, 24, 79}, {10, 0, 14, 20}, {3, 60, 9, 79},   {1, 1, 5, 30},
                        {0, 40, 3, 77},   {21, 2, 23, 30}, {20, 70, 23, 77}, {1, 10, 22, 11 + 4}};
  const FrameStyle styles[] = {FRAME_SINGLE, FRAME_DOUBLE, FRAME_NONE, '*'};
  for (int position = 0; position <= 8; ++position) {
    for (int character : {0, 0xB1}) {
      SetShadow(position, 7, 0, character);
      for (const Rect& r : rects) {
        for (FrameStyle style : styles) {
          SCOPED_TRACE(testing::Message() << "position " << position << " character " << character
                                          << " style " << style << " rect " << r.top << ","
                                          << r.left << "-" << r.bottom << "," << r.right);
          SetCursor(12, 3);
          const auto before = TextMemory();
          Window* w = OpenWindow(r.top, r.left, r.bottom, r.right, style, 14, 1, 15, 4);
          ASSERT_NE(w, nullptr);
          const uint8_t corner = style == FRAME_SINGLE   ? 0xDA
                                 : style == FRAME_DOUBLE ? 0xC9
                                 : style == FRAME_NONE   ? ' '
                                                         : '*';
          EXPECT_EQ(Char(r.top, r.left), corner);
          // Without a frame the corner is an ordinary inside cell, 14 on 1. With one it takes the
          // frame's colours, 15 on 4.
          EXPECT_EQ(Attr(r.top, r.left), style == FRAME_NONE ? 0x1E : 0x4F);
          if (character == 0) {
            EXPECT_EQ(Cursor(), std::make_pair(12, 3));
          }
          CloseWindow(w);
          EXPECT_TRUE(TextMemory() == before);
        }
      }
    }
  }
}

TEST_F(WindowTest, GrowingAnimationStartsFromTheMiddleCell) {
  // The first cell is one up and one left of the middle: rows 4-16 and columns 15-65 have their
  // middle at (10, 40), which gives (9, 39). The growing frames number as many as the columns from
  // there to the right edge, 65 - 39 = 26 and 60 - 41 = 19.
  struct Case {
    Rect window;
    int row, col;   // the first frame's cell
    size_t frames;  // growing frames and the final clear of the inside
  } cases[] = {
      {{4, 15, 16, 65}, 9, 39, 26 + 1},  // About
      {{3, 25, 5, 60}, 3, 41, 19 + 1},   // a prompt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Has to exist before OpenWindow, because the animation is over by the time the call returns.
    ScreenRecorder recorder;
    Window* w = OpenWindow(c.window.top, c.window.left, c.window.bottom, c.window.right,
                           FRAME_SINGLE, 14, 1, 15, 4);
    ASSERT_EQ(recorder.frames.size(), c.frames);
    // The first safe point comes before anything is drawn, the second shows the first frame:
    // a one-cell frame, its right corner on the cell and one horizontal piece beside it.
    const auto& first = recorder.frames[1];
    EXPECT_EQ(ChangedCells(recorder.frames[0], first),
              (std::set<window_test::Cell>{{c.row, c.col}, {c.row, c.col + 1}}));
    EXPECT_EQ(first[(c.row * 80 + c.col) * 2], 0xD9);
    EXPECT_EQ(first[(c.row * 80 + c.col + 1) * 2], 0xC4);
    EXPECT_EQ(first[(c.row * 80 + c.col) * 2 + 1], 0x4F);
    CloseWindow(w);
  }
}

TEST_F(WindowTest, ShrinkingFramesShowOnlyUntilTheScreenIsCopiedBack) {
  const auto before = TextMemory(window_test::kPageBytes);
  Window* w = OpenWindow(4, 15, 16, 65, FRAME_DOUBLE, 14, 1, 15, 4);
  ASSERT_NE(w, nullptr);
  const auto open = TextMemory(window_test::kPageBytes);
  // Created after the window is open, so that frame 0 shows the finished window and the frames
  // after it belong to closing alone.
  ScreenRecorder recorder;
  EXPECT_EQ(CloseWindow(w), 1);
  ASSERT_GT(recorder.frames.size(), 2u);
  EXPECT_TRUE(recorder.frames[0] == open);
  // From the second safe point on the old screen is already back, so none of the shrinking frames
  // may be visible in a recorded frame.
  for (size_t i = 1; i < recorder.frames.size(); ++i) {
    EXPECT_TRUE(recorder.frames[i] == before) << "frame " << i;
  }
}

TEST_F(WindowTest, CloseAnswersZeroWhenThereIsNothingToShrink) {
  const auto before = TextMemory();
  // A window this small has no smaller frame to draw. The 0 reports just that: the screen is still
  // restored. A null window gives the same answer.
  Window* w = OpenWindow(6, 6, 7, 8, FRAME_SINGLE, 14, 1, 15, 4);  // 2 rows, 3 columns
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(CloseWindow(w), 0);
  EXPECT_TRUE(TextMemory() == before);
  EXPECT_EQ(CloseWindow(nullptr), 0);
}

TEST_F(WindowTest, OpenWindowFillsTheRecordAndTheScreen) {
  Window* w = OpenWindow(5, 20, 10, 40, FRAME_SINGLE, 14, 1, 15, 4);
  ASSERT_NE(w, nullptr);
  // The print position starts on the first cell inside the frame, one row and one column in from
  // (5, 20). Without a frame, further down, it is the corner itself.
  EXPECT_EQ(w->curRow, 6);
  EXPECT_EQ(w->curCol, 21);
  EXPECT_EQ(Row(5).substr(20, 21), "\xDA" + std::string(19, '\xC4') + "\xBF");
  EXPECT_EQ(Row(7).substr(20, 21), "\xB3" + std::string(19, ' ') + "\xB3");
  EXPECT_EQ(Row(10).substr(20, 21), "\xC0" + std::string(19, '\xC4') + "\xD9");
  EXPECT_EQ(Attr(7, 21), 0x1E);
  EXPECT_EQ(Attr(7, 20), 0x4F);
  CloseWindow(w);

  Window* bare = OpenWindow(5, 20, 10, 40, FRAME_NONE, 14, 1, 15, 4);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->curRow, 5);
  EXPECT_EQ(bare->curCol, 20);
  EXPECT_EQ(Row(5).substr(20, 21), std::string(21, ' '));
  EXPECT_EQ(Attr(10, 40), 0x1E);
  EXPECT_NE(Attr(10, 41), 0x1E);
  CloseWindow(bare);
}

TEST_F(WindowTest, WindowGotoAcceptsOnlyCellsBeforeTheLastRowAndColumn) {
  // Positions count from 0 within the window. With 6 rows and 21 columns the highest accepted are
  // row 4 and column 19, the same for both styles, and the frame's inset is added afterwards.
  struct Case {
    int row, col, result;
  } cases[] = {{0, 0, 0},  {0, 19, 0},  {4, 19, 0},  {0, 20, -1},
               {5, 0, -1}, {-1, 0, -1}, {0, -1, -1}, {30, 30, -1}};
  for (FrameStyle style : {FRAME_SINGLE, FRAME_NONE}) {
    Window* w = OpenWindow(5, 20, 10, 40, style, 14, 1, 15, 4);  // 6 rows, 21 columns
    ASSERT_NE(w, nullptr);
    const int inset = style == FRAME_NONE ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "style " << style << " " << c.row << "," << c.col);
      // Puts the cursor and the record at 0,0, which is no valid result for this window, so a
      // refused call that moved either one would be seen.
      SetCursor(0, 0);
      w->curRow = 0;
      w->curCol = 0;
      EXPECT_EQ(WindowGoto(w, c.row, c.col), c.result);
      if (c.result == 0) {
        EXPECT_EQ(Cursor(), std::make_pair(5 + c.row + inset, 20 + c.col + inset));
        EXPECT_EQ(w->curRow, 5 + c.row + inset);
        EXPECT_EQ(w->curCol, 20 + c.col + inset);
      } else {
        EXPECT_EQ(Cursor(), std::make_pair(0, 0));
        EXPECT_EQ(w->curRow, 0);
        EXPECT_EQ(w->curCol, 0);
      }
    }
    CloseWindow(w);
  }
}

TEST_F(WindowTest, WindowPrintIsCutBeforeTheRightFrame) {
  Window* w = OpenWindow(2, 10, 6, 20, FRAME_SINGLE, 14, 1, 15, 4);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(WindowGoto(w, 0, 0), 0);
  // Columns 11-19 lie between the frame's sides, so 9 of the 16 letters are written. The position
  // then rests on the frame column 20, and a further print finds no room and writes nothing.
  WindowPrint(w, "ABCDEFGHIJKLMNOP", 11, 1);
  // The literals are split because a hex escape takes in all hex digits that follow it:
  // "\xB3ABCDEF" would be read as one oversized character.
  EXPECT_EQ(Text(3, 10, 12),
            "\xB3"
            "ABCDEFGHI"
            "\xB3" +
                std::string(1, Char(3, 21)));
  EXPECT_EQ(Attr(3, 11), 0x1B);
  EXPECT_EQ(Attr(3, 20), 0x4F);
  EXPECT_EQ(w->curCol, 20);
  EXPECT_EQ(Cursor(), std::make_pair(3, 20));
  WindowPrint(w, "XYZ", 11, 1);
  EXPECT_EQ(Char(3, 20), 0xB3);
  EXPECT_EQ(w->curCol, 20);

  // Row 2, column 6 inside the frame is screen cell (5, 17). "abc" fills columns 17-19 exactly, so
  // nothing of "de" may appear.
  ASSERT_EQ(WindowGoto(w, 2, 6), 0);
  WindowPrint(w, "abc", 11, 1);
  WindowPrint(w, "de", 11, 1);
  EXPECT_EQ(Text(5, 17, 4), "abc\xB3");
  // A refused position leaves the next print where the cursor was.
  ASSERT_EQ(WindowGoto(w, 1, 1), 0);
  EXPECT_EQ(WindowGoto(w, 9, 0), -1);
  WindowPrint(w, "q", 11, 1);
  EXPECT_EQ(Char(4, 12), 'q');
  CloseWindow(w);
}

TEST_F(WindowTest, DrawFramePiecesForEachStyle) {
  // Expected characters for the four corners and for the horizontal and vertical sides. A style
  // that is an ordinary character is used for all six, and FRAME_NONE writes character code 0 into
  // the border cells.
  struct Case {
    FrameStyle style;
    uint8_t tl, tr, bl, br, h, v;
  } cases[] = {{FRAME_SINGLE, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
               {FRAME_DOUBLE, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
               {'+', '+', '+', '+', '+', '+', '+'},
               {FRAME_NONE, 0, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    FillScreenPattern();
    SetCursor(20, 7);
    const uint8_t inside = Char(3, 4);
    DrawFrame(2, 3, 5, 10, 2, 7, c.style);
    EXPECT_EQ(Text(2, 3, 8), std::string(1, c.tl) + std::string(6, c.h) + std::string(1, c.tr));
    EXPECT_EQ(Text(5, 3, 8), std::string(1, c.bl) + std::string(6, c.h) + std::string(1, c.br));
    for (int row : {3, 4}) {
      EXPECT_EQ(Char(row, 3), c.v);
      EXPECT_EQ(Char(row, 10), c.v);
      EXPECT_EQ(Attr(row, 10), 0x72);
    }
    EXPECT_EQ(Char(3, 4), inside);
    EXPECT_EQ(Cursor(), std::make_pair(20, 7));
  }
  // One column, one row: each line ends as the right corner and one horizontal piece after it.
  FillScreenPattern();
  const uint8_t before = Char(8, 7);
  DrawFrame(8, 8, 8, 8, 2, 7, FRAME_SINGLE);
  EXPECT_EQ(Text(8, 7, 3), std::string(1, before) + "\xD9\xC4");
}

TEST_F(WindowTest, ScrollRectRefusesRectanglesOffTheScreenAndTooManyLines) {
  // Covers each edge of the screen, reversed corners and a negative count. A count may equal the
  // number of rows but not exceed it: rows 0-5 are 6 rows, so 7 lines are refused.
  struct Case {
    int lines, top, left, bottom, right;
  } refused[] = {{0, 0, 0, 24, 80}, {2, 5, 5, 5, 10}, {0, -1, 0, 5, 5}, {0, 0, -1, 5, 5},
                 {0, 0, 0, 25, 5},  {0, 6, 0, 5, 5},  {0, 0, 6, 5, 5},  {-1, 0, 0, 5, 5},
                 {7, 0, 0, 5, 5},   {0, 0, 80, 5, 80}};
  const auto before = TextMemory();
  for (const Case& c : refused) {
    for (int down : {0, 1}) {
      EXPECT_EQ(ScrollRect(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, down), -1)
          << c.lines << " " << c.top << "," << c.left << "-" << c.bottom << "," << c.right;
    }
  }
  EXPECT_TRUE(TextMemory() == before);

  EXPECT_EQ(ScrollRect(1, 14, 1, 5, 5, 5, 10, 0), 0) << "one row, one line";
  // The six cells of columns 5-10 are blank, and their neighbours in columns 4 and 11 must still
  // hold the old characters.
  EXPECT_EQ(Text(5, 4, 8), std::string(1, before[(5 * 80 + 4) * 2]) + "      " +
                               std::string(1, before[(5 * 80 + 11) * 2]));
  EXPECT_EQ(Attr(5, 5), 0x1E);
  // A count of 0 clears the whole rectangle, here the full screen.
  EXPECT_EQ(ScrollRect(0, 7, 0, 0, 0, 24, 79, 0), 0);
  EXPECT_EQ(ChangedCells(before, TextMemory()), CellsOf(0, 0, 24, 79));
  EXPECT_EQ(Row(24), std::string(80, ' '));
}

TEST_F(WindowTest, ScrollRectMovesTheRowsUpOrDown) {
  const auto before = TextMemory();
  const auto cell = [&](int row, int col) { return before[(row * 80 + col) * 2]; };
  ASSERT_EQ(ScrollRect(1, 7, 0, 2, 10, 4, 20, 0), 0);
  EXPECT_EQ(Char(2, 10), cell(3, 10));
  EXPECT_EQ(Char(3, 20), cell(4, 20));
  EXPECT_EQ(Text(4, 10, 11), std::string(11, ' '));
  EXPECT_EQ(Char(4, 21), cell(4, 21));
  // Brings back the screen that before was copied from, so that cell() gives valid expectations
  // for the second scroll as well.
  FillScreenPattern();
  // Two lines down in a three-row rectangle: row 2 lands on row 4, and rows 2 and 3 are left
  // blank.
  ASSERT_EQ(ScrollRect(2, 7, 0, 2, 10, 4, 20, 1), 0);
  EXPECT_EQ(Char(4, 10), cell(2, 10));
  EXPECT_EQ(Text(2, 10, 11), std::string(11, ' '));
  EXPECT_EQ(Text(3, 10, 11), std::string(11, ' '));
}

TEST_F(WindowTest, BackgroundIntensityReachesTheAdapterAndSurvivesScrolling) {
  SetBackgroundIntensity(1);
  EXPECT_TRUE(BrightBackgrounds);
  EXPECT_FALSE(pc::BlinkEnabled());
  // Count 0 on a single cell is a cheap way to get one attribute written: background 9 gives 0x9E
  // with bright backgrounds and 0x1E without.
  ASSERT_EQ(ScrollRect(0, 14, 9, 1, 1, 1, 1, 0), 0);
  EXPECT_EQ(Attr(1, 1), 0x9E);
  pc::SetBlinkEnabled(true);  // as if a BIOS scroll had reset the mode register
  ASSERT_EQ(ScrollRect(0, 14, 9, 1, 1, 1, 1, 0), 0);
  EXPECT_FALSE(pc::BlinkEnabled()) << "the scroll writes the mode register again";

  SetBackgroundIntensity(0);
  EXPECT_FALSE(BrightBackgrounds);
  EXPECT_TRUE(pc::BlinkEnabled());
  ASSERT_EQ(ScrollRect(0, 14, 9, 1, 1, 1, 1, 0), 0);
  EXPECT_EQ(Attr(1, 1), 0x1E);
  // Sets the adapter against the toolkit's own switch on purpose. A scroll rewrites the mode
  // register for bright backgrounds, so in this state the setting must survive.
  pc::SetBlinkEnabled(false);
  ASSERT_EQ(ScrollRect(0, 14, 9, 1, 1, 1, 1, 0), 0);
  EXPECT_FALSE(pc::BlinkEnabled()) << "with blinking on the scroll leaves the register alone";
}

TEST_F(WindowTest, SwapRectTwiceRestoresScreenAndBuffer) {
  for (const Rect& r : {Rect{3, 5, 8, 30}, Rect{10, 0, 12, 79}}) {
    FillScreenPattern();
    const int size = CellBufferSize(r.top, r.left, r.bottom, r.right);
    std::vector<CellBuffer> buffer(static_cast<size_t>(size));
    // Cells are stored as character and attribute pairs, hence the step of 2. Lower-case letters
    // on attribute 0x2F differ from the pattern, so swapped cells can be told apart.
    for (int i = 0; i < size; i += 2) {
      buffer[i] = static_cast<uint8_t>('a' + i % 26);
      buffer[i + 1] = 0x2F;
    }
    const auto bufferBefore = buffer;
    const auto screenBefore = TextMemory();
    ASSERT_EQ(SwapRect(r.top, r.left, r.bottom, r.right, buffer.data()), 0);
    const int width = r.right - r.left + 1;
    EXPECT_EQ(Char(r.bottom, r.right), bufferBefore[size - 2]);
    EXPECT_EQ(Attr(r.top, r.left), 0x2F);
    // The buffer holds the rectangle row by row without gaps: for columns 5-30 the width is 26, so
    // the second cell of the second row is at (26 + 1) * 2 = 54.
    EXPECT_EQ(buffer[(width + 1) * 2], screenBefore[((r.top + 1) * 80 + r.left + 1) * 2]);
    EXPECT_EQ(ChangedCells(screenBefore, TextMemory()), CellsOf(r.top, r.left, r.bottom, r.right));
    ASSERT_EQ(SwapRect(r.top, r.left, r.bottom, r.right, buffer.data()), 0);
    EXPECT_TRUE(TextMemory() == screenBefore);
    EXPECT_TRUE(buffer == bufferBefore);
  }
}

TEST_F(WindowTest, SaveAndRestoreRefuseCgaGraphicsModes) {
  std::vector<CellBuffer> buffer(CellBufferSize(0, 0, 1, 1), 0xAA);
  const auto before = TextMemory();
  for (int mode : {4, 5, 6}) {
    // The mode is read from the BIOS data area by InitVideo alone, so both steps are needed for
    // the toolkit to believe it is in a graphics mode. Mode 3 has to be put back the same way.
    pc::PokeByte8(pc::BIOS_DATA_SEGMENT, pc::BDA_VIDEO_MODE, static_cast<uint8_t>(mode));
    InitVideo();
    EXPECT_EQ(SaveRect(0, 0, 1, 1, buffer.data()), -1);
    EXPECT_EQ(RestoreRect(0, 0, 1, 1, buffer.data()), -1);
  }
  EXPECT_EQ(buffer, std::vector<CellBuffer>(8, 0xAA));
  EXPECT_TRUE(TextMemory() == before);
  pc::PokeByte8(pc::BIOS_DATA_SEGMENT, pc::BDA_VIDEO_MODE, 3);
  InitVideo();
  EXPECT_EQ(SaveRect(0, 0, 1, 1, buffer.data()), 0);
  // The buffer packs two columns per row, so index 4 starts the second row, while on the screen
  // that row starts at byte 80 * 2 = 160.
  EXPECT_EQ(buffer[2], before[2]);
  EXPECT_EQ(buffer[4], before[160]);
}

TEST_F(WindowTest, PointerPositionAndButtons) {
  int x = -1, y = -1, leftDown = -1, rightDown = -1;
  pc::headless::MoveMouse(12, 40, 1);
  ReadPointer(&x, &y, &leftDown, &rightDown);
  // MoveMouse takes row then column in cells, and ReadPointer answers x then y in pixels: column
  // 40 is 320 and row 12 is 96. MovePointer takes pixels and does not round them to a cell.
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(320, 96));
  EXPECT_EQ(std::make_pair(leftDown, rightDown), std::make_pair(1, 0));
  pc::headless::MoveMouse(24, 79, 2);
  ReadPointer(&x, &y, &leftDown, &rightDown);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(632, 192));
  EXPECT_EQ(std::make_pair(leftDown, rightDown), std::make_pair(0, 1));
  MovePointer(300, 150);
  ReadPointer(&x, &y, &leftDown, &rightDown);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(300, 150));
}

TEST_F(WindowTest, OutOfMemoryOpensNothingAndLeaksNothing) {
  SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
  const auto before = TextMemory();
  // Allocations in order: the record, the screen buffer, the shadow record, its two strips.
  for (int nth = 1; nth <= 5; ++nth) {
    SCOPED_TRACE(nth);
    FailAllocations(nth, false);
    Window* w = OpenWindow(4, 15, 16, 65, FRAME_SINGLE, 14, 1, 15, 4);
    // Switches the failure off again before anything else allocates, so that it hits OpenWindow
    // alone.
    FailAllocations(0, false);
    // Without its record or screen buffer a window could not put the screen back, so it is not
    // opened. Failures 3-5 concern the shadow, and the window opens without one.
    if (nth <= 2) {
      EXPECT_EQ(w, nullptr);
      EXPECT_TRUE(TextMemory() == before);
      continue;
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Char(4, 15), 0xDA);
    EXPECT_EQ(ChangedCells(before, TextMemory()), CellsOf(4, 15, 16, 65)) << "no shadow drawn";
    if (nth == 3) {
      EXPECT_EQ(w->shadow, nullptr);
    }
    CloseWindow(w);
    EXPECT_TRUE(TextMemory() == before);
  }
  FailAllocations(0, true);
  EXPECT_EQ(OpenWindow(4, 15, 16, 65, FRAME_SINGLE, 14, 1, 15, 4), nullptr);
  FailAllocations(0, false);
  EXPECT_TRUE(TextMemory() == before);
}

TEST_F(WindowTest, SwapRectOutOfMemoryChangesNothing) {
  std::vector<CellBuffer> buffer(CellBufferSize(3, 5, 8, 30), 0x41);
  const auto before = TextMemory();
  // SwapRect needs temporary memory of its own. It must get it before moving the first cell, or a
  // failure would leave the screen and the buffer half exchanged.
  FailAllocations(1, false);
  EXPECT_EQ(SwapRect(3, 5, 8, 30, buffer.data()), -1);
  EXPECT_TRUE(TextMemory() == before);
  EXPECT_EQ(buffer, std::vector<CellBuffer>(buffer.size(), 0x41));
}

}  // namespace
