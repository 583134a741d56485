// Keys from the terminal: the escape sequences of the common terminal families, and curses key
// codes turned into the PC's (character, scan code) pairs.
#pragma once

namespace pc {

// Teaches the current curses screen every common spelling of Home, End, Insert, Delete, Page
// Up/Down, the arrows, F1-F10 and Shift+Tab (xterm, VT220, rxvt, the Linux console, tmux, PuTTY),
// whatever the terminfo entry says, so that none arrives as Escape and typed characters.
void DefineCommonKeySpellings();

// Puts a curses function key (KEY_UP, KEY_F(3), …) into the keyboard as the PC key; keys with no
// PC equivalent are dropped.
void PushCursesKey(int key);

}  // namespace pc
