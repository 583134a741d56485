// Folder tui/menus/: the menu bar and its pull-downs and the question box; the titles they show
// are their callers' (the program's are in program_menus/). They stand on tui/entry/ (the
// cursor shape) and tui/screen/, where the help lines and hot letters they share with the pick
// lists lie.
//
// The pull-down menu bar: titles spread over the bar row, a help line for the selected title,
// pull-downs of items under the titles, keys, hot letters and the mouse.
#pragma once

#include "tui/screen/menu_parts.h"
#include "tui/screen/rectangles.h"

// A menu command: no arguments, no result.
using MenuCommand = void (*)();

// One title of the bar.
struct MenuEntry {
  const char* title;            // as shown on the bar, blanks included
  const char* const* items;     // the pull-down's item texts, top to bottom
  int itemCount;                // 0: no pull-down, Enter runs command 0 at once
  int visibleRows;              // item rows shown (the program shows all of them)
  int fg, bg;                   // pull-down colours
  int frameStyle;               // the pull-down's FrameStyle
  const MenuCommand* commands;  // command i runs when item i is chosen; may be null
  const HelpLine* itemHelp;     // one per item
};

// PullDown results besides an item index.
inline constexpr int PULLDOWN_ESCAPE = -1;
inline constexpr int PULLDOWN_LEFT = -2;
inline constexpr int PULLDOWN_RIGHT = -3;
inline constexpr int PULLDOWN_OTHER_TITLE = -4;

// MenuBar results besides a title index.
inline constexpr int MENUBAR_NO_MEMORY = -1;
inline constexpr int MENUBAR_TOO_WIDE = -2;

// Runs the bar until Escape, the right mouse button on the bar row, or a title without items and
// commands is chosen. Answers the index of the last title chosen (−1 none), −1 out of memory,
// −2 when the titles do not fit; lastResult gets −1 and then every PullDown result.
int MenuBar(const char* heading, int headingBelow, int barRow, int barFg, int barBg, int selectFg,
            int selectBg, const MenuEntry* entries, int entryCount, int boxStyle, int keepBar,
            const HelpLine* titleHelp, int* lastResult);

// What the program does while its menu waits for the user (the live overview): wait runs at
// each poll of the bar and of its open pull-down, before the keyboard is looked at, and never
// while a command runs; commandDone runs after each command the bar has run. Null members do
// nothing; none are set until the program sets them.
struct MenuWaitHooks {
  void (*wait)() = nullptr;
  void (*commandDone)() = nullptr;
};
void SetMenuWaitHooks(const MenuWaitHooks& hooks);
// Runs the wait hook (the polls of the bar and of the pull-downs call it).
void RunMenuWait();

// Runs draw as if the open pull-down were not on the screen: what draw changes under the
// pull-down and its shadow is what the screen gets back when the pull-down closes, and the
// pull-down and its shadow stay on top as they were. With no pull-down open, draw just runs.
// draw must not wait or poll: with no safe point between, the terminal never shows the screen
// without the pull-down, only the cells that changed around it.
void DrawUnderMenus(void (*draw)());

// The pull-down of one title: the chosen item's index, or one of the PULLDOWN_ results.
int PullDown(int barRow, const int* firstColumns, const int* lastColumns, int current,
             int entryCount, int top, int left, const char* const* items, int itemCount,
             int visibleRows, int fg, int bg, int frameStyle, const HelpLine* itemHelp);
