// The text cursor's shape: shown as the underline, hidden, or any start and end line.
#pragma once

// start and end 0-13, else −1 and nothing done. hidden sets bit 4 of the start line.
int SetCursorShape(int hidden, int start, int end);
void ShowCursor();
void HideCursor();
int IsMonochromeDisplay();
int IsColourDisplay();
// The initial video mode of the equipment word: 2 for 40-column colour, 1 for 80-column colour
// (and for an adapter with its own BIOS), 0 for 80-column monochrome.
int ReadEquipment();
