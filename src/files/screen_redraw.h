// What a file command draws again once it is done with the screen: after Open Setup has loaded a
// file, and after the directory view's "No files found" notice. The program installs the status
// overview's values at start-up (the file commands know no screens); until then nothing is drawn.
#pragma once

using ScreenRedraw = void (*)();

void SetScreenRedraw(ScreenRedraw redraw);
// Runs the installed redraw, if any.
void RedrawScreen();
