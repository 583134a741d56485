// Keys read through the keyboard BIOS with one key code: an ordinary key is its character code
// (1-255), an extended key the negative of its scan code, Ctrl+C and Ctrl+Break −3, F1 and keys
// refused by a filter 0.
#pragma once

inline constexpr int KEYCODE_ENTER = 13;
inline constexpr int KEYCODE_ESCAPE = 27;
inline constexpr int KEYCODE_TAB = 9;
inline constexpr int KEYCODE_BACKSPACE = 8;
inline constexpr int KEYCODE_BLANK = 32;
inline constexpr int KEYCODE_CTRL_C = -3;
inline constexpr int KEYCODE_SHIFT_TAB = -15;
inline constexpr int KEYCODE_F1 = -59;
inline constexpr int KEYCODE_F2 = -60;
inline constexpr int KEYCODE_F10 = -68;
inline constexpr int KEYCODE_HOME = -71;
inline constexpr int KEYCODE_UP = -72;
inline constexpr int KEYCODE_PAGE_UP = -73;
inline constexpr int KEYCODE_LEFT = -75;
inline constexpr int KEYCODE_RIGHT = -77;
inline constexpr int KEYCODE_END = -79;
inline constexpr int KEYCODE_DOWN = -80;
inline constexpr int KEYCODE_PAGE_DOWN = -81;
inline constexpr int KEYCODE_INSERT = -82;
inline constexpr int KEYCODE_DELETE = -83;

// The character of Ctrl+C, which reads as KEYCODE_CTRL_C.
inline constexpr int CHARACTER_CTRL_C = 3;

// ReadKey filter modes.
inline constexpr int KEYS_ALL = 0;
inline constexpr int KEYS_LETTERS = 1;
inline constexpr int KEYS_DIGITS = 2;

// A hook an extended key passes through; it answers the key to use (0 swallows it).
using KeyHook = int (*)(int key);
// F1 … F10; F1's hook swallows the key, the others leave it.
extern KeyHook FunctionKeyHooks[10];
// Every other extended key.
extern KeyHook DefaultKeyHook;

// The task run while the program waits for a key (the clock line); none until one is set.
using IdleProc = void (*)();
void SetIdleTask(IdleProc task);
void RunIdleTask();

int KeyAvailable();
int ReadKeyRaw(int* code);
void FlushKeys();
int ReadKey(int mode);
// −1 no key (key unchanged); 0 an ordinary key (0 for F1); 1 an extended key, positive scan code.
int PollKey(int* key);
// PollKey as one key code (an extended key the negative of its scan code): false, with key
// unchanged, when no key is waiting.
bool PollKeyCode(int* key);
