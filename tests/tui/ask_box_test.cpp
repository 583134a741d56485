#include "tui/menus/ask_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooks/allocation_faults.h"
#include "hooks/headless_script.h"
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
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"
#include "tui/window_test_support.h"

namespace {

using window_test::CellsOf;
using window_test::ChangedCells;
using window_test::FillScreenPattern;
using window_test::kPageBytes;
using window_test::ScreenRecorder;
using window_test::TextMemory;

// The program's boxes: white on red text, black on light grey buttons.
constexpr int kTextFg = 15, kTextBg = 4, kButtonFg = 0, kButtonBg = 7;
constexpr uint8_t kTextAttr = 0x4F, kButtonAttr = 0x70, kFocusAttr = 0x07;

const char* const kOneLine[] = {"  DOWNLOAD CHANGES TO KVT?"};
const char* const kFourLines[] = {"  FILE EXISTS, OVERWRITE ?", " ", " change file name to prevent",
                                  "  overwriting existing file"};

class AskBoxTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    FillScreenPattern();
  }

  // The box of the Send changes question (rows 4-11, columns 24-54).
  static int Ask(ButtonSet set, const char* const* lines = kOneLine, int count = 1,
                 FrameStyle frame = FRAME_SINGLE, int top = 4) {
    return AskBox(set, top, 24, frame, kTextFg, kTextBg, kButtonFg, kButtonBg, lines, count);
  }
  static void TypeEnter() { pc::headless::TypeKey(13, pc::SCAN_ENTER); }

};

// Button columns for a box at column 24 (inner columns 25-53 with a frame, 24-52 without).
struct ButtonColumns {
  int boxFirst, boxLast, label, pointer;
};

