#include "tui/entry/line_editor.h"

#include <algorithm>
#include <cstring>

#include "tui/entry/cursor_shape.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/speaker.h"
#include "tui/screen/video.h"

namespace {

// The editing state. Invariant between keys: the field shows text[v] to text[v + width − 1]
// (blanks after the end) and the cursor stands on column col + p − v, inside the field.
struct LineField {
  int row = 0, col = 0, width = 0;
  int fg = 0, bg = 0;
  char* text = nullptr;
  int length = 0;
  int maxLength = 0;
  int p = 0;  // cursor index: 0 to length, at most maxLength − 1
  int v = 0;  // first visible index
};

void UnderlineCursor() {
  if (IsColourDisplay()) {
    SetCursorShape(0, 6, 7);
  } else {
    SetCursorShape(0, 12, 13);
  }
}

void BlockCursor() { SetCursorShape(0, 0, IsColourDisplay() ? 7 : 13); }

void PlaceCursor(const LineField& f) { SetCursor(f.row, f.col + f.p - f.v); }

// Redraws the field from the cell `from` (counted from its first column) to its end.
void DrawFrom(const LineField& f, int from) {
  SetCursor(f.row, f.col + from);
  const int first = f.v + from;
  const int shown = first < f.length ? std::min(f.width - from, f.length - first) : 0;
  if (shown > 0) PutStringN(f.text + first, f.fg, f.bg, shown);
  RepeatCharAttr(f.width - from - shown, ' ', f.fg, f.bg);
  PlaceCursor(f);
}

void RemoveAt(LineField& f, int index) {
  std::memmove(f.text + index, f.text + index + 1, static_cast<size_t>(f.length - index));
  --f.length;
}

bool IsIgnoredKey(int key) {
  return key == KEYCODE_UP || key == KEYCODE_DOWN || key == KEYCODE_PAGE_UP ||
         key == KEYCODE_PAGE_DOWN || key == KEYCODE_TAB || key == KEYCODE_SHIFT_TAB;
}

// A movement or erase key: false when it is refused.
bool EditKey(LineField& f, int key, EraseMode eraseMode) {
  switch (key) {
    case KEYCODE_HOME:
      f.p = f.v = 0;
      DrawFrom(f, 0);
      return true;
    case KEYCODE_END:
      f.p = f.length == f.maxLength ? f.maxLength - 1 : f.length;
      f.v = std::max(0, f.p - (f.width - 1));
      DrawFrom(f, 0);
      return true;
    case KEYCODE_LEFT:
      if (f.p == 0) return false;
      if (f.p == f.v) {
        --f.v;
        --f.p;
        DrawFrom(f, 0);
      } else {
        --f.p;
        PlaceCursor(f);
      }
      return true;
    case KEYCODE_RIGHT:
      if (f.p >= f.length || f.p >= f.maxLength - 1) return false;
      if (f.p - f.v == f.width - 1) {
        ++f.v;
        ++f.p;
        DrawFrom(f, 0);
      } else {
        ++f.p;
        PlaceCursor(f);
      }
      return true;
    case KEYCODE_BACKSPACE:
      if (!EraseKeyAllowed(key, eraseMode)) return true;  // not an erase key here: no beep
      if (f.p == 0) return false;
      RemoveAt(f, f.p - 1);
      if (f.p == f.v) {
        // The character before the view goes; the visible ones stay where they are.
        --f.p;
        --f.v;
      } else {
        --f.p;
        DrawFrom(f, f.p - f.v);
      }
      return true;
    case KEYCODE_DELETE:
      if (!EraseKeyAllowed(key, eraseMode) || f.p >= f.length) return false;
      RemoveAt(f, f.p);
      DrawFrom(f, f.p - f.v);
      return true;
    case KEYCODE_ESCAPE:
      f.length = 0;
      f.text[0] = '\0';
      f.p = f.v = 0;
      DrawFrom(f, 0);
      return true;
    default:
      return false;
  }
}

// What a key did: taken, refused (a click when beeping), or the field is full.
enum class KeyOutcome { kTaken, kRefused, kFull };

// A character from 1 to 255 that the editor acts on as such, not Backspace or Escape.
bool IsTextChar(int key) {
  return key >= 1 && key <= 255 && key != KEYCODE_BACKSPACE && key != KEYCODE_ESCAPE;
}

// Blanks the field and shows the text (empty when startEmpty), the cursor at its end or on the
// field's last cell.
void StartLine(LineField& f, int startEmpty) {
  RepeatCharAttr(f.width, ' ', f.fg, f.bg);
  if (startEmpty) {
    f.text[0] = '\0';
    return;
  }
  f.length = static_cast<int>(strnlen(f.text, static_cast<size_t>(f.maxLength)));
  f.text[f.length] = '\0';  // a text of maxLength or more is cut there
  f.p = std::min({f.length, f.width - 1, f.maxLength - 1});
  DrawFrom(f, 0);
}

// The text ends with the stop character where the cursor stands.
void EndWithStopChar(LineField& f, char stopChar) {
  UnderlineCursor();
  f.text[f.p] = stopChar;
  f.text[f.p + 1] = '\0';
  f.length = f.p + 1;
  RepeatCharAttr(1, static_cast<uint8_t>(stopChar), f.fg, f.bg);
}

// A character at the cursor, inserted or over the one there; the cursor moves on, and the view
// with it at the field's right edge. In the last position the character stays under the cursor
// and the field is full.
KeyOutcome TypeChar(LineField& f, int key, bool insert, int stayOpen) {
  if (insert && f.length == f.maxLength) return KeyOutcome::kRefused;
  if (insert) {
    std::memmove(f.text + f.p + 1, f.text + f.p, static_cast<size_t>(f.length - f.p + 1));
    ++f.length;
  } else if (f.p == f.length) {
    f.text[++f.length] = '\0';
  }
  f.text[f.p] = static_cast<char>(key);
  if (f.p >= f.maxLength - 1) {
    DrawFrom(f, f.p - f.v);
    return stayOpen ? KeyOutcome::kRefused : KeyOutcome::kFull;
  }
  if (f.p - f.v == f.width - 1) {
    ++f.v;
    ++f.p;
    DrawFrom(f, 0);
  } else {
    DrawFrom(f, f.p - f.v);
    ++f.p;
    PlaceCursor(f);
  }
  return KeyOutcome::kTaken;
}

}  // namespace

