// Folder tui/entry/: data entry: the field-editor protocol, the text, number and line editors,
// the cursor shape and the pick lists. They stand on tui/screen/ and tui/datetime/ (a scrolling
// list's pause) alone; the menus stand on them.
//
// The field-editor protocol shared by the text, numeric and line editors (exit key sets, erase
// modes, results), and EditText: a text typed at the cursor, appended to and erased from its end.
//
// The caller prepares the field: paints it in the editing colours, puts the cursor on its first
// cell and shows the cursor. An old value is presented by queueing its characters in the keyboard
// buffer (QueueKeys) so that the editor reads them as typed. Afterwards the caller hides the
// cursor, repaints the field and decides from the result whether to take the value.
#pragma once

#include <cstdint>

// A set of keys that end an edit: the sum of the bits below. Only the low eleven bits are read;
// higher bits name no key.
using ExitKeySet = int;

inline constexpr ExitKeySet EXIT_DOWN = 1024;
inline constexpr ExitKeySet EXIT_UP = 512;
inline constexpr ExitKeySet EXIT_RIGHT = 256;
inline constexpr ExitKeySet EXIT_LEFT = 128;
inline constexpr ExitKeySet EXIT_END = 64;
inline constexpr ExitKeySet EXIT_HOME = 32;
inline constexpr ExitKeySet EXIT_SHIFT_TAB = 16;
inline constexpr ExitKeySet EXIT_TAB = 8;
inline constexpr ExitKeySet EXIT_PAGE_UP = 4;
inline constexpr ExitKeySet EXIT_PAGE_DOWN = 2;
inline constexpr ExitKeySet EXIT_ENTER = 1;

// The sets the edit screens pass: text fields (1567), numeric fields (1663).
inline constexpr ExitKeySet EXIT_TEXT_FIELD =
    EXIT_DOWN | EXIT_UP | EXIT_SHIFT_TAB | EXIT_TAB | EXIT_PAGE_UP | EXIT_PAGE_DOWN | EXIT_ENTER;
inline constexpr ExitKeySet EXIT_NUMERIC_FIELD = EXIT_TEXT_FIELD | EXIT_END | EXIT_HOME;

// 1 when the key code is one of the set's keys, else 0. The set is walked from bit 1024 down to
// bit 1, each bit found being taken off what remains.
int IsExitKey(int key, ExitKeySet exitKeys);

// Which keys erase the last character. Any value other than these three means both.
using EraseMode = int;
inline constexpr EraseMode ERASE_BACKSPACE_ONLY = 0;
inline constexpr EraseMode ERASE_DELETE_ONLY = 1;
inline constexpr EraseMode ERASE_NONE = -1;
inline constexpr EraseMode ERASE_BOTH = 2;

// 1 when the key is Backspace or Delete and the mode lets it erase, else 0.
int EraseKeyAllowed(int key, EraseMode eraseMode);

// A control character: a code below 0x20, or 0x7F. The text editors refuse one typed (it is no
// part of a name, a path or a text the monitor shows), with the tone when they beep.
bool IsControlCharacter(int key);

// Editor results besides the code of the key that ended the edit.
inline constexpr int EDIT_BAD_LENGTH = -1;     // nothing was done
inline constexpr int EDIT_FIELD_FULL = -2;     // full, and not to stay open when full
inline constexpr int EDIT_BAD_RANGE = -3;      // numeric: minimum above maximum; nothing done
inline constexpr int EDIT_BELOW_MINIMUM = -4;  // numeric: value stored, below the minimum
inline constexpr int EDIT_ABOVE_MAXIMUM = -5;  // numeric: value stored, above the maximum

// The longest text the editors take.
inline constexpr int EDIT_MAX_LENGTH = 2000;

// Helpers of the editors: the character written at the cursor (colours kept) and the cursor
// moved on; the cursor moved one column back (never past column 0) and a blank written there.
void EchoFieldChar(uint8_t ch);
void EraseFieldChar();

// The stop character is compared as a signed character with the key code: callers pass Escape.
// A refused key sounds ClickTone when beep is non-zero.
//
// maxLength 1 to 2000, else EDIT_BAD_LENGTH with nothing read or changed. buffer must hold at
// least maxLength + 2 bytes: a full text, the stop character after it and the terminating zero.
// The buffer starts empty; on return it holds the typed text (and the stop character when that
// ended the edit), zero-terminated. With stayOpen 0 the character that fills the field ends the
// edit with EDIT_FIELD_FULL; otherwise further characters are refused. Control characters are
// refused.
int EditText(int maxLength, ExitKeySet exitKeys, char stopChar, int beep, EraseMode eraseMode,
             char* buffer, int stayOpen);
