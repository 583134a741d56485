// What the menu bar, its pull-downs and the pick lists share: help lines, hot letters and the
// count of running menus and lists. They live here, under both the menus and the data entry, so
// that neither of those folders needs the other for them.
#pragma once

// A one-line description shown while its title or item is selected.
struct HelpLine {
  const char* text = nullptr;  // null: nothing is shown
  int fg = 7;
  int bg = 0;
  int row = 24;
  int col = 1;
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
