/*
 * Checks the lowest layer of the text screen: attributes, cursor, string and teletype writers,
 * cell copies, software interrupts and bounded formatting. The screen tests share the global Video
 * record, which InitVideo fills from the BIOS data area, so it has to run after the machine has
 * started and again whenever the machine is replaced. Most of the writers start at the cursor that
 * SetCursor placed; some move it on and others leave it, and the tests pin down which. The
 * formatting test at the end needs no machine.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/cpu.h"
#include "pc/host/speaker.h"
#include "pc/memory.h"
#include "support/test_machine.h"
#include "tui/screen/interrupt_call.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

class ScreenPrimitivesTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The switch is a global that changes what MakeAttribute returns, so a value left by another
    // test would alter the expected attributes.
    BrightBackgrounds = false;
    InitVideo();
  }
  static std::pair<int, int> Cursor() {
    int row = 0, col = 0;
    GetCursor(&row, &col);
    return {row, col};
  }
};

TEST_F(ScreenPrimitivesTest, MakeAttributeFollowsTheBrightBackgroundSwitch) {
  // Foreground 20 is 16 + 4: the 16 becomes the blink bit 0x80, giving 0x80 + 0x10 + 4 = 0x94.
  // Background 9 loses its top bit and becomes 1 unless bright backgrounds are on, when that same
  // bit carries the intensity.
  EXPECT_EQ(MakeAttribute(20, 1), 0x94);
  EXPECT_EQ(MakeAttribute(14, 9), 0x1E);
  BrightBackgrounds = true;
  EXPECT_EQ(MakeAttribute(14, 9), 0x9E);
  EXPECT_EQ(MakeAttribute(20, 1), 0x94);
  BrightBackgrounds = false;
}

TEST_F(ScreenPrimitivesTest, InitVideoReadsTheBiosDataArea) {
  EXPECT_EQ(Video.segment, 0xB800);
  EXPECT_EQ(Video.mode, 3);
  EXPECT_EQ(Video.noSnow, 1);
  EXPECT_EQ(Video.crtcPort, 0x3D4);
  StartHeadless({.monochromeAdapter = true});
  InitVideo();
  EXPECT_EQ(Video.segment, 0xB000);
  EXPECT_EQ(Video.mode, 7);
  SetCursor(1, 2);
  PutString("mono", 7, 0);
  // A cell takes two bytes, character first, so row 1, column 2 lies at (80 + 2) * 2 = 164.
  EXPECT_EQ(pc::PeekByte(0xB000, (80 + 2) * 2), 'm');
  EXPECT_EQ(Text(1, 2, 4), "mono");
}

TEST_F(ScreenPrimitivesTest, PutStringMovesTheCursorPastTheText) {
  const std::string eighty(80, 'x');
  SetCursor(3, 0);
  PutString(eighty.c_str(), 7, 0);
  EXPECT_EQ(Cursor(), std::make_pair(3, 80)) << "a text ending at the right edge leaves column 80";

  // Ten characters fill columns 70-79 and the other five continue on row 4, which leaves the
  // cursor at column 5.
  SetCursor(3, 70);
  PutString("0123456789ABCDE", 7, 0);
  EXPECT_EQ(Cursor(), std::make_pair(4, 5));
  EXPECT_EQ(Text(4, 0, 5), "ABCDE") << "the writers do not clip";

  // Ten characters from column 75 of the last row run past the end of the screen. The cursor is
  // then held on row 24, at column 0.
  SetCursor(24, 75);
  PutString("0123456789", 7, 0);
  EXPECT_EQ(Cursor(), std::make_pair(24, 0));

  SetCursor(5, 5);
  EXPECT_EQ(PutStringN("abcdef", 14, 1, 3), 3);
  EXPECT_EQ(Text(5, 5, 4), "abc ");
  EXPECT_EQ(Attr(5, 5), 0x1E);
  EXPECT_EQ(Cursor(), std::make_pair(5, 8));
  EXPECT_EQ(PutStringN("abcdef", 14, 1, 0), 0);
  EXPECT_EQ(Cursor(), std::make_pair(5, 8));
}

TEST_F(ScreenPrimitivesTest, CursorMovesReachTheHardwareCursor) {
  SetCursor(12, 34);
  EXPECT_EQ(pc::headless::CursorRow(), 12);
  EXPECT_EQ(pc::headless::CursorCol(), 34);
  // The BIOS keeps the cursor as one word, row in the high byte and column in the low one.
  EXPECT_EQ(pc::PeekWord16(0x40, 0x50), (12 << 8) | 34);
}

TEST_F(ScreenPrimitivesTest, TeletypeControlCharacters) {
  const uint32_t tones = pc::TonesSounded();
  SetCursor(0, 0);
  PutTty(7);
  EXPECT_EQ(pc::TonesSounded(), tones + 1);
  EXPECT_EQ(Char(0, 0), ' ');

  PutTty(8);
  EXPECT_EQ(Cursor(), std::make_pair(0, 0)) << "backspace at the top left does nothing";
  SetCursor(3, 0);
  PutTty(8);
  EXPECT_EQ(Cursor(), std::make_pair(2, 79));

  SetCursor(0, 0);
  PutString("top", 7, 0);
  SetCursor(24, 10);
  PutTty(10);
  EXPECT_EQ(Cursor(), std::make_pair(24, 10)) << "line feed on the last row scrolls";
  EXPECT_EQ(Text(0, 0, 3), "   ");

  SetCursor(5, 79);
  const uint8_t attrBefore = Attr(5, 79);
  PutTty('Q');
  EXPECT_EQ(Char(5, 79), 'Q');
  EXPECT_EQ(Attr(5, 79), attrBefore);
  EXPECT_EQ(Cursor(), std::make_pair(6, 0));
  PutTty(13);
  EXPECT_EQ(Cursor(), std::make_pair(6, 0));
}

TEST_F(ScreenPrimitivesTest, AdvanceCursorScrollsFromTheLastCell) {
  SetCursor(1, 0);
  PutString("second", 7, 0);
  SetCursor(24, 0);
  // Marks the bottom row with a letter and an attribute. After the scroll the letter must be on
  // row 23, while the attribute colours the fresh row 24.
  RepeatCharAttr(1, 'Z', 14, 1);
  SetCursor(24, 79);
  AdvanceCursor();
  EXPECT_EQ(Cursor(), std::make_pair(24, 0));
  EXPECT_EQ(Text(0, 0, 6), "second");
  EXPECT_EQ(Char(23, 0), 'Z');
  EXPECT_EQ(Char(24, 0), ' ');
  EXPECT_EQ(Attr(24, 0), 0x1E) << "the new line takes the attribute of its first cell";
}

TEST_F(ScreenPrimitivesTest, RepeatWritersKeepTheCursor) {
  SetCursor(2, 10);
  RepeatCharAttr(5, '-', 14, 1);
  // Overwrites the first two of the five dashes, since the call before did not move the cursor. It
  // changes characters alone, so column 11 still has 0x1E.
  RepeatChar(2, '+');
  EXPECT_EQ(Text(2, 10, 6), "++--- ");
  EXPECT_EQ(Attr(2, 11), 0x1E);
  EXPECT_EQ(Cursor(), std::make_pair(2, 10));
  RepeatCharAttr(0, '#', 14, 1);
  EXPECT_EQ(Char(2, 10), '+');
}

TEST_F(ScreenPrimitivesTest, FillAttrRefusesRectanglesOffTheScreen) {
  struct Case {
    int top, left, bottom, right, result;
  } cases[] = {
      {0, 80, 0, 80, -1}, {5, 0, 4, 10, -1}, {0, -1, 0, 5, -1}, {25, 0, 25, 0, -1},
      {0, 0, 24, 79, 0},  {3, 5, 4, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillAttr(c.top, c.left, c.bottom, c.right, 14, 1), c.result)
        << c.top << "," << c.left << "," << c.bottom << "," << c.right;
  }
  FillAttr(0, 0, 24, 79, 7, 0);
  FillAttr(3, 5, 4, 7, 14, 1);
  EXPECT_EQ(Attr(3, 5), 0x1E);
  EXPECT_EQ(Attr(4, 7), 0x1E);
  EXPECT_EQ(Attr(4, 8), 0x07);
  EXPECT_EQ(Attr(2, 5), 0x07);
}

TEST_F(ScreenPrimitivesTest, SaveAndRestoreCellsRoundTrip) {
  SetCursor(10, 0);
  PutString("hello", 14, 1);
  uint8_t buffer[10];
  SaveCells(5, (10 * 80) * 2, buffer);
  EXPECT_EQ(buffer[0], 'h');
  EXPECT_EQ(buffer[1], 0x1E);
  RestoreCells(5, (11 * 80 + 3) * 2, buffer);
  EXPECT_EQ(Text(11, 3, 5), "hello");
  EXPECT_EQ(Attr(11, 7), 0x1E);
}

// BX picks the outcome: 0 succeeds, 1 sets carry with AX 0, and 2 sets carry with AX 2.
// CallInterrupt returns AX on carry, but 99 when AX is 0, so that a failure never reads as
// success.
void FailingService(pc::CpuRegisters& r) {
  r.carry = r.bx != 0;
  r.ax = r.bx == 2 ? 2 : 0;
  r.SetDl(0x5A);
}

TEST_F(ScreenPrimitivesTest, CallInterruptResults) {
  pc::InstallService(0x60, FailingService);
  InterruptRegs in, out;
  in.bl = 2;
  EXPECT_EQ(CallInterrupt(0x60, &in, &out), 2);
  in.bl = 1;
  EXPECT_EQ(CallInterrupt(0x60, &in, &out), 99) << "carry with AX 0";
  in.bl = 0;
  EXPECT_EQ(CallInterrupt(0x60, &in, &out), 0);
  EXPECT_EQ(out.dl, 0x5A);
  InterruptRegs untouched;
  untouched.dl = 0x11;
  EXPECT_EQ(CallInterrupt(0, &in, &untouched), 0);
  EXPECT_EQ(untouched.dl, 0x11) << "number 0 calls nothing";

  // One record serves as input and output. DOS function 0x2C returns the hour in CH and the minute
  // in CL, so the machine's clock reads 9:05.
  InterruptRegs same;
  same.ah = 0x2C;
  EXPECT_EQ(CallInterrupt(0x21, &same, &same), 0);
  EXPECT_EQ(same.ch, 9);
  EXPECT_EQ(same.cl, 5);
}

}  // namespace

namespace {

TEST(BoundedFormatTest, CutsAtTheBufferAndTellsTheWholeLength) {
  // The terminating zero needs a byte of the buffer, so a text of exactly FORMAT_BUFFER_SIZE
  // characters already loses its last one, while length still reports the full size.
  const struct {
    int length;
    int kept;
  } cases[] = {{0, 0},
               {5, 5},
               {FORMAT_BUFFER_SIZE - 1, FORMAT_BUFFER_SIZE - 1},
               {FORMAT_BUFFER_SIZE, FORMAT_BUFFER_SIZE - 1},
               {400, FORMAT_BUFFER_SIZE - 1}};
  for (const auto& c : cases) {
    const std::string text(static_cast<size_t>(c.length), 'y');
    const BoundedText bounded = BoundedFormat("%s", text.c_str());
    EXPECT_EQ(bounded.length, c.length);
    EXPECT_EQ(std::string(bounded.text), text.substr(0, static_cast<size_t>(c.kept))) << c.length;
  }
}

}  // namespace
