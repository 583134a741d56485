// Folder program_menus/: the program's own menus, above the toolkit's menu bar and below the
// screens, the file commands and app/.
//
// The program's menu titles, in the bar's order: the menu table builds the bar from them, and a
// command that ends by opening its menu again queues the key that opens that title's pull-down.
// One table, so that a title and the key that reopens it cannot part. The toolkit's menu bar
// (tui/menus/) knows no program: it takes these titles as data.
#pragma once

enum MenuTitle { MENU_FILE, MENU_EDIT, MENU_KVT, MENU_DIAGNOSTICS, MENU_QUIT, MENU_TITLES };

// As shown on the bar, blanks included.
inline constexpr const char* MENU_TITLE_TEXTS[MENU_TITLES] = {" File ", " Edit ", " KVT ",
                                                              " Diagnostics", " Quit "};

// Empties the keyboard and queues the title's hot letter in lower case ("f" for " File "), which
// the menu bar reads when the command has returned and opens that title's pull-down.
void ReopenMenu(MenuTitle title);
