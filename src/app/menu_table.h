// The program's menu: five titles, their items, help texts and commands.
#pragma once

#include "program_menus/menu_titles.h"
#include "tui/menus/menu_bar.h"

extern MenuEntry MenuTable[MENU_TITLES];
extern HelpLine TitleHelp[MENU_TITLES];

// Writes HelpColors into every help line and WindowColors into every entry, and sets the shadow
// of every window opened afterwards (below and right, light grey on black, characters kept).
void ApplyMenuColors();
