// Operations on screen rectangles shared by windows, the menu bar, question boxes and pick lists:
// frames, saving, restoring and swapping the cells of a rectangle, clearing and scrolling; the
// switch between blinking and bright backgrounds; the mouse pointer's position.
#pragma once

#include <cstdint>

// A frame: 0 none, −1 single line, −2 double line, any other value that character for all six
// pieces.
using FrameStyle = int16_t;
inline constexpr FrameStyle FRAME_NONE = 0;
inline constexpr FrameStyle FRAME_SINGLE = -1;
inline constexpr FrameStyle FRAME_DOUBLE = -2;

// The cells of a rectangle, row by row from the top, each row left to right, two bytes a cell
// (character, then attribute): rows × columns × 2 bytes.
using CellBuffer = uint8_t;

// The bytes of one whole screen row (80 cells).
inline constexpr int SCREEN_ROW_BYTES = 80 * 2;

// Number of bytes a CellBuffer of the rectangle needs.
inline constexpr int CellBufferSize(int top, int left, int bottom, int right) {
  return (bottom - top + 1) * (right - left + 1) * 2;
}

// Coordinates are absolute rows 0–24 and columns 0–79; rectangles lie on the screen.

// right ≥ left + 2, or right = left. Characters and attributes of every frame cell are replaced;
// the cursor is left where it was.
void DrawFrame(int top, int left, int bottom, int right, int fg, int bg, FrameStyle style);
// −1 in a CGA graphics mode (nothing copied), else 0.
int SaveRect(int top, int left, int bottom, int right, CellBuffer* buffer);
int RestoreRect(int top, int left, int bottom, int right, const CellBuffer* buffer);
// Exchanges the screen rectangle and the buffer: 0, or −1 (nothing changed) out of memory.
int SwapRect(int top, int left, int bottom, int right, CellBuffer* buffer);
// Scrolls the rectangle up (down 0) or down by lines through the video BIOS, blanking the rows
// that come in with the fg/bg attribute; 0 lines blanks it all. −1, nothing drawn, for a
// rectangle off the screen or lines outside 0 to its height.
int ScrollRect(int lines, int fg, int bg, int top, int left, int bottom, int right, int down);
// on: attribute bit 7 gives a bright background; off: it makes the character blink.
void SetBackgroundIntensity(int on);

// Mouse driver units per character cell, both ways: 640 / 79 and 200 / 24 in integer division.
// A cell's column is x / MOUSE_UNITS_PER_CELL, and its driver position column ×
// MOUSE_UNITS_PER_CELL; rows likewise.
inline constexpr int MOUSE_UNITS_PER_CELL = 8;

// The mouse driver's position (MOUSE_UNITS_PER_CELL units a cell) and button states (0 or 1).
// A button reads as down from its press to its release, and a press reads as down at least once
// even when its release came before the read. So a quick click, which the terminal gives as a
// press and then a release at two successive polls, reads as down once and as up at the next
// read: the menus, lists and question boxes, which act on a button down (never on a release),
// take every click once. Only with a driver.
void ReadPointer(int* x, int* y, int* leftDown, int* rightDown);
void MovePointer(int x, int y);
// MovePointer onto the cell.
void MovePointerToCell(int row, int col);