int EditLine(int maxLength, int startEmpty, ExitKeySet exitKeys, char stopChar, int beep,
             EraseMode eraseMode, char* buffer, int stayOpen, int fg, int bg, int width) {
  LineField f;
  GetCursor(&f.row, &f.col);
  if (maxLength < 1 || maxLength > EDIT_MAX_LENGTH || width < 1) return EDIT_BAD_LENGTH;
  f.width = width;
  f.fg = fg;
  f.bg = bg;
  f.text = buffer;
  f.maxLength = maxLength;
  StartLine(f, startEmpty);
  bool insert = false;
  for (;;) {
    const int key = ReadKey(KEYS_ALL);
    if (key == 0) continue;
    if (IsExitKey(key, exitKeys)) {
      UnderlineCursor();
      return key;
    }
    if (key == static_cast<signed char>(stopChar)) {
      EndWithStopChar(f, stopChar);
      return key;
    }
    if (IsIgnoredKey(key)) continue;  // navigation keys that are not exit keys do nothing here
    KeyOutcome outcome = KeyOutcome::kTaken;
    if (key == KEYCODE_INSERT) {
      insert = !insert;
      if (insert) {
        BlockCursor();
      } else {
        UnderlineCursor();
      }
    } else if (!IsTextChar(key)) {
      outcome = EditKey(f, key, eraseMode) ? KeyOutcome::kTaken : KeyOutcome::kRefused;
    } else if (IsControlCharacter(key)) {
      outcome = KeyOutcome::kRefused;
    } else {
      outcome = TypeChar(f, key, insert, stayOpen);
    }
    if (outcome == KeyOutcome::kFull) {
      UnderlineCursor();
      return EDIT_FIELD_FULL;
    }
    if (outcome == KeyOutcome::kRefused && beep) ClickTone();
  }
}
