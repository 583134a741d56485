/*
 * Checks the keyboard, speaker, mouse pointer, text output and cursor routines against a headless
 * PC. The tests put keys into the simulated keyboard or place the cursor, call a routine, and
 * compare its return value with what the machine shows: the screen, the BIOS data area, the tone
 * counter or a port. The fixture resets the idle task and the mouse globals before each test,
 * because these outlive a single test. Tests that need other hardware restart the machine halfway.
 */
#include <gtest/gtest.h>

#include "pc/host/speaker.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/ports.h"
#include "support/test_machine.h"
#include "tui/entry/cursor_shape.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/mouse.h"
#include "tui/screen/speaker.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

using pc::headless::TypeExtended;
using pc::headless::TypeKey;
using pc::headless::TypeText;

class KeyboardTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    InitVideo();
    SetIdleTask(nullptr);
    MousePresent = 0;
    // Level 0 means shown and negative levels mean hidden, as MousePointerGuards checks.
    PointerLevel = -1;
  }
};

// ReadKey returns a plain character as its code and an extended key as its negated scan code, so
// F2 with scan code 60 gives -60. A result of 0 stands for a swallowed or refused key, and only
// the refusal beeps. The filters do not stop extended keys: Up passes in digit mode.
TEST_F(KeyboardTest, ReadKeyCodesAndFilterModes) {
  struct Case {
    const char* what;
    void (*type)();
    int mode;
    int key;
    bool beeps;
  } cases[] = {
      {"F1 is swallowed", [] { TypeExtended(59); }, KEYS_ALL, 0, false},
      {"F2", [] { TypeExtended(60); }, KEYS_ALL, -60, false},
      {"F10", [] { TypeExtended(68); }, KEYS_ALL, -68, false},
      {"Up", [] { TypeExtended(72); }, KEYS_DIGITS, -72, false},
      {"Ctrl+C", [] { TypeKey(3, 0x2E); }, KEYS_ALL, -3, false},
      {"Ctrl+Break", [] { TypeKey(0, 0); }, KEYS_ALL, -3, false},
      {"letter mode refuses a digit", [] { TypeText("5"); }, KEYS_LETTERS, 0, true},
      {"letter mode takes Tab", [] { TypeText("\t"); }, KEYS_LETTERS, 9, false},
      {"letter mode takes a letter", [] { TypeText("Q"); }, KEYS_LETTERS, 'Q', false},
      {"digit mode takes a blank", [] { TypeText(" "); }, KEYS_DIGITS, 32, false},
      {"digit mode refuses x", [] { TypeText("x"); }, KEYS_DIGITS, 0, true},
      {"Backspace passes the letter filter", [] { TypeKey(8, 0x0E); }, KEYS_LETTERS, 8, false},
      {"Backspace passes the digit filter", [] { TypeKey(8, 0x0E); }, KEYS_DIGITS, 8, false},
      {"Enter passes the digit filter", [] { TypeKey(13, 0x1C); }, KEYS_DIGITS, 13, false},
      {"mode 0 takes anything", [] { TypeText("%"); }, KEYS_ALL, '%', false},
      {"an unknown mode takes anything", [] { TypeText("%"); }, 7, '%', false},
  };
  for (const Case& c : cases) {
    // The counter runs on across the cases, so each one is measured from its own start.
    const uint32_t tones = pc::TonesSounded();
    c.type();
    EXPECT_EQ(ReadKey(c.mode), c.key) << c.what;
    EXPECT_EQ(pc::TonesSounded() - tones, c.beeps ? 1u : 0u) << c.what;
  }
}

int gIdleRuns = 0;
void CountIdle() { ++gIdleRuns; }

TEST_F(KeyboardTest, ReadKeyRunsTheIdleTaskWhileItWaits) {
  gIdleRuns = 0;
  SetIdleTask(CountIdle);
  // The key arrives 50 ms from now, which forces ReadKey to wait. More than 10 idle runs show that
  // the task is repeated during the wait.
  pc::headless::TypeKeyAt(pc::NowMs() + 50, 'a', 0x1E);
  EXPECT_EQ(ReadKey(KEYS_ALL), 'a');
  EXPECT_GT(gIdleRuns, 10);
}

// PollKey returns -1 and leaves key alone when nothing waits, 1 for an extended key and 0 for a
// character. Unlike ReadKey it gives the scan code unnegated: Up is 72, not -72.
TEST_F(KeyboardTest, PollKey) {
  gIdleRuns = 0;
  SetIdleTask(CountIdle);
  int key = 1234;
  EXPECT_EQ(PollKey(&key), -1);
  EXPECT_EQ(key, 1234);
  EXPECT_EQ(gIdleRuns, 1) << "the idle task runs on every poll";
  TypeExtended(72);
  EXPECT_EQ(PollKey(&key), 1);
  EXPECT_EQ(key, 72);
  TypeText("z");
  EXPECT_EQ(PollKey(&key), 0);
  EXPECT_EQ(key, 'z');
  TypeExtended(59);
  EXPECT_EQ(PollKey(&key), 0);
  EXPECT_EQ(key, 0);
}

TEST_F(KeyboardTest, QueueKeysReplacesWhateverWasWaiting) {
  TypeText("xyz");
  QueueKeys("f");
  EXPECT_EQ(ReadKey(KEYS_ALL), 'f');
  EXPECT_EQ(KeyAvailable(), 0);

  TypeText("abc");
  QueueKeys("");
  EXPECT_EQ(KeyAvailable(), 0);

  QueueKeys("\t");
  EXPECT_EQ(ReadKey(KEYS_ALL), 9);

  // The ring holds 15 keys: a longer text is cut, nothing is written past the ring.
  const uint8_t after = pc::PeekByte(0x40, 0x3E);
  QueueKeys("0123456789ABCDEFGHIJ");
  // The ring's 16 two-byte slots end at 0040:003D, so this is the first byte behind them. One slot
  // stays free to tell a full ring from an empty one, which leaves 15 keys.
  EXPECT_EQ(pc::PeekByte(0x40, 0x3E), after);
  std::string read;
  while (KeyAvailable()) read.push_back(static_cast<char>(ReadKey(KEYS_ALL)));
  EXPECT_EQ(read, "0123456789ABCDE");
}

