// Shared by the editor tests: key sequences mixing typed text and special keys, and a fixture.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hooks/headless_script.h"
#include "pc/host/speaker.h"
#include "pc/keyboard.h"
#include "support/test_machine.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/video.h"

namespace editor_test {

// One key press for TypeKeys. Keys without a character carry 0 and are told apart by the scan
// code; the tests expect an editor to report Down, for example, as -80.
struct Key {
  uint8_t character;
  uint8_t scanCode;
  bool typed;  // a character typed with the scan code of its key
};

inline constexpr Key kEnter{13, pc::SCAN_ENTER, false};
inline constexpr Key kEscape{27, pc::SCAN_ESCAPE, false};
inline constexpr Key kBackspace{8, pc::SCAN_BACKSPACE, false};
inline constexpr Key kTab{9, pc::SCAN_TAB, false};
inline constexpr Key kCtrlC{3, pc::SCAN_CTRL_C, false};
inline constexpr Key kShiftTab{0, pc::SCAN_SHIFT_TAB, false};
inline constexpr Key kDelete{0, pc::SCAN_DELETE, false};
inline constexpr Key kInsert{0, pc::SCAN_INSERT, false};
inline constexpr Key kHome{0, pc::SCAN_HOME, false};
inline constexpr Key kEnd{0, pc::SCAN_END, false};
inline constexpr Key kLeft{0, pc::SCAN_LEFT, false};
inline constexpr Key kRight{0, pc::SCAN_RIGHT, false};
inline constexpr Key kUp{0, pc::SCAN_UP, false};
inline constexpr Key kDown{0, pc::SCAN_DOWN, false};
inline constexpr Key kPageUp{0, pc::SCAN_PAGE_UP, false};
inline constexpr Key kPageDown{0, pc::SCAN_PAGE_DOWN, false};
inline constexpr Key kF1{0, pc::SCAN_F1, false};
inline constexpr Key kF2{0, 60, false};
inline constexpr Key kAltF9{0, 0x70, false};  // an extended key no editor knows
// Sent as a key press with scan code 0, not as text; the tests expect the editors to take it as an
// ordinary character.
inline constexpr Key kChar255{255, 0, false};

using KeySequence = std::vector<Key>;

inline void AppendKeys(KeySequence& keys, Key key) { keys.push_back(key); }
inline void AppendKeys(KeySequence& keys, std::string_view text) {
  // The cast keeps bytes above 127 as they are, 0xB8 as 184. The scan code 0 is a filler, since
  // TypeKeys does not pass it on for typed characters.
  for (char c : text) keys.push_back({static_cast<uint8_t>(c), 0, true});
}

// Lets one sequence stand inside another, as in Keys(kEnd, Times(22, kLeft), kEnter).
inline void AppendKeys(KeySequence& keys, const KeySequence& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}
// The count must not be negative, because the cast would turn it into a huge size.
inline KeySequence Times(int count, Key key) {
  return KeySequence(static_cast<size_t>(count), key);
}

// Each argument picks its AppendKeys overload by type, and the comma fold appends them from left
// to right.
template <class... Parts>
KeySequence Keys(const Parts&... parts) {
  KeySequence keys;
  (AppendKeys(keys, parts), ...);
  return keys;
}

// Keys go in one at a time so that text and special keys keep their order. They then wait until
// something reads them.
inline void TypeKeys(const KeySequence& keys) {
  for (const Key& k : keys) {
    if (k.typed) {
      pc::headless::TypeText(std::string_view(reinterpret_cast<const char*>(&k.character), 1));
    } else {
      pc::headless::TypeKey(k.character, k.scanCode);
    }
  }
}

// Keys typed but not read by the editor.
inline int UnreadKeys() {
  int count = 0;
  // Keys are counted by reading them, so the keyboard is empty afterwards and a second call gives
  // 0.
  while (KeyAvailable()) {
    ReadKey(KEYS_ALL);
    ++count;
  }
  return count;
}

class EditorTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    InitVideo();
    // Drops a task that an earlier test may have set, so that it does not run during this one.
    SetIdleTask(nullptr);
  }

  // Paints count cells from (row, col) with ch in fg/bg and leaves the cursor on the first.
  static void PrepareField(int row, int col, int count, uint8_t ch, int fg, int bg) {
    SetCursor(row, col);
    RepeatCharAttr(count, ch, fg, bg);
  }
  static int CursorColumn() {
    int row = 0, col = 0;
    GetCursor(&row, &col);
    return col;
  }
  static int CursorRowNow() {
    int row = 0, col = 0;
    GetCursor(&row, &col);
    return row;
  }
  // A running total; a test takes the difference before and after an edit.
  static uint32_t Tones() { return pc::TonesSounded(); }
};

}  // namespace editor_test
