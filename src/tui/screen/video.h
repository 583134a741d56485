// Folder tui/screen/: the text screen toolkit at the bottom of the program: the primitives on
// text memory, keyboard, mouse and speaker through the BIOS, rectangles, windows and their
// animations, shadows, notices, the colour scheme, and the parts that menus and pick lists
// share (menu_parts.h). It stands on the virtual PC (src/pc/) alone; every folder above it may
// use it.
//
// Screen primitives: characters and attributes written straight into text memory, the cursor
// kept in step with the BIOS, cells copied to and from buffers.
#pragma once

#include <cstdint>

inline constexpr int LastRow = 24;
// The video modes of 80 × 25 text: colour (the program's) and the monochrome adapter's.
inline constexpr int VIDEO_MODE_COLOR_TEXT = 3;
inline constexpr int VIDEO_MODE_MONO_TEXT = 7;
inline constexpr int LastColumn = 79;
inline constexpr int SCREEN_COLUMNS = LastColumn + 1;

struct VideoState {
  uint8_t mode = VIDEO_MODE_COLOR_TEXT;
  uint8_t noSnow = 1;  // an EGA or VGA is the active adapter
  uint8_t page = 0;
  uint16_t segment = 0xB800;  // 0xB000 on a monochrome adapter
  uint16_t pageOffset = 0;
  uint16_t cursorOffset = 0;  // byte offset of the cell under the cursor
  uint16_t crtcPort = 0x3D4;
  uint16_t cursor = 0;  // row in the high byte, column in the low byte
  uint16_t columns = 80;
};

extern VideoState Video;
// Allows the retrace waits of the character writers on a colour adapter without EGA/VGA.
extern bool SnowCheck;
// Attribute bit 7 means a bright background instead of blinking (set by SetBackgroundIntensity).
extern bool BrightBackgrounds;

// The sixteen colours of a text attribute.
inline constexpr int CGA_BLACK = 0;
inline constexpr int CGA_BLUE = 1;
inline constexpr int CGA_GREEN = 2;
inline constexpr int CGA_CYAN = 3;
inline constexpr int CGA_RED = 4;
inline constexpr int CGA_MAGENTA = 5;
inline constexpr int CGA_BROWN = 6;
inline constexpr int CGA_LIGHT_GREY = 7;
inline constexpr int CGA_DARK_GREY = 8;
inline constexpr int CGA_LIGHT_BLUE = 9;
inline constexpr int CGA_LIGHT_GREEN = 10;
inline constexpr int CGA_LIGHT_CYAN = 11;
inline constexpr int CGA_LIGHT_RED = 12;
inline constexpr int CGA_LIGHT_MAGENTA = 13;
inline constexpr int CGA_YELLOW = 14;
inline constexpr int CGA_WHITE = 15;
// Added to a foreground, sets the attribute's bit 7: a bright background (as start-up sets the
// screen), or blinking.
inline constexpr int CGA_BRIGHT_BACKGROUND = 16;

// fg 0-15, or 16-31 for bit 7 (blink, or a bright background); bg 0-15.
uint8_t MakeAttribute(int fg, int bg);

void InitVideo();
void SetCursor(int row, int col);
void GetCursor(int* row, int* col);
void GetVideoInfo(int* mode, int* columns, int* page);
void AdvanceCursor();

void PutCharAttr(uint8_t ch, int fg, int bg);
void PutCharAttrAdvance(uint8_t ch, int fg, int bg);
void RepeatCharAttr(int count, uint8_t ch, int fg, int bg);
void RepeatChar(int count, uint8_t ch);
void PutTty(uint8_t ch);
void PutString(const char* text, int fg, int bg);
int PutStringN(const char* text, int fg, int bg, int n);
int FillAttr(int top, int left, int bottom, int right, int fg, int bg);

// screenOffset is a byte offset from the start of text memory; a buffer cell is character, then
// attribute.
void SaveCells(int count, uint16_t screenOffset, uint8_t* buffer);
void RestoreCells(int count, uint16_t screenOffset, const uint8_t* buffer);
void CopyBytes(int count, const void* source, void* destination);