TEST_F(AskBoxTest, GeometryButtonsAndColours) {
  struct Case {
    const char* what;
    ButtonSet set;
    FrameStyle frame;
    const char* const* lines;
    int lineCount;
    int bottom, right;
    std::vector<std::string> labels;
    std::vector<ButtonColumns> buttons;
  } cases[] = {
      {"YesNo, one line: 8 rows",
       YesNo,
       FRAME_SINGLE,
       kOneLine,
       1,
       11,
       54,
       {"YES", "NO"},
       {{27, 33, 29, 30}, {46, 51, 48, 48}}},
      {"YesNo, four lines: 11 rows",
       YesNo,
       FRAME_SINGLE,
       kFourLines,
       4,
       14,
       54,
       {"YES", "NO"},
       {{27, 33, 29, 30}, {46, 51, 48, 48}}},
      {"OkCancel",
       OkCancel,
       FRAME_DOUBLE,
       kOneLine,
       1,
       11,
       54,
       {"OK", "CANCEL"},
       {{27, 32, 29, 30}, {42, 51, 44, 47}}},
      {"YesNoCancel is placed from the left",
       YesNoCancel,
       FRAME_SINGLE,
       kOneLine,
       1,
       11,
       54,
       {"YES", "NO", "CANCEL"},
       {{26, 32, 28, 29}, {35, 40, 37, 37}, {43, 52, 45, 48}}},
      {"YesNo without a frame: 29 columns",
       YesNo,
       FRAME_NONE,
       kOneLine,
       1,
       11,
       52,
       {"YES", "NO"},
       {{26, 32, 28, 29}, {45, 50, 47, 47}}},
      {"YesNoCancel without a frame",
       YesNoCancel,
       FRAME_NONE,
       kOneLine,
       1,
       11,
       52,
       {"YES", "NO", "CANCEL"},
       {{25, 31, 27, 28}, {34, 39, 36, 36}, {42, 51, 44, 47}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillScreenPattern();
    const auto before = TextMemory(kPageBytes);
    probe::Start();
    probe::At(0, [&] {
      EXPECT_EQ(ChangedCells(before, TextMemory(kPageBytes)), CellsOf(4, 24, c.bottom, c.right));
      const int inset = c.frame == FRAME_NONE ? 0 : 1;
      if (c.frame != FRAME_NONE) {
        const uint8_t corner = c.frame == FRAME_SINGLE ? 0xDA : 0xC9;
        EXPECT_EQ(Char(4, 24), corner);
        EXPECT_EQ(Attr(c.bottom, c.right), kTextAttr);
      }
      for (int i = 0; i < c.lineCount; ++i) {
        const std::string line = c.lines[i];
        EXPECT_EQ(Text(4 + inset + i, 24 + inset, static_cast<int>(line.size())), line);
        EXPECT_EQ(Attr(4 + inset + i, 24 + inset), kTextAttr);
      }
      EXPECT_EQ(Text(5, 24 + inset + 26, 3), "   ") << "rows are cleared after the text";
      for (size_t b = 0; b < c.buttons.size(); ++b) {
        const ButtonColumns& col = c.buttons[b];
        SCOPED_TRACE(c.labels[b]);
        const int labelRow = c.bottom - 3;
        EXPECT_EQ(Text(labelRow, col.label, static_cast<int>(c.labels[b].size())), c.labels[b]);
        EXPECT_EQ(Attr(labelRow, col.label), kButtonAttr);
        EXPECT_EQ(Attr(labelRow, col.boxFirst + 1), kButtonAttr) << "the whole box is coloured";
        const bool focused = b == 0;
        EXPECT_EQ(Char(c.bottom - 4, col.boxFirst), focused ? 0xC9 : 0xDA);
        EXPECT_EQ(Char(c.bottom - 2, col.boxLast), focused ? 0xBC : 0xD9);
        EXPECT_EQ(Char(labelRow, col.boxLast), focused ? 0xBA : 0xB3);
        EXPECT_EQ(Char(c.bottom - 4, col.boxFirst + 1), focused ? 0xCD : 0xC4);
        EXPECT_EQ(Attr(c.bottom - 4, col.boxFirst), focused ? kFocusAttr : kButtonAttr);
        EXPECT_NE(Char(c.bottom - 4, col.boxFirst - 1), 0xDA) << "the box starts at its column";
      }
    });
    TypeEnter();
    EXPECT_EQ(Ask(c.set, c.lines, c.lineCount, c.frame), 0);
    EXPECT_EQ(probe::Pending(), 0);
    EXPECT_TRUE(TextMemory(kPageBytes) == before) << "the screen under the box is back";
  }
}

TEST_F(AskBoxTest, KeysLettersAndWrapping) {
  struct Case {
    const char* what;
    ButtonSet set;
    void (*type)();
    int result;
    unsigned beeps;
  } cases[] = {
      {"Enter takes the first button", YesNo, [] { TypeEnter(); }, 0, 0},
      {"n answers NO at once", YesNo, [] { pc::headless::TypeText("n"); }, 1, 0},
      {"Y answers YES at once", YesNo, [] { pc::headless::TypeText("Y"); }, 0, 0},
      {"c only moves in YesNo", YesNo, [] { pc::headless::TypeText("c\r"); }, 1, 0},
      {"o only moves in YesNo", YesNo, [] { pc::headless::TypeText("oo\r"); }, 0, 0},
      {"y only moves in OkCancel", OkCancel, [] { pc::headless::TypeText("y\r"); }, 1, 0},
      {"C answers CANCEL", OkCancel, [] { pc::headless::TypeText("C"); }, 1, 0},
      {"o answers OK", OkCancel, [] { pc::headless::TypeText("o"); }, 0, 0},
      {"c answers CANCEL in YesNoCancel", YesNoCancel, [] { pc::headless::TypeText("c"); }, 2, 0},
      {"N answers NO in YesNoCancel", YesNoCancel, [] { pc::headless::TypeText("N"); }, 1, 0},
      {"Right on the last button wraps", YesNo,
       [] {
         pc::headless::TypeExtended(pc::SCAN_RIGHT);
         pc::headless::TypeExtended(pc::SCAN_RIGHT);
         TypeEnter();
       },
       0, 0},
      {"Left on the first button wraps", YesNoCancel,
       [] {
         pc::headless::TypeExtended(pc::SCAN_LEFT);
         TypeEnter();
       },
       2, 0},
      {"Shift+Tab is previous", YesNoCancel,
       [] {
         pc::headless::TypeExtended(pc::SCAN_SHIFT_TAB);
         pc::headless::TypeExtended(pc::SCAN_SHIFT_TAB);
         TypeEnter();
       },
       1, 0},
      {"Tab three times comes round", YesNoCancel, [] { pc::headless::TypeText("\t\t\t\r"); }, 0,
       0},
      {"Escape and other keys only beep", YesNo,
       [] {
         pc::headless::TypeKey(27, pc::SCAN_ESCAPE);
         pc::headless::TypeText("x ");
         pc::headless::TypeExtended(pc::SCAN_DOWN);
         pc::headless::TypeText("\t\r");
       },
       1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t tones = pc::TonesSounded();
    c.type();
    EXPECT_EQ(Ask(c.set), c.result);
    EXPECT_EQ(pc::TonesSounded() - tones, c.beeps);
    EXPECT_EQ(KeyAvailable(), 0) << "every key was read";
  }
}

TEST_F(AskBoxTest, QueuedTabOpensOnTheSecondButton) {
  probe::Start();
  probe::At(100, [] {
    EXPECT_EQ(Char(7, 27), 0xDA) << "YES lost the focus";
    EXPECT_EQ(Attr(7, 27), kButtonAttr);
    EXPECT_EQ(Char(7, 46), 0xC9) << "NO has it";
    EXPECT_EQ(Attr(7, 46), kFocusAttr);
    EXPECT_EQ(Text(8, 48, 2), "NO");
  });
  probe::Type(200, "\r");
  QueueKeys("\t");
  EXPECT_EQ(Ask(YesNo), 1);
  EXPECT_EQ(probe::Pending(), 0);
}

TEST_F(AskBoxTest, LettersThatAnswerDoNotRedrawTheFocus) {
  // The box is gone when AskBox returns, so look at the screen the shrinking starts from.
  ScreenRecorder recorder;
  pc::headless::TypeText("n");
  EXPECT_EQ(Ask(YesNo), 1);
  bool sawNoFocused = false;
  for (const auto& frame : recorder.frames) {
    if (frame[(7 * 80 + 46) * 2] == 0xC9) sawNoFocused = true;
  }
  EXPECT_FALSE(sawNoFocused);
}

TEST_F(AskBoxTest, CursorAndScreenAfterReturn) {
  struct Case {
    const char* what;
    bool monochrome;
    int start, end;  // the shape before the call
  } cases[] = {
      {"a block cursor becomes the underline", false, 0, 7},
      {"a hidden cursor becomes the underline", false, 0x20, 0},
      {"monochrome underline", true, 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartHeadless({.monochromeAdapter = c.monochrome});
    InitVideo();
    if (c.start == 0x20) {
      SetCursorShape(1, 0, 0);
    } else {
      SetCursorShape(0, c.start, c.end);
    }
    SetCursor(20, 5);
    PutString("under the box?", 7, 0);  // outside it: stays
    SetCursor(6, 30);
    probe::Start();
    probe::At(0, [] { EXPECT_FALSE(pc::headless::CursorVisible()) << "hidden while open"; });
    pc::headless::TypeText("\t\r");
    std::vector<std::string> before;
    for (int row = 0; row <= LastRow; ++row) before.push_back(Row(row));
    EXPECT_EQ(Ask(OkCancel, kFourLines, 4), 1);
    for (int row = 0; row <= LastRow; ++row) EXPECT_EQ(Row(row), before[row]) << row;
    EXPECT_EQ(pc::headless::CursorRow(), 6);
    EXPECT_EQ(pc::headless::CursorCol(), 30);
    EXPECT_TRUE(pc::headless::CursorVisible());
    EXPECT_EQ(pc::CrtcRegister(10), c.monochrome ? 11 : 6);
    EXPECT_EQ(pc::CrtcRegister(11), c.monochrome ? 12 : 7);
  }
}

TEST_F(AskBoxTest, GrowsFromTheMiddleAndShrinksOverTheSavedScreen) {
  const auto before = TextMemory(kPageBytes);
  std::vector<uint8_t> open;
  probe::Start();
  probe::At(0, [&] { open = TextMemory(kPageBytes); });
  TypeEnter();
  ScreenRecorder recorder;
  EXPECT_EQ(Ask(YesNo), 0);
  ASSERT_FALSE(open.empty());
  const auto& frames = recorder.frames;
  // Frame 0: the cursor was hidden, nothing drawn. Frame 1: the first animation frame, a frame of
  // one cell in the middle of rows 4-11, columns 24-54 (its corner and one horizontal piece).
  ASSERT_GT(frames.size(), 2u);
  EXPECT_TRUE(frames[0] == before);
  EXPECT_EQ(ChangedCells(before, frames[1]), (std::set<window_test::Cell>{{6, 38}, {6, 39}}));
  EXPECT_EQ(frames[1][(6 * 80 + 38) * 2], 0xD9);
  // Once the box is complete, each later frame shows the box or the screen put back in full.
  size_t first = 0;
  while (first < frames.size() && frames[first] != open) ++first;
  ASSERT_LT(first, frames.size());
  size_t restored = 0;
  for (size_t i = first; i < frames.size(); ++i) {
    const bool isOpen = frames[i] == open;
    const bool isBefore = frames[i] == before;
    EXPECT_TRUE(isOpen || isBefore) << "frame " << i;
    if (isBefore) ++restored;
    if (restored) {
      EXPECT_FALSE(isOpen) << "frame " << i << ": the box came back";
    }
  }
  EXPECT_GE(restored, 14u) << "one copy back per shrinking frame";
}

TEST_F(AskBoxTest, EmptyAndOverlongLines) {
  const char* const lines[] = {"", " ",
                               "a line much longer than the box is wide, cut at its frame"};
  const auto before = TextMemory(kPageBytes);
  probe::Start();
  probe::At(0, [&] {
    EXPECT_EQ(Text(5, 25, 29), std::string(29, ' '));
    EXPECT_EQ(Text(6, 25, 29), std::string(29, ' '));
    EXPECT_EQ(Text(7, 25, 29), std::string(lines[2], 29));
    EXPECT_EQ(Char(7, 54), 0xB3) << "the right frame stays";
    EXPECT_EQ(ChangedCells(before, TextMemory(kPageBytes)), CellsOf(4, 24, 13, 54));
  });
  TypeEnter();
  EXPECT_EQ(Ask(YesNo, lines, 3), 0);
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_TRUE(TextMemory(kPageBytes) == before);
}

TEST_F(AskBoxTest, OutOfMemoryAndBoxesOffTheScreen) {
  const auto before = TextMemory(kPageBytes);
  SetCursor(3, 3);
  FailAllocations(1, false);
  TypeEnter();
  EXPECT_EQ(Ask(YesNo), ASKBOX_FAILED);
  EXPECT_TRUE(TextMemory(kPageBytes) == before) << "nothing drawn";
  EXPECT_EQ(KeyAvailable(), 1) << "no key read";
  EXPECT_TRUE(pc::headless::CursorVisible());
  EXPECT_EQ(pc::headless::CursorRow(), 3);
  // A box that would run off the screen is refused the same way.
  EXPECT_EQ(AskBox(YesNo, 20, 24, FRAME_SINGLE, 15, 4, 0, 7, kOneLine, 1), ASKBOX_FAILED);
  EXPECT_EQ(AskBox(YesNo, 4, 50, FRAME_SINGLE, 15, 4, 0, 7, kOneLine, 1), ASKBOX_FAILED);
  EXPECT_EQ(AskBox(3, 4, 24, FRAME_SINGLE, 15, 4, 0, 7, kOneLine, 1), ASKBOX_FAILED);
  EXPECT_EQ(AskBox(YesNo, 4, 24, FRAME_SINGLE, 15, 4, 0, 7, kOneLine, -1), ASKBOX_FAILED);
  EXPECT_TRUE(TextMemory(kPageBytes) == before);
  EXPECT_EQ(Ask(YesNo), 0) << "the Enter is still there";
}

TEST_F(AskBoxTest, ShadowAndItsFailures) {
  SetShadow(SHADOW_BELOW_RIGHT, 7, 0, 0);
  const auto before = TextMemory(kPageBytes);
  probe::Start();
  probe::At(0, [] {
    EXPECT_EQ(Attr(12, 26), 0x07) << "strip below";
    EXPECT_EQ(Attr(5, 56), 0x07) << "strip beside";
  });
  TypeEnter();
  EXPECT_EQ(Ask(YesNo), 0);
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_TRUE(TextMemory(kPageBytes) == before);
  // Allocations: the screen buffer, the shadow record, its two strips. Without any of the last
  // three the box still works.
  for (int nth = 2; nth <= 4; ++nth) {
    SCOPED_TRACE(nth);
    FailAllocations(nth, false);
    pc::headless::TypeText("\t\r");
    EXPECT_EQ(Ask(YesNo), 1);
    EXPECT_TRUE(TextMemory(kPageBytes) == before);
  }
}

TEST_F(AskBoxTest, MouseFollowsTheFocusAndChooses) {
  MousePresent = 1;
  ShowPointer();
  const auto& mouse = pc::MouseDriver();
  probe::Start();
  probe::At(0, [&] {
    EXPECT_EQ(mouse.x, 30 * 8) << "on YES";
    EXPECT_EQ(mouse.y, 8 * 8);
    EXPECT_EQ(PointerLevel, 0) << "shown";
  });
  probe::Type(100, "\t");
  probe::At(200, [&] { EXPECT_EQ(mouse.x, 48 * 8) << "a key takes the pointer to NO"; });
  probe::At(300, [] { pc::headless::MoveMouse(9, 28, 0); });  // the bottom edge of YES
  probe::At(400, [&] {
    EXPECT_EQ(Char(7, 27), 0xC9) << "hovering focuses YES";
    EXPECT_EQ(Char(7, 46), 0xDA);
    EXPECT_EQ(mouse.x, 28 * 8) << "the pointer is not moved by hovering";
    pc::headless::MoveMouse(9, 50, 2);
  });
  probe::At(500, [] {
    EXPECT_EQ(Char(7, 46), 0xC9) << "the right button does not choose";
    pc::headless::MoveMouse(8, 40, 1);
  });
  probe::At(600, [] {
    EXPECT_EQ(Char(7, 46), 0xC9) << "between the buttons nothing happens";
    pc::headless::MoveMouse(7, 27, 1);
  });
  EXPECT_EQ(Ask(YesNo), 0) << "the left button down on YES";
  EXPECT_EQ(probe::Pending(), 0);
  EXPECT_EQ(PointerLevel, 0);
  EXPECT_TRUE(pc::MousePointerShown());
}

TEST_F(AskBoxTest, ButtonFrameStyles) {
  SetCursor(2, 2);
  ButtonFrame(10, 10, 12, 15, 14, 1, 1);
  EXPECT_EQ(Text(10, 10, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(Text(11, 10, 1) + Text(11, 15, 1), "\xBA\xBA");
  EXPECT_EQ(Text(12, 10, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(Attr(12, 15), 0x1E);
  ButtonFrame(10, 10, 12, 15, 0, 7, 0);
  EXPECT_EQ(Text(10, 10, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(11, 10, 1) + Text(11, 15, 1), "\xB3\xB3");
  EXPECT_EQ(Text(12, 10, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(pc::headless::CursorRow(), 2);
  EXPECT_EQ(pc::headless::CursorCol(), 2);
}

}  // namespace
