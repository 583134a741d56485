// Windows: a framed rectangle that opens over the screen with a growing animation, takes text
// inside it, and closes with a shrinking one, giving back exactly the screen it covered. There is
// no list of windows: callers close them in the reverse order of opening.
#pragma once

#include <cstdint>

#include "tui/screen/rectangles.h"
#include "tui/screen/shadow.h"

// Cells by which each edge moves per frame of the growing and shrinking animations.
inline constexpr int AnimationStep = 1;

// The growing and shrinking animations of the pop-ups that save the screen under them (windows
// and the question box). One frame is its rectangle blanked in the fill colours and framed in
// the frame colours and style; the look says in which order, and whether style 0 is framed too.
struct AnimationLook {
  int fillFg, fillBg;
  int frameFg, frameBg;
  FrameStyle frameStyle;
  bool frameFirst;   // the frame first, then the blank over the whole rectangle
  bool frameAlways;  // style 0 framed too (character 0 in every frame cell)
};

// Frames from the middle of the rectangle out to its edges, each edge AnimationStep cells
// further out per frame, until a frame would be the rectangle itself (not drawn). The first
// frame is the middle cell or a little more (a rectangle below 3 × 5 never reaches outside).
void GrowAnimation(int top, int left, int bottom, int right, const AnimationLook& look);

// Frames from the rectangle's edges in towards its middle: each frame is drawn and then the
// saved screen (saved: the whole rectangle) copied back, so that it shows only until then. The
// right edge and then the left move in by AnimationStep while they are more than columnsApart
// apart, the bottom and then the top while more than rowsApart. The first frame is the whole
// rectangle, drawn even when it is already that small. 1 when an edge moved, else 0.
int ShrinkAnimation(int top, int left, int bottom, int right, int columnsApart, int rowsApart,
                    const AnimationLook& look, const CellBuffer* saved);

struct Window {
  int16_t left, top, right, bottom;  // frame included
  int16_t fillFg, fillBg;            // the inside
  int16_t frameFg, frameBg;
  int16_t curCol, curRow;  // absolute screen position of the next WindowPrint
  FrameStyle frameStyle;
  CellBuffer* saved;     // the screen under the window
  WindowShadow* shadow;  // or null
};

// At least 3 rows and 5 columns. Null, with nothing drawn, when memory runs out.
Window* OpenWindow(int top, int left, int bottom, int right, FrameStyle frameStyle, int fillFg,
                   int fillBg, int frameFg, int frameBg);
// Gives back the screen under the window and its shadow and frees it. 1 when the shrinking
// animation drew at least one frame of its own, else 0 (also for null).
int CloseWindow(Window* window);
// row and col count from the first inside cell. 0 with the cursor moved there, or −1 (nothing
// changed) for a position outside the window.
int WindowGoto(Window* window, int row, int col);
// Writes at the cursor, cut before the window's right column; no wrapping.
void WindowPrint(Window* window, const char* text, int fg, int bg);
