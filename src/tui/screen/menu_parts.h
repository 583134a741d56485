// What the menu bar, its pull-downs and the pick lists share: help lines, hot letters and the
// count of running menus and lists. They live here, under both the menus and the data entry, so
// that neither of those folders needs the other for them.
#pragma once

#include "tui/screen/rectangles.h"
#include "tui/screen/video.h"

// A one-line description shown while its title or item is selected.
struct HelpLine {
  const char* text = nullptr;  // null: nothing is shown
  int fg = CGA_LIGHT_GREY;
  int bg = CGA_BLACK;
  int row = 24;
  int col = 1;
};

// Saves the whole row into buffer (SCREEN_ROW_BYTES) and writes the text at (row, col), cut at the
// screen's right edge so that it stays on the row saved. RestoreRect of the row from the same
// buffer takes it off.
void ShowHelpLine(int row, int col, int fg, int bg, CellBuffer* buffer, const char* text);

// The help line of a menu or list: one at a time on the screen, over the row it stands on, which
// it gives back when it goes. Its owner gives the buffer for that row (SCREEN_ROW_BYTES).
struct HelpLineSpot {
  CellBuffer* saved = nullptr;
  int row = -1;  // the row of the help line shown, or −1 for none

  // Shows the help line; nothing for null, a line without text or a position off the screen,
  // and nothing while one is shown.
  void Show(const HelpLine* help);
  // Gives the row back, when a help line is shown.
  void TakeOff();
};

// The first character that is not a blank (the last character when all are blanks, 0 for an
// empty text), upper-cased by the rule that a code above 90 is reduced by 32.
int HotLetter(const char* text);
// A key code compared with hot letters: above 90 reduced by 32.
int HotLetterOfKey(int key);

// Hot letters work only when no two in a list are equal (an empty text has none: 0).
bool HotLettersDistinct(const int* letters, int count);

// Running menu bars and pick lists; only the outermost moves the pointer when it opens.
extern int ActiveMenus;
