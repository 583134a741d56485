// The virtual PC's keyboard: the BIOS ring in the BIOS data area (15 keys) and, behind it, the
// keys the host delivered while the ring was full, so that none is lost.
#pragma once

#include <cstdint>

namespace pc {

// Scan codes of the keys the program knows.
namespace scan {
inline constexpr uint8_t kEscape = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C;
inline constexpr uint8_t kCtrlC = 0x2E, kSpace = 0x39;
inline constexpr uint8_t kF1 = 59, kF10 = 68;
inline constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79;
inline constexpr uint8_t kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
inline constexpr uint8_t kShiftTab = 0x0F;
}  // namespace scan

// A key as the keyboard interrupt would store it: character code and scan code.
void PushKey(uint8_t character, uint8_t scanCode);
// A code page 437 character with the scan code of its key on a US keyboard.
void PushCharacter(uint8_t character);
// An extended key: character code 0 and scan code.
void PushExtendedKey(uint8_t scanCode);

// Moves held-back keys into the ring while it has room; true when any moved.
bool FeedKeyboardRing();

bool KeyInRing();
// Takes the key at the ring's head: character in the low byte, scan code in the high byte.
uint16_t TakeKeyFromRing();
uint16_t PeekKeyInRing();

void ResetKeyboard();

}  // namespace pc
