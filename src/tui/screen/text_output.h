// Text at a position, formatted text at the cursor, small memory helpers and the keystroke queue.
#pragma once

#include <cstdarg>
#include <cstdint>

// The formatting buffer of PrintFormatted: a formatted text has at most 159 characters.
inline constexpr int FORMAT_BUFFER_SIZE = 160;

// A formatted text in the formatting buffer: cut at FORMAT_BUFFER_SIZE − 1 characters, empty on an
// encoding error. length is what the whole text would have been (negative on the error).
struct BoundedText {
  char text[FORMAT_BUFFER_SIZE];
  int length;
};
BoundedText BoundedFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
BoundedText BoundedFormatV(const char* format, va_list values);
// The BIOS keyboard buffer holds at most this many keys.
inline constexpr int KEY_QUEUE_CAPACITY = 15;

// The text at (row, col) in fg/bg; the cursor ends after it. Nothing is cut.
void PutText(const char* text, int fg, int bg, int row, int col);
// PutText, answering 0.
int PutTextAt(const char* text, int fg, int bg, int row, int col);
// Formats into the 160-byte buffer (longer results are cut at 159 characters) and writes it at
// the cursor. controls 0 writes it as a string; otherwise character by character, with Tab to the
// next multiple of 8 and other control characters through the teletype output.
int PrintFormatted(int controls, int fg, int bg, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int CursorLeft();
// The word at segment:offset, and the low byte of value stored there (answering 0): the
// arguments in the order of the PC's own memory accessors.
uint16_t PeekWord(uint16_t segment, uint16_t offset);
int PokeByte(uint16_t segment, uint16_t offset, int value);
// Empties the keyboard and puts the text's characters in it, to be read as typed keys. Only the
// first 15 characters are queued: the buffer holds no more.
void QueueKeys(const char* text);
