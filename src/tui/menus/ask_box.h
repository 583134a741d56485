// The modal question box: a framed box with a few lines of text and one row of push buttons that
// opens with a growing animation, lets the user choose a button with the keyboard or the mouse,
// and gives back the screen it covered as it shrinks away.
#pragma once

#include "tui/screen/rectangles.h"

// Which buttons the box shows, numbered from 0 at the left.
using ButtonSet = int;
inline constexpr ButtonSet YesNo = 0;        // "YES", "NO"
inline constexpr ButtonSet OkCancel = 1;     // "OK", "CANCEL"
inline constexpr ButtonSet YesNoCancel = 2;  // "YES", "NO", "CANCEL"

// AskBox's answer when its screen buffer cannot be allocated (or the box does not fit the
// screen): nothing has been drawn.
inline constexpr int ASKBOX_FAILED = -1;

// Text lines the box shows at most characters of: the inner width, so that no line runs over the
// right frame.
inline constexpr int ASKBOX_LINE_WIDTH = 29;

// The box is 31 columns wide (29 without a frame) and lineCount + 7 rows high, from (top, left).
// Text and frame in textFg/textBg, buttons in buttonFg/buttonBg. Answers the chosen button's index
// (0 to 2) or ASKBOX_FAILED.
int AskBox(ButtonSet buttons, int top, int left, FrameStyle frameStyle, int textFg, int textBg,
           int buttonFg, int buttonBg, const char* const* lines, int lineCount);

// One button's outline: double line when focused, single line otherwise. The cursor stays where
// it was.
void ButtonFrame(int top, int left, int bottom, int right, int fg, int bg, int focused);
