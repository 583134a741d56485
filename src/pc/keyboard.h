// The virtual PC's keyboard: the BIOS ring in the BIOS data area (15 keys) and, behind it, the
// keys the host delivered while the ring was full, so that none is lost.
#pragma once

#include <cstdint>

namespace pc {

// Scan codes of the keys the program knows.
inline constexpr uint8_t SCAN_ESCAPE = 0x01, SCAN_BACKSPACE = 0x0E, SCAN_TAB = 0x0F;
inline constexpr uint8_t SCAN_ENTER = 0x1C, SCAN_CTRL_C = 0x2E, SCAN_SPACE = 0x39;
inline constexpr uint8_t SCAN_F1 = 59, SCAN_F10 = 68;
inline constexpr uint8_t SCAN_HOME = 71, SCAN_UP = 72, SCAN_PAGE_UP = 73, SCAN_LEFT = 75;
inline constexpr uint8_t SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PAGE_DOWN = 81;
inline constexpr uint8_t SCAN_INSERT = 82, SCAN_DELETE = 83;
inline constexpr uint8_t SCAN_SHIFT_TAB = 0x0F;

// A key as the keyboard interrupt would store it: character code and scan code.
void PushKey(uint8_t character, uint8_t scanCode);
// A code page 437 character with the scan code of its key on a US keyboard.
void PushCharacter(uint8_t character);
// An extended key: character code 0 and scan code.
void PushExtendedKey(uint8_t scanCode);
// Alt with a letter key (either case): character code 0 and the letter's scan code.
void PushAltLetter(uint8_t letter);

// Moves held-back keys into the ring while it has room; true when any moved.
bool FeedKeyboardRing();

bool KeyInRing();
// Takes the key at the ring's head: character in the low byte, scan code in the high byte.
uint16_t TakeKeyFromRing();
uint16_t PeekKeyInRing();

// The program's looks for a key through the BIOS (a check, or one turn of a wait for a key):
// a front end can tell from them that the program is waiting on the keyboard.
void NoteKeyboardLook();
uint32_t KeyboardLooks();

void ResetKeyboard();

}  // namespace pc
