// Text at a position, formatted text at the cursor, small memory helpers and the keystroke queue.
#pragma once

#include <cstdint>

// The formatting buffer of PrintFormatted: a formatted text has at most 159 characters.
inline constexpr int FORMAT_BUFFER_SIZE = 160;
// The BIOS keyboard buffer holds at most this many keys.
inline constexpr int KEY_QUEUE_CAPACITY = 15;

void PutText(const char* text, int fg, int bg, int row, int col);
int PutTextAt(int row, int col, int fg, int bg, const char* text);
// Formats into the 160-byte buffer (longer results are cut at 159 characters) and writes it at
// the cursor. controls 0 writes it as a string; otherwise character by character, with Tab to the
// next multiple of 8 and other control characters through the teletype output.
int PrintFormatted(int controls, int fg, int bg, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int CursorLeft();
uint16_t PeekWord(uint16_t offset, uint16_t segment);
int PokeByte(int value, uint16_t offset, uint16_t segment);
// Empties the keyboard and puts the text's characters in it, to be read as typed keys. Only the
// first 15 characters are queued: the buffer holds no more.
void QueueKeys(const char* text);
