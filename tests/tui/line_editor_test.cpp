/*
 * Checks the line editor, which edits a text that may be longer than the field showing it. Tables
 * of cases go through LineEditorTest::Run, which paints a row, fills a buffer, queues keys, calls
 * EditLine and then compares the result, the text, the visible part, the cursor, the tones and the
 * unread keys. Separate tests cover refused sizes and the cursor shape, the latter sampled by an
 * idle task while the editor waits. The cases of a table share one simulated machine, so each must
 * leave the keyboard empty for the next.
 */
#include "tui/entry/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/memory.h"
#include "tui/field_editor_test_support.h"

namespace {

using namespace editor_test;

constexpr int kRow = 12;
constexpr int kCol = 5;
constexpr int kFg = 14;
constexpr int kBg = 0;
constexpr int kPathLength = 58;
// Narrower than the text may be long: with 58 characters in 23 columns the view can start as far
// in as character 35.
constexpr int kPathWidth = 23;
constexpr int kGuard = 8;

// Thirty different characters, so that a view starting one place off cannot match.
const std::string kPath30 = "abcdefghijklmnopqrstuvwxyz0123";
// One short of kPathLength, so that the next character typed at the end takes the last position.
const std::string kPath57 = std::string(56, 'p') + "q";
const std::string kEsc = "\x1b";

// The defaults hold the usual case, and a table entry names just the members it changes.
// Designated initialisers must follow the order of declaration, so moving a member here breaks the
// tables.
struct LineCase {
  const char* what;
  std::string initial;
  KeySequence keys;
  int maxLength = kPathLength;
  int width = kPathWidth;
  int stayOpen = 1;
  EraseMode erase = ERASE_BOTH;
  char stop = 27;
  ExitKeySet exitKeys = EXIT_ENTER;
  int startEmpty = 0;
  // Expected:
  int result = 13;
  std::string buffer;
  std::string field;  // the field's cells, blanks after the text
  int cursor = 0;     // cursor column in the field
  int tones = 0;
  int unread = 0;
};

// Gives what a field shows when the text starts in its first column: a longer text is cut and a
// shorter one filled with blanks, so Padded("abc", 5) is "abc" and two blanks.
std::string Padded(const std::string& text, int width) {
  std::string s = text.substr(0, static_cast<size_t>(width));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

class LineEditorTest : public EditorTest {
 protected:
  // Runs EditLine on a field at (kRow, kCol) with the row around it painted with '#'.
  void Run(const LineCase& c) {
    SCOPED_TRACE(c.what);
    // The whole row is painted, not just the field, so that anything drawn beside the field
    // replaces a '#'.
    PrepareField(kRow, 0, 80, '#', 7, 0);
    SetCursor(kRow, kCol);
    // The initial text may exceed the maximum: "abcdefgh" with maximum 5 needs 9 bytes, more than
    // 5 + 2.
    const size_t size = std::max(c.initial.size() + 1, static_cast<size_t>(c.maxLength) + 2);
    std::vector<char> buffer(size + kGuard, 'G');
    std::copy(c.initial.begin(), c.initial.end(), buffer.begin());
    // The copy brings no terminator; without this one the text would run on into the 'G' filling.
    buffer[c.initial.size()] = '\0';
    // Kept so that the bytes past the end can be compared with what they held before the edit.
    const std::vector<char> before = buffer;
    const uint32_t tones = Tones();
    TypeKeys(c.keys);
    EXPECT_EQ(EditLine(c.maxLength, c.startEmpty, c.exitKeys, c.stop, 1, c.erase, buffer.data(),
                       c.stayOpen, kFg, kBg, c.width),
              c.result);
    EXPECT_EQ(std::string(buffer.data()), c.buffer);
    EXPECT_EQ(Text(kRow, kCol, c.width), c.field);
    EXPECT_EQ(Char(kRow, kCol - 1), '#');
    EXPECT_EQ(Char(kRow, kCol + c.width), '#') << "nothing drawn past the field";
    // Blank cells count too: the full width must get the edit colours. The row was painted 7 on 0,
    // so a cell left untouched fails.
    for (int i = 0; i < c.width; ++i) ASSERT_EQ(Attr(kRow, kCol + i), MakeAttribute(kFg, kBg));
    EXPECT_EQ(CursorRowNow(), kRow);
    EXPECT_EQ(CursorColumn() - kCol, c.cursor);
    EXPECT_EQ(Tones() - tones, static_cast<uint32_t>(c.tones));
    EXPECT_EQ(UnreadKeys(), c.unread);
    // The limit is one byte tighter than for EditText: the longest text and its terminator. When
    // the initial text is longer, its own bytes may change as well, so "abcdefgh" with maximum 5
    // is checked from byte 9, not 6.
    const size_t written = std::max(c.initial.size() + 1, static_cast<size_t>(c.maxLength) + 1);
    for (size_t i = written; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], before[i]) << "written past maximum length + 1 at " << i;
    }
  }
};

