// EditLine: a text edited in place in a field of fixed width at the cursor, with a cursor that
// moves inside the text, insert and overwrite modes (Insert toggles; block and underline
// cursors), erasing on both sides of the cursor, and a view that scrolls sideways when the text
// is longer than the field.
//
// Keys: Home, End, Left, Right move; Backspace erases before the cursor and Delete at it, as the
// erase mode allows; Escape (when neither the stop character nor an exit key) empties the text;
// Up, Down, Page Up, Page Down, Tab and Shift+Tab are ignored unless they are exit keys; a control
// character (below 0x20, 0x7F) is refused; every other code from 1 to 255 is a character. The stop
// character is written at the cursor and ends the text there. A character typed into the last
// position (maxLength − 1) stays there with the cursor on it; with stayOpen 0 it ends the edit with
// EDIT_FIELD_FULL.
#pragma once

#include "tui/entry/field_editor.h"

// maxLength 1 to 2000 and width 1 or more, else EDIT_BAD_LENGTH before anything is drawn. The
// field is width cells from the cursor on its row (the caller keeps them on the screen), painted
// in fg/bg. buffer holds a zero-terminated text and must have room for maxLength + 2 bytes; the
// editor writes at most maxLength + 1 of them (a longer text is cut to maxLength). startEmpty
// non-zero empties it first. Returns the exit key's or the stop character's code, or
// EDIT_FIELD_FULL.
int EditLine(int maxLength, int startEmpty, ExitKeySet exitKeys, char stopChar, int beep,
             EraseMode eraseMode, char* buffer, int stayOpen, int fg, int bg, int width);
