#include "tui/entry/field_editor.h"

#include "tui/screen/keyboard.h"
#include "tui/screen/speaker.h"
#include "tui/screen/text_output.h"
#include "tui/screen/video.h"

namespace {

struct ExitBit {
  ExitKeySet bit;
  int key;
};

// Highest bit first: the order in which a set is read.
constexpr ExitBit kExitBits[] = {
    {EXIT_DOWN, KEYCODE_DOWN},
    {EXIT_UP, KEYCODE_UP},
    {EXIT_RIGHT, KEYCODE_RIGHT},
    {EXIT_LEFT, KEYCODE_LEFT},
    {EXIT_END, KEYCODE_END},
    {EXIT_HOME, KEYCODE_HOME},
    {EXIT_SHIFT_TAB, KEYCODE_SHIFT_TAB},
    {EXIT_TAB, KEYCODE_TAB},
    {EXIT_PAGE_UP, KEYCODE_PAGE_UP},
    {EXIT_PAGE_DOWN, KEYCODE_PAGE_DOWN},
    {EXIT_ENTER, KEYCODE_ENTER},
};

}  // namespace

bool IsControlCharacter(int key) { return (key >= 0 && key < 0x20) || key == 0x7F; }

int IsExitKey(int key, ExitKeySet exitKeys) {
  int rest = exitKeys & 0x7FF;
  for (const ExitBit& e : kExitBits) {
    if (rest >= e.bit) {
      rest -= e.bit;
      if (key == e.key) return 1;
    }
  }
  return 0;
}

int EraseKeyAllowed(int key, EraseMode eraseMode) {
  if (key == KEYCODE_BACKSPACE) {
    return eraseMode != ERASE_DELETE_ONLY && eraseMode != ERASE_NONE ? 1 : 0;
  }
  if (key == KEYCODE_DELETE) {
    return eraseMode != ERASE_BACKSPACE_ONLY && eraseMode != ERASE_NONE ? 1 : 0;
  }
  return 0;
}

void EchoFieldChar(uint8_t ch) {
  RepeatChar(1, ch);
  AdvanceCursor();
}

void EraseFieldChar() {
  CursorLeft();
  RepeatChar(1, ' ');
}

int EditText(int maxLength, ExitKeySet exitKeys, char stopChar, int beep, EraseMode eraseMode,
             char* buffer, int stayOpen) {
  if (maxLength < 1 || maxLength > EDIT_MAX_LENGTH) return EDIT_BAD_LENGTH;
  int length = 0;
  buffer[0] = '\0';
  for (;;) {
    const int key = ReadKey(KEYS_ALL);
    if (key == 0) continue;
    if (IsExitKey(key, exitKeys)) return key;
    if (key == static_cast<signed char>(stopChar)) {
      // Stored after the text even in a full field: the buffer has room for it.
      EchoFieldChar(static_cast<uint8_t>(stopChar));
      buffer[length] = stopChar;
      buffer[length + 1] = '\0';
      return key;
    }
    if (EraseKeyAllowed(key, eraseMode) && length > 0) {
      EraseFieldChar();
      buffer[--length] = '\0';
      continue;
    }
    const bool eraseKey = key == KEYCODE_BACKSPACE || key == KEYCODE_DELETE;
    if (!eraseKey && key >= 0 && !IsControlCharacter(key) && length < maxLength) {
      buffer[length++] = static_cast<char>(key);
      buffer[length] = '\0';
      EchoFieldChar(static_cast<uint8_t>(key));
      if (length == maxLength && !stayOpen) return EDIT_FIELD_FULL;
      continue;
    }
    if (beep) ClickTone();
  }
}
