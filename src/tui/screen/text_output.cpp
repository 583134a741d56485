#include "tui/screen/text_output.h"

#include <cstdarg>
#include <cstdio>

#include "pc/memory.h"
#include "tui/screen/keyboard.h"
#include "tui/screen/video.h"

namespace {
constexpr int kTabStop = 8;  // Tab goes on to the next multiple of this column
}  // namespace

void PutText(const char* text, int fg, int bg, int row, int col) {
  SetCursor(row, col);
  PutString(text, fg, bg);
}

int PutTextAt(const char* text, int fg, int bg, int row, int col) {
  PutText(text, fg, bg, row, col);
  return 0;
}

BoundedText BoundedFormatV(const char* format, va_list values) {
  BoundedText bounded;
  bounded.length = std::vsnprintf(bounded.text, sizeof bounded.text, format, values);
  if (bounded.length < 0) bounded.text[0] = '\0';
  return bounded;
}

BoundedText BoundedFormat(const char* format, ...) {
  va_list values;
  va_start(values, format);
  const BoundedText bounded = BoundedFormatV(format, values);
  va_end(values);
  return bounded;
}

int PrintFormatted(int controls, int fg, int bg, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const BoundedText formatted = BoundedFormatV(format, args);
  va_end(args);
  const char* const buffer = formatted.text;
  if (controls == 0) {
    PutString(buffer, fg, bg);
    return 0;
  }
  for (const char* p = buffer; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (ch >= ' ') {
      PutCharAttrAdvance(ch, fg, bg);
    } else if (ch == '\t') {
      int row = 0, col = 0;
      GetCursor(&row, &col);
      const int blanks = kTabStop - col % kTabStop;
      for (int i = 0; i < blanks; ++i) PutCharAttrAdvance(' ', fg, bg);
    } else {
      PutTty(ch);
      if (ch == '\n') PutTty('\r');
    }
  }
  return 0;
}

int CursorLeft() {
  int row = 0, col = 0;
  GetCursor(&row, &col);
  if (col == 0) return -1;
  SetCursor(row, col - 1);
  return 0;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t word = 0;
  uint8_t bytes[2];
  CopyBytes(2, pc::RealPointer(segment, offset), bytes);
  word = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return word;
}

int PokeByte(uint16_t segment, uint16_t offset, int value) {
  const uint8_t byte = static_cast<uint8_t>(value);
  CopyBytes(1, &byte, pc::RealPointer(segment, offset));
  return 0;
}

void QueueKeys(const char* text) {
  FlushKeys();
  int length = 0;
  // The character byte of each ring entry; the scan codes stay as they were.
  while (length < KEY_QUEUE_CAPACITY && text[length]) {
    PokeByte(pc::BIOS_DATA_SEGMENT, static_cast<uint16_t>(pc::BDA_KEYBOARD_RING + 2 * length),
             static_cast<uint8_t>(text[length]));
    ++length;
  }
  // Only the pointers' low bytes: the high bytes are 0 for the standard ring.
  PokeByte(pc::BIOS_DATA_SEGMENT, pc::BDA_KEYBOARD_HEAD, pc::BDA_KEYBOARD_RING);
  PokeByte(pc::BIOS_DATA_SEGMENT, pc::BDA_KEYBOARD_TAIL, pc::BDA_KEYBOARD_RING + 2 * length);
}
