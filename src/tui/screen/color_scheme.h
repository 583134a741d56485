// The program's nine colour pairs, fixed once at start-up: a colour set and a monochrome set.
#pragma once

#include "tui/screen/video.h"

struct ColorPair {
  int fg = CGA_LIGHT_GREY;
  int bg = CGA_BLACK;
};

extern ColorPair AlertColors;        // warning boxes, notices, the link error notice
extern ColorPair AlertButtonColors;  // their buttons, the notices' frames
extern ColorPair TitleColors;        // the title bar, the clock and date
extern ColorPair BarColors;          // the menu bar; the buttons of the file question boxes
extern ColorPair BarSelectColors;    // the menu bar's selected title
extern ColorPair WindowColors;       // pull-downs, About, progress, edit and view windows
extern ColorPair ScreenColors;       // the status overview and the forms on it
extern ColorPair FieldColors;        // a field while it is edited
extern ColorPair HelpColors;         // the help lines

// The colour set in 80-column colour text (mode 3) without the monochrome switch; otherwise, and
// in every other mode, the monochrome set.
void SelectColorScheme(int monochromeSwitch);
