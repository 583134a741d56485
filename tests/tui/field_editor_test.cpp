#include "tui/entry/field_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tui/field_editor_test_support.h"

namespace {

using namespace editor_test;

class FieldEditorTest : public EditorTest {};

TEST(ExitKeySetTest, EachBitNamesItsKey) {
  const struct {
    ExitKeySet bit;
    int key;
  } bits[] = {
      {EXIT_DOWN, -80},    {EXIT_UP, -72},        {EXIT_RIGHT, -77},     {EXIT_LEFT, -75},
      {EXIT_END, -79},     {EXIT_HOME, -71},      {EXIT_SHIFT_TAB, -15}, {EXIT_TAB, 9},
      {EXIT_PAGE_UP, -73}, {EXIT_PAGE_DOWN, -81}, {EXIT_ENTER, 13},
  };
  for (const auto& b : bits) {
    EXPECT_EQ(IsExitKey(b.key, b.bit), 1) << b.bit;
    EXPECT_EQ(IsExitKey(b.key, 2047 - b.bit), 0) << "every other key but " << b.bit;
    EXPECT_EQ(IsExitKey(b.key, 0), 0);
  }
  EXPECT_EQ(EXIT_TEXT_FIELD, 1567);
  EXPECT_EQ(EXIT_NUMERIC_FIELD, 1663);
  EXPECT_EQ(IsExitKey(-79, EXIT_TEXT_FIELD), 0) << "End does not end a text field";
  EXPECT_EQ(IsExitKey(-79, EXIT_NUMERIC_FIELD), 1);
  EXPECT_EQ(IsExitKey(27, 2047), 0) << "Escape is no exit key";
  EXPECT_EQ(IsExitKey(-80, 2048 | EXIT_ENTER), 0) << "bits above 1024 name no key";
  EXPECT_EQ(IsExitKey(13, 2048 | EXIT_ENTER), 1);
}

TEST(EraseModeTest, WhichKeysErase) {
  const struct {
    EraseMode mode;
    int backspace, del;
  } modes[] = {{ERASE_BACKSPACE_ONLY, 1, 0},
               {ERASE_DELETE_ONLY, 0, 1},
               {ERASE_NONE, 0, 0},
               {ERASE_BOTH, 1, 1},
               {7, 1, 1},
               {-2, 1, 1}};
  for (const auto& m : modes) {
    EXPECT_EQ(EraseKeyAllowed(KEYCODE_BACKSPACE, m.mode), m.backspace) << m.mode;
    EXPECT_EQ(EraseKeyAllowed(KEYCODE_DELETE, m.mode), m.del) << m.mode;
    EXPECT_EQ(EraseKeyAllowed('a', m.mode), 0);
  }
}

constexpr int kRow = 5;
constexpr int kCol = 10;
constexpr int kGuard = 8;

struct TextCase {
  const char* what;
  KeySequence keys;
  int maxLength;
  ExitKeySet exitKeys;
  int beep;
  EraseMode erase;
  int stayOpen;
  int result;
  std::string buffer;  // the text returned, stop character included
  std::string field;   // the field's cells afterwards (painted with '.' first)
  int tones;
  int unread;  // keys left in the keyboard
};

TEST_F(FieldEditorTest, EditTextCases) {
  const std::string esc = "\x1b";
  const TextCase cases[] = {
      {"typed text, Enter", Keys("abc", kEnter), 8, EXIT_ENTER, 1, ERASE_BOTH, 1, 13, "abc",
       "abc.....", 0, 0},
      {"Escape is echoed and stored", Keys("42", kEscape), 8, EXIT_ENTER, 1, ERASE_BOTH, 1, 27,
       "42" + esc, "42" + esc + ".....", 0, 0},
      {"full and open: a further character is refused, Escape goes after the last",
       Keys("abcd", kEscape), 3, EXIT_ENTER, 1, ERASE_BOTH, 1, 27, "abc" + esc,
       "abc" + esc + "....", 1, 0},
      {"full and open: an erase key still works", Keys("abcd", kBackspace, "x", kEnter), 3,
       EXIT_ENTER, 1, ERASE_BOTH, 1, 13, "abx", "abx.....", 1, 0},
      {"not open when full: the filling character ends with -2", Keys("abcd", kEnter), 3,
       EXIT_ENTER, 1, ERASE_BOTH, 0, EDIT_FIELD_FULL, "abc", "abc.....", 0, 2},
      {"a one-character field closes at once", Keys("z", kEnter), 1, EXIT_ENTER, 1, ERASE_BOTH, 0,
       EDIT_FIELD_FULL, "z", "z.......", 0, 1},
      {"Backspace on an empty field beeps", Keys(kBackspace, kEnter), 8, EXIT_ENTER, 1, ERASE_BOTH,
       1, 13, "", "........", 1, 0},
      {"and is silent with beeping off", Keys(kBackspace, kDelete, kEnter), 8, EXIT_ENTER, 0,
       ERASE_BOTH, 1, 13, "", "........", 0, 0},
      {"Backspace only: Delete refused", Keys("abc", kDelete, kBackspace, kEnter), 8, EXIT_ENTER, 1,
       ERASE_BACKSPACE_ONLY, 1, 13, "ab", "ab .....", 1, 0},
      {"Delete only: Backspace refused, not typed", Keys("abc", kBackspace, kDelete, kEnter), 8,
       EXIT_ENTER, 1, ERASE_DELETE_ONLY, 1, 13, "ab", "ab .....", 1, 0},
      {"no erase keys", Keys("abc", kBackspace, kDelete, kEnter), 8, EXIT_ENTER, 1, ERASE_NONE, 1,
       13, "abc", "abc.....", 2, 0},
      {"any other mode: both erase", Keys("abc", kBackspace, kDelete, "d", kEnter), 8, EXIT_ENTER,
       1, 5, 1, 13, "ad", "ad .....", 0, 0},
      {"an exit key keeps what was typed", Keys("ab", kDown, "c"), 8, EXIT_TEXT_FIELD, 1,
       ERASE_BOTH, 1, -80, "ab", "ab......", 0, 1},
      {"Tab outside the set is a control character: refused", Keys("a", kTab, kEnter), 8,
       EXIT_ENTER, 1, ERASE_BOTH, 1, 13, "a", "a.......", 1, 0},
      {"Tab in the set ends the edit", Keys("a", kTab), 8, EXIT_TEXT_FIELD, 1, ERASE_BOTH, 1, 9,
       "a", "a.......", 0, 0},
      {"extended keys outside the set beep", Keys(kEnd, kAltF9, kCtrlC, "q", kEnter), 8,
       EXIT_TEXT_FIELD, 1, ERASE_BOTH, 1, 13, "q", "q.......", 3, 0},
      {"F1 reads as 0 and is ignored", Keys(kF1, "q", kEnter), 8, EXIT_ENTER, 1, ERASE_BOTH, 1, 13,
       "q", "q.......", 0, 0},
      {"control characters are refused, 255 is taken", Keys("\x01\x0e\x1f\x7f", kChar255, kEnter),
       8, EXIT_ENTER, 1, ERASE_BOTH, 1, 13, "\xff", "\xff.......", 4, 0},
      {"Enter outside the set is refused", Keys("a", kEnter, kEscape), 8, EXIT_TAB, 1, ERASE_BOTH,
       1, 27, "a" + esc, "a" + esc + "......", 1, 0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrepareField(kRow, kCol, 8, '.', 14, 1);
    const uint8_t attr = Attr(kRow, kCol);
    std::vector<char> buffer(static_cast<size_t>(c.maxLength) + 2 + kGuard, 'G');
    const uint32_t tones = Tones();
    TypeKeys(c.keys);
    EXPECT_EQ(EditText(c.maxLength, c.exitKeys, 27, c.beep, c.erase, buffer.data(), c.stayOpen),
              c.result);
    EXPECT_EQ(std::string(buffer.data()), c.buffer);
    EXPECT_EQ(Text(kRow, kCol, 8), c.field);
    EXPECT_EQ(Attr(kRow, kCol), attr) << "the cells keep their colours";
    EXPECT_EQ(CursorColumn(), kCol + static_cast<int>(c.buffer.size()));
    EXPECT_EQ(Tones() - tones, static_cast<uint32_t>(c.tones));
    EXPECT_EQ(UnreadKeys(), c.unread);
    for (size_t i = static_cast<size_t>(c.maxLength) + 2; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 'G') << "written past maximum length + 2 at " << i;
    }
  }
}

TEST_F(FieldEditorTest, BadLengthDoesNothing) {
  for (int length : {0, -1, 2001, 100000}) {
    char buffer[4] = "old";
    TypeKeys(Keys("a"));
    EXPECT_EQ(EditText(length, EXIT_ENTER, 27, 1, ERASE_BOTH, buffer, 1), EDIT_BAD_LENGTH);
    EXPECT_STREQ(buffer, "old");
    EXPECT_EQ(UnreadKeys(), 1) << "no key read";
  }
  std::vector<char> buffer(EDIT_MAX_LENGTH + 2);
  TypeKeys(Keys("x", kEnter));
  EXPECT_EQ(EditText(EDIT_MAX_LENGTH, EXIT_ENTER, 27, 1, ERASE_BOTH, buffer.data(), 1), 13);
  EXPECT_STREQ(buffer.data(), "x");
}

TEST_F(FieldEditorTest, EraseInColumnZeroWritesTheBlankThere) {
  // The field's last character went into column 79; the cursor wrapped to column 0 below.
  PrepareField(8, 0, 1, '.', 7, 0);
  PrepareField(7, 79, 1, '.', 7, 0);
  char buffer[6];
  TypeKeys(Keys("ab", kBackspace));
  TypeKeys(Keys(kBackspace, kEnter));
  SetCursor(7, 78);
  EXPECT_EQ(EditText(4, EXIT_ENTER, 27, 1, ERASE_BOTH, buffer, 1), 13);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Char(8, 0), ' ') << "the first erase blanks column 0 and stays there";
  EXPECT_EQ(CursorRowNow(), 8);
  EXPECT_EQ(CursorColumn(), 0);
  EXPECT_EQ(Text(7, 78, 2), "ab") << "the second erase cannot reach the row above";
}

TEST_F(FieldEditorTest, StopCharacterIsComparedAsSignedByte) {
  // A stop byte above 127 reads as a negative code: 0xB8 is -72, the Up arrow. Its own character
  // (184) is then a plain character.
  char buffer[8];
  PrepareField(kRow, kCol, 4, '.', 7, 0);
  TypeKeys(Keys("\xb8", kUp));
  EXPECT_EQ(EditText(4, EXIT_ENTER, static_cast<char>(0xB8), 0, ERASE_BOTH, buffer, 1), -72);
  EXPECT_STREQ(buffer, "\xb8\xb8");
  EXPECT_EQ(Text(kRow, kCol, 3), "\xb8\xb8.");
}

}  // namespace