// The text opens with the cursor after its end if that fits, otherwise in the last column, here on
// character 22. Right then moves to character 23 and the view starts at 1. Typing scrolls the same
// way: "abcd" in 3 columns leaves the cursor on position 4 and shows "cd" and a blank. In a full
// text the cursor has no place after the end, so with maximum 5 it stops at 4 and Right gives a
// tone.
TEST_F(LineEditorTest, OpeningAndScrolling) {
  // After End the cursor is on position 30 in column 22, so the view starts at 8 and shows 22
  // characters and a blank. 22 times Left reaches position 8 in column 0 without scrolling; one
  // more starts the view at 7. Backspace at position 8 instead removes the hidden h, and the cells
  // look the same because the rest moved down by one.
  const std::string after22Left = kPath30.substr(8) + " ";
  const LineCase cases[] = {
      {.what = "a 30-character path shows its first 23 with the cursor on the last",
       .initial = kPath30,
       .keys = Keys(kEnter),
       .buffer = kPath30,
       .field = kPath30.substr(0, 23),
       .cursor = 22},
      {.what = "End shows characters 8 to 29, the cursor after the last",
       .initial = kPath30,
       .keys = Keys(kEnd, kEnter),
       .buffer = kPath30,
       .field = kPath30.substr(8) + " ",
       .cursor = 22},
      {.what = "Home goes back to the start",
       .initial = kPath30,
       .keys = Keys(kEnd, kHome, kEnter),
       .buffer = kPath30,
       .field = kPath30.substr(0, 23),
       .cursor = 0},
      {.what = "a shorter text: the cursor goes after its end",
       .initial = "C:\\KVT",
       .keys = Keys(kEnter),
       .buffer = "C:\\KVT",
       .field = Padded("C:\\KVT", 23),
       .cursor = 6},
      {.what = "Right in the last column scrolls the view one column left",
       .initial = kPath30,
       .keys = Keys(kRight, kEnter),
       .buffer = kPath30,
       .field = kPath30.substr(1, 23),
       .cursor = 22},
      {.what = "Left across the field to its first column does not scroll",
       .initial = kPath30,
       .keys = Keys(kEnd, Times(22, kLeft), kEnter),
       .buffer = kPath30,
       .field = after22Left,
       .cursor = 0},
      {.what = "Left in the first column with the view scrolled scrolls it right",
       .initial = kPath30,
       .keys = Keys(kEnd, Times(23, kLeft), kEnter),
       .buffer = kPath30,
       .field = kPath30.substr(7, 23),
       .cursor = 0},
      {.what = "Backspace in the first column of a scrolled view removes the hidden character",
       .initial = kPath30,
       .keys = Keys(kEnd, Times(22, kLeft), kBackspace, kEnter),
       .buffer = "abcdefgijklmnopqrstuvwxyz0123",
       .field = after22Left,
       .cursor = 0},
      {.what = "typing in the last column scrolls",
       .initial = "",
       .keys = Keys("abcd", kEnter),
       .width = 3,
       .buffer = "abcd",
       .field = "cd ",
       .cursor = 2},
      {.what = "a one-column field",
       .initial = "xyz",
       .keys = Keys(kHome, kRight, kEnter),
       .width = 1,
       .buffer = "xyz",
       .field = "y",
       .cursor = 0},
      {.what = "a start-empty edit drops the old text",
       .initial = "old",
       .keys = Keys("n", kEnter),
       .startEmpty = 1,
       .buffer = "n",
       .field = Padded("n", 23),
       .cursor = 1},
      {.what = "a text longer than the maximum is cut; the cursor stays below the maximum",
       .initial = "abcdefgh",
       .keys = Keys(kEnter),
       .maxLength = 5,
       .buffer = "abcde",
       .field = Padded("abcde", 23),
       .cursor = 4},
      {.what = "End with a full text stops on its last character",
       .initial = "abcde",
       .keys = Keys(kHome, kEnd, kRight, kEnter),
       .maxLength = 5,
       .buffer = "abcde",
       .field = Padded("abcde", 23),
       .cursor = 4,
       .tones = 1},
  };
  // The cases run in one test on the same screen and keyboard; Run repaints the row and drains the
  // keys each time.
  for (const LineCase& c : cases) Run(c);
}