TEST_F(KeyboardTest, KeysTypedAfterQueueKeysComeBehind) {
  QueueKeys("12");
  TypeText("3");
  EXPECT_EQ(ReadKey(KEYS_ALL), '1');
  EXPECT_EQ(ReadKey(KEYS_ALL), '2');
  EXPECT_EQ(ReadKey(KEYS_ALL), '3');
}

TEST_F(KeyboardTest, ErrorBeepLastsThreeToFourTicks) {
  const uint64_t start = pc::NowMs();
  ErrorBeep();
  const uint64_t took = pc::NowMs() - start;
  // A timer tick is about 54.9 ms: three ticks make 165 ms and four make 220 ms, and the bounds
  // add a small margin.
  EXPECT_GE(took, 160u);
  EXPECT_LE(took, 225u);
  EXPECT_EQ(pc::LastToneFrequency(), 500u);
  // The low two bits of port 61h gate timer channel 2 and the speaker.
  EXPECT_EQ(pc::InPort(0x61) & 3, 0) << "the speaker is off afterwards";
}

TEST_F(KeyboardTest, MousePointerGuards) {
  ASSERT_EQ(MouseReset(), -1);
  EXPECT_EQ(MousePresent, 1);
  HidePointer();
  EXPECT_EQ(PointerLevel, -2);
  ShowPointer();
  EXPECT_EQ(PointerLevel, -1);
  ShowPointerIfHidden();
  // The second call finds level 0 and changes nothing, whereas the unguarded HidePointer and
  // ShowPointer above move the level by one.
  ShowPointerIfHidden();
  EXPECT_EQ(PointerLevel, 0);
  EXPECT_EQ(pc::MouseDriver().counter, 0) << "shown once, not twice";
  EXPECT_TRUE(pc::MousePointerShown());
  HidePointerIfShown();
  EXPECT_EQ(PointerLevel, -1);

  StartHeadless({.mouse = false});
  MousePresent = 0;
  PointerLevel = -1;
  EXPECT_EQ(MouseReset(), 0) << "no driver: vector 33h is 0000:0000";
  EXPECT_EQ(MousePresent, 0);
  HidePointerIfShown();
  ShowPointerIfHidden();
  EXPECT_EQ(PointerLevel, -1);
}

TEST_F(KeyboardTest, TextOutputHelpers) {
  EXPECT_EQ(PutTextAt("bottom", 14, 1, 24, 1), 0);
  EXPECT_EQ(Text(24, 1, 6), "bottom");
  int row = 0, col = 0;
  GetCursor(&row, &col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 7);

  SetCursor(5, 0);
  EXPECT_EQ(CursorLeft(), -1);
  SetCursor(5, 10);
  EXPECT_EQ(CursorLeft(), 0);
  GetCursor(&row, &col);
  EXPECT_EQ(col, 9);

  SetCursor(6, 0);
  PrintFormatted(0, 7, 0, "%02u ", 7u);
  EXPECT_EQ(Text(6, 0, 4), "07  ");

  const std::string longText(300, 'L');
  SetCursor(8, 0);
  PrintFormatted(0, 7, 0, "%s!", longText.c_str());
  EXPECT_EQ(Text(9, 78, 2), "L ") << "cut at 159 characters: 80 on row 8, 79 on row 9";
  EXPECT_EQ(Char(10, 0), ' ');

  SetCursor(12, 3);
  PrintFormatted(1, 7, 0, "a\tb");
  EXPECT_EQ(Text(12, 3, 6), "a    b");

  PokeByte(0x50, 0x100, 0x1234);
  // PeekWord also reads the neighbouring byte, so the comparison is limited to the low byte that
  // was written.
  EXPECT_EQ(PeekWord(0x50, 0x100) & 0xFF, 0x34);
}

TEST_F(KeyboardTest, CursorShape) {
  EXPECT_EQ(SetCursorShape(0, 14, 0), -1);
  EXPECT_EQ(SetCursorShape(0, 0, 14), -1);
  ShowCursor();
  EXPECT_TRUE(pc::headless::CursorVisible());
  // The BIOS keeps the cursor's start line at 0040:0061 and its end line at 0040:0060.
  EXPECT_EQ(pc::PeekByte(0x40, 0x61), 6);
  EXPECT_EQ(pc::PeekByte(0x40, 0x60), 7);
  HideCursor();
  EXPECT_FALSE(pc::headless::CursorVisible());
  EXPECT_EQ(SetCursorShape(1, 3, 7), 0);
  // A first argument of 1 hides the cursor by adding 10h to the start line: 10h + 3 = 13h.
  EXPECT_EQ(pc::PeekByte(0x40, 0x61), 0x13);
  EXPECT_FALSE(pc::headless::CursorVisible());
  EXPECT_EQ(ReadEquipment(), 1);
  EXPECT_EQ(IsColourDisplay(), 1);

  StartHeadless({.monochromeAdapter = true});
  EXPECT_EQ(ReadEquipment(), 0);
  EXPECT_EQ(IsMonochromeDisplay(), 1);
  ShowCursor();
  EXPECT_EQ(pc::PeekByte(0x40, 0x61), 11);
  EXPECT_EQ(pc::PeekByte(0x40, 0x60), 12);
}

}  // namespace
