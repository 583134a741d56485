// The one-line notice: a small framed message in the alert colours, shown for a few seconds after
// a command has talked to the monitor ("KVT SYSTEM DATA UPDATED").
#pragma once

#include "tui/screen/window.h"

// Opens the notice window from (row, col) to (row + 2, col + length + 1) with the text inside.
// 1 when it is on the screen; 0 when the window cannot be opened (nothing drawn). The caller
// closes *window with CloseWindow when it is done (the program's callers wait 3000 ms first).
int OpenNotice(Window** window, const char* text, int row, int col);