// At the last position the modes differ. In overwrite, X becomes the 58th character and the cursor
// stays on it with a tone; Y then replaces X with a second tone. In insert, Z fills "abcd" up to
// the maximum of 5 with a tone, and W is refused with another because nothing more can be shifted
// in. With stay-open off, X ends the edit without a tone and Y stays unread.
TEST_F(LineEditorTest, TypingAndErasing) {
  // A disallowed Backspace is silent here while a disallowed Delete gives a tone; EditText gives a
  // tone for both. In the scrolled Delete case, End and 10 times Left reach position 20, column
  // 12, so u goes and the characters after it close up.
  const LineCase cases[] = {
      {.what = "overwrite at the end appends",
       .initial = "abc",
       .keys = Keys("de", kEnter),
       .buffer = "abcde",
       .field = Padded("abcde", 23),
       .cursor = 5},
      {.what = "overwrite in the middle replaces",
       .initial = "abc",
       .keys = Keys(kHome, "X", kEnter),
       .buffer = "Xbc",
       .field = Padded("Xbc", 23),
       .cursor = 1},
      {.what = "insert in the middle shifts the rest right",
       .initial = "abc",
       .keys = Keys(kHome, kRight, kInsert, "XY", kEnter),
       .buffer = "aXYbc",
       .field = Padded("aXYbc", 23),
       .cursor = 3},
      {.what = "Insert again returns to overwrite",
       .initial = "abc",
       .keys = Keys(kHome, kInsert, kInsert, "X", kEnter),
       .buffer = "Xbc",
       .field = Padded("Xbc", 23),
       .cursor = 1},
      {.what = "insert with a full text beeps",
       .initial = "abcde",
       .keys = Keys(kHome, kInsert, "X", kEnter),
       .maxLength = 5,
       .buffer = "abcde",
       .field = Padded("abcde", 23),
       .cursor = 0,
       .tones = 1},
      {.what = "the 58th character stays under the cursor and beeps; the next replaces it",
       .initial = kPath57,
       .keys = Keys(kEnd, "XY", kEnter),
       .buffer = kPath57 + "Y",
       .field = (kPath57 + "Y").substr(35),
       .cursor = 22,
       .tones = 2},
      {.what = "with stay-open off the last position ends the edit",
       .initial = kPath57,
       .keys = Keys(kEnd, "XY"),
       .stayOpen = 0,
       .result = EDIT_FIELD_FULL,
       .buffer = kPath57 + "X",
       .field = (kPath57 + "X").substr(35),
       .cursor = 22,
       .unread = 1},
      {.what = "inserting into the last position",
       .initial = "abcd",
       .keys = Keys(kInsert, "Z", "W", kEnter),
       .maxLength = 5,
       .buffer = "abcdZ",
       .field = Padded("abcdZ", 23),
       .cursor = 4,
       .tones = 2},
      {.what = "Backspace in the middle",
       .initial = "abcd",
       .keys = Keys(kLeft, kLeft, kBackspace, kEnter),
       .buffer = "acd",
       .field = Padded("acd", 23),
       .cursor = 1},
      {.what = "Backspace at the start beeps",
       .initial = "ab",
       .keys = Keys(kHome, kBackspace, kEnter),
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 0,
       .tones = 1},
      {.what = "Delete of the last character, then Right beeps",
       .initial = "abc",
       .keys = Keys(kLeft, kDelete, kRight, kEnter),
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 2,
       .tones = 1},
      {.what = "Delete with nothing at the cursor beeps",
       .initial = "abc",
       .keys = Keys(kDelete, kEnter),
       .buffer = "abc",
       .field = Padded("abc", 23),
       .cursor = 3,
       .tones = 1},
      {.what = "Delete in a scrolled view redraws the rest",
       .initial = kPath30,
       .keys = Keys(kEnd, Times(10, kLeft), kDelete, kEnter),
       .buffer = "abcdefghijklmnopqrstvwxyz0123",
       .field = Padded(std::string("abcdefghijklmnopqrstvwxyz0123").substr(8), 23),
       .cursor = 12},
      {.what = "no erase keys: Backspace does nothing, Delete beeps",
       .initial = "abc",
       .keys = Keys(kBackspace, kLeft, kDelete, kEnter),
       .erase = ERASE_NONE,
       .buffer = "abc",
       .field = Padded("abc", 23),
       .cursor = 2,
       .tones = 1},
      {.what = "Backspace only",
       .initial = "abc",
       .keys = Keys(kBackspace, kLeft, kDelete, kEnter),
       .erase = ERASE_BACKSPACE_ONLY,
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 1,
       .tones = 1},
      {.what = "Delete only",
       .initial = "abc",
       .keys = Keys(kBackspace, kLeft, kDelete, kEnter),
       .erase = ERASE_DELETE_ONLY,
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 2},
      {.what = "control characters are refused with the tone, 255 is a character",
       .initial = "a",
       .keys = Keys("\x01\x0e\x1f\x7f", kChar255, "b", kEnter),
       .buffer = "a\377b",
       .field = Padded("a\377b", 23),
       .cursor = 3,
       .tones = 4},
  };
  for (const LineCase& c : cases) Run(c);
}

