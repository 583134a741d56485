#include "pc/keyboard.h"

#include <deque>

#include "pc/memory.h"
#include "pc/safe_point.h"

namespace pc {
namespace {

std::deque<uint16_t>& HeldBack() {
  static std::deque<uint16_t> keys;
  return keys;
}

uint16_t Head() { return PeekWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_HEAD); }
uint16_t Tail() { return PeekWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL); }

// The ring pointers as the BIOS keeps them; anything else written there is put back in range.
uint16_t Sane(uint16_t p) {
  if (p < BDA_KEYBOARD_RING || p >= BDA_KEYBOARD_RING_END || (p - BDA_KEYBOARD_RING) % 2) {
    return BDA_KEYBOARD_RING;
  }
  return p;
}

uint16_t Next(uint16_t p) {
  p = static_cast<uint16_t>(p + 2);
  return p >= BDA_KEYBOARD_RING_END ? BDA_KEYBOARD_RING : p;
}

bool StoreInRing(uint16_t key) {
  const uint16_t tail = Sane(Tail());
  const uint16_t next = Next(tail);
  if (next == Sane(Head())) return false;  // full: 15 keys
  PokeWord16(BIOS_DATA_SEGMENT, tail, key);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL, next);
  return true;
}

// Scan codes of the printable ASCII characters on a US keyboard (0 where there is no key).
uint8_t ScanOfAscii(uint8_t c) {
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      if (rows[r][i] == c || shifted[r][i] == c) return static_cast<uint8_t>(first[r] + i);
    }
  }
  switch (c) {
    case 8: return SCAN_BACKSPACE;
    case 9: return SCAN_TAB;
    case 13: return SCAN_ENTER;
    case 27: return SCAN_ESCAPE;
    case 32: return SCAN_SPACE;
    default: return 0;
  }
}

}  // namespace

void PushKey(uint8_t character, uint8_t scanCode) {
  HeldBack().push_back(static_cast<uint16_t>(character | (scanCode << 8)));
  FeedKeyboardRing();
}

void PushCharacter(uint8_t character) {
  uint8_t scanCode = ScanOfAscii(character);
  if (character == 3) scanCode = SCAN_CTRL_C;
  if (scanCode == 0 && character >= 1 && character <= 26) {
    scanCode = ScanOfAscii(static_cast<uint8_t>('a' + character - 1));  // Ctrl+letter
  }
  PushKey(character, scanCode);
}

void PushExtendedKey(uint8_t scanCode) { PushKey(0, scanCode); }

void PushAltLetter(uint8_t letter) { PushExtendedKey(ScanOfAscii(letter)); }

bool FeedKeyboardRing() {
  bool moved = false;
  auto& held = HeldBack();
  while (!held.empty() && StoreInRing(held.front())) {
    held.pop_front();
    moved = true;
  }
  return moved;
}

bool KeyInRing() { return Sane(Head()) != Sane(Tail()); }

uint16_t PeekKeyInRing() { return KeyInRing() ? PeekWord16(BIOS_DATA_SEGMENT, Sane(Head())) : 0; }

uint16_t TakeKeyFromRing() {
  if (!KeyInRing()) return 0;
  const uint16_t head = Sane(Head());
  const uint16_t key = PeekWord16(BIOS_DATA_SEGMENT, head);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_HEAD, Next(head));
  NoteActivity();
  FeedKeyboardRing();
  return key;
}

namespace {
uint32_t gKeyboardLooks = 0;
}  // namespace

void NoteKeyboardLook() { ++gKeyboardLooks; }
uint32_t KeyboardLooks() { return gKeyboardLooks; }

void ResetKeyboard() {
  HeldBack().clear();
  PokeWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_HEAD, BDA_KEYBOARD_RING);
  PokeWord16(BIOS_DATA_SEGMENT, BDA_KEYBOARD_TAIL, BDA_KEYBOARD_RING);
}

}  // namespace pc
