// The field helpers of the edit screens: each edits one value in place at its row and column,
// with the old value typed in for the user through the keyboard buffer, and takes the new value
// only when the edit ends with Enter or Tab. Also the download question the three edit commands
// share, the confirmation notice of the commands that talk to the monitor, and value cells of
// fixed width for the edit windows.
//
// The old value is typed in only when it fits its field as typed keys: a value from the monitor
// or a file that is too long for the field (1e30, a text without its terminating zero, 1500 in a
// three-digit field), that the editor would not take as typed (NaN, infinity) or that holds a
// key the editor acts on (Enter, Tab, Escape, Backspace, Ctrl+C inside a text) starts the field
// empty instead, its cells blanked.
#pragma once

#include <cstdint>
#include <string>

#include "tui/screen/color_scheme.h"

// A number field's width in digits and the values it takes (minimum to maximum).
struct NumberRange {
  int width;
  int minimum, maximum;
};

// 1 when a field helper's result takes the new value: Enter or Tab (positive and not Escape).
// Escape, the navigation keys and the range errors leave the old value.
int FieldValueTaken(int result);

// Each helper paints the field's cells in FieldColors, types the old value in when its table
// says so, edits with Escape as the stop character, no beep, both erase keys and the field kept
// open when full, then paints the cells back in formColors (the form the field belongs to). The
// result is the editor's (the key that ended the edit, 27 for Escape, or a negative code); the
// value is written only when FieldValueTaken(result).

// width 1 to 15 characters of *text, always typed in; afterwards the field's text is written at
// (row, col) with format (for example "%-12s"), cut to width characters. width + 1 cells.
int EditTextField(int row, int col, int width, std::string* text, const char* format,
                  const ColorPair& formColors);
// Typed in only when *value is above 0, with format (for example "%06.4f").
// integerDigits + fractionDigits + 1 cells.
int EditRealField(int row, int col, int integerDigits, int fractionDigits, float* value,
                  float minimum, float maximum, const char* format, const ColorPair& formColors);
// Typed in only when *value is above 0, with "%d". width cells.
int EditSignedField(int row, int col, int width, int16_t* value, int16_t minimum, int16_t maximum,
                    const ColorPair& formColors);
// Always typed in, zero-padded to width ("%0*u"). width cells.
int EditUnsignedField(int row, int col, int width, uint16_t* value, uint16_t minimum,
                      uint16_t maximum, const ColorPair& formColors);
// EditUnsignedField on a 16-bit copy; the low byte is stored back. minimum and maximum 0–255.
int EditByteField(int row, int col, int width, uint8_t* value, uint8_t minimum, uint8_t maximum,
                  const ColorPair& formColors);

// Asks the lines (at most 29 characters each) before a write to the monitor, YES/NO with "NO"
// selected: 1 for YES, 0 for NO (or a box that cannot be opened). Keys typed before the
// question are dropped.
int ConfirmWrite(const char* const* lines, int lineCount);
// ConfirmWrite of "  DOWNLOAD CHANGES TO KVT?".
int ConfirmDownload();

// Window shadows as the edit screens switch them around their pick lists: off, or on below and
// to the right in light grey on black, characters kept.
void WindowShadowsOff();
void WindowShadowsOn();

// The one-line notice of a command at row 8, column 30 for 3 seconds.
void ShowCommandNotice(const char* text);

// Writes text in exactly width cells at (row, col) in colors: blanks after a shorter text, a
// longer one cut.
void PutCells(int row, int col, int width, const ColorPair& colors, const char* text);
// A value formatted with format in exactly width cells; a text longer than width (a value out of
// its range) shows as width '*'s.
void PutFormattedCells(int row, int col, int width, const ColorPair& colors, const char* format,
                       ...) __attribute__((format(printf, 5, 6)));