// A stop character cuts the returned text, an exit key does not. Two steps into "abcdef", Escape
// replaces c and ends the buffer after it, but "def" stays on the screen and the cursor stays on
// the Escape cell. Down with the cursor at the start returns all of "ab".
TEST_F(LineEditorTest, EndingAndOtherKeys) {
  // Outside the exit set, Tab and the arrows up and down pass silently, while Enter gives a tone
  // like other control characters. The five tones of the last case come from Alt+F9, Ctrl+C, F2,
  // Right at the end and Left at the start; Home is a valid move and F1 is silent.
  const LineCase cases[] = {
      {.what = "Escape as the stop character ends the text at the cursor",
       .initial = "abcdef",
       .keys = Keys(kHome, kRight, kRight, kEscape),
       .result = 27,
       .buffer = "ab" + kEsc,
       .field = Padded("ab" + kEsc + "def", 23),
       .cursor = 2},
      {.what = "Escape that is no stop character empties the text and goes on",
       .initial = kPath30,
       .keys = Keys(kEscape, "x", kEnter),
       .stop = 0,
       .buffer = "x",
       .field = Padded("x", 23),
       .cursor = 1},
      {.what = "navigation keys that are not exit keys are ignored",
       .initial = "ab",
       .keys = Keys(kUp, kDown, kPageUp, kPageDown, kTab, kShiftTab, kEnter),
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 2},
      {.what = "an exit key ends the edit and leaves the rest",
       .initial = "ab",
       .keys = Keys(kHome, kDown, "z"),
       .exitKeys = EXIT_TEXT_FIELD,
       .result = KEYCODE_DOWN,
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 0,
       .unread = 1},
      {.what = "Enter outside the exit keys is a control character: refused",
       .initial = "a",
       .keys = Keys(kEnter, kTab),
       .exitKeys = EXIT_TAB,
       .result = 9,
       .buffer = "a",
       .field = Padded("a", 23),
       .cursor = 1,
       .tones = 1},
      {.what = "unknown extended keys, Ctrl+C and moves past the ends beep; F1 is ignored",
       .initial = "ab",
       .keys = Keys(kAltF9, kCtrlC, kF2, kF1, kRight, kHome, kLeft, kEnter),
       .buffer = "ab",
       .field = Padded("ab", 23),
       .cursor = 0,
       .tones = 5},
  };
  for (const LineCase& c : cases) Run(c);
}

// A width below 1 is refused with the same code as a bad length. The sizes must be checked before
// anything else happens, or the buffer, the cells or the key would change.
TEST_F(LineEditorTest, BadLengthDrawsNothing) {
  const struct {
    int maxLength, width;
  } cases[] = {{0, 23}, {2001, 23}, {-4, 23}, {58, 0}, {58, -1}};
  for (const auto& c : cases) {
    PrepareField(kRow, kCol, 3, '#', 7, 0);
    char buffer[8] = "abc";
    TypeKeys(Keys(kEnter));
    // Start-empty is on, so a text cleared before the check would show as an empty buffer.
    EXPECT_EQ(EditLine(c.maxLength, 1, EXIT_ENTER, 27, 1, ERASE_BOTH, buffer, 1, kFg, kBg, c.width),
              EDIT_BAD_LENGTH);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(Text(kRow, kCol, 3), "###");
    EXPECT_EQ(UnreadKeys(), 1);
  }
}

// -1 cannot come from a byte in memory, so it marks a shape that was never recorded.
struct Shape {
  int start = -1, end = -1;
};
// A global because the idle task is a plain function without arguments and has no other way to
// hand over its result.
Shape gShapeWhileEditing;

// Reads the cursor shape from the BIOS data area, where the start line is at 40:61 and the end
// line at 40:60. Each idle call overwrites the last, so the shape seen just before the final key
// remains.
void RecordShape() { gShapeWhileEditing = {pc::PeekByte(0x40, 0x61), pc::PeekByte(0x40, 0x60)}; }

// Insert mode while the editor waits for a key, and after the edit.
void ExpectCursorShapes(Shape insert, Shape done) {
  char buffer[8] = "ab";
  // Without this reset, the second call could pass on the shape recorded by the first.
  gShapeWhileEditing = {};
  SetIdleTask(RecordShape);
  TypeKeys(Keys(kInsert));
  // Enter arrives 100 ms later, so the editor has to wait after Insert and the idle task gets to
  // run. Queued together with Insert, it could end the edit before a shape was recorded.
  pc::headless::TypeKeyAt(pc::NowMs() + 100, 13, pc::SCAN_ENTER);
  EXPECT_EQ(EditLine(5, 0, EXIT_ENTER, 27, 1, ERASE_BOTH, buffer, 1, kFg, kBg, 5), 13);
  SetIdleTask(nullptr);
  EXPECT_EQ(gShapeWhileEditing.start, insert.start);
  EXPECT_EQ(gShapeWhileEditing.end, insert.end);
  // Insert mode was still on when Enter came, so the editor itself must put the normal shape back
  // on leaving.
  EXPECT_EQ(pc::PeekByte(0x40, 0x61), done.start);
  EXPECT_EQ(pc::PeekByte(0x40, 0x60), done.end);
}

TEST_F(LineEditorTest, CursorShapes) {
  SetCursor(kRow, kCol);
  ExpectCursorShapes({0, 7}, {6, 7});
  StartHeadless({.monochromeAdapter = true});
  // The machine was started again with another adapter, so the video set-up from the fixture no
  // longer applies and the cursor has to be placed again too.
  InitVideo();
  SetCursor(kRow, kCol);
  ExpectCursorShapes({0, 13}, {12, 13});
}

}  // namespace
