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

uint16_t Head() { return PeekWord16(kBiosDataSegment, kBdaKeyboardHead); }
uint16_t Tail() { return PeekWord16(kBiosDataSegment, kBdaKeyboardTail); }

// The ring pointers as the BIOS keeps them; anything else written there is put back in range.
uint16_t Sane(uint16_t p) {
  if (p < kBdaKeyboardRing || p >= kBdaKeyboardRingEnd || (p - kBdaKeyboardRing) % 2) {
    return kBdaKeyboardRing;
  }
  return p;
}

uint16_t Next(uint16_t p) {
  p = static_cast<uint16_t>(p + 2);
  return p >= kBdaKeyboardRingEnd ? kBdaKeyboardRing : p;
}

bool StoreInRing(uint16_t key) {
  const uint16_t tail = Sane(Tail());
  const uint16_t next = Next(tail);
  if (next == Sane(Head())) return false;  // full: 15 keys
  PokeWord16(kBiosDataSegment, tail, key);
  PokeWord16(kBiosDataSegment, kBdaKeyboardTail, next);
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
    case 8: return scan::kBackspace;
    case 9: return scan::kTab;
    case 13: return scan::kEnter;
    case 27: return scan::kEscape;
    case 32: return scan::kSpace;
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
  if (character == 3) scanCode = scan::kCtrlC;
  if (scanCode == 0 && character >= 1 && character <= 26) {
    scanCode = ScanOfAscii(static_cast<uint8_t>('a' + character - 1));  // Ctrl+letter
  }
  PushKey(character, scanCode);
}

void PushExtendedKey(uint8_t scanCode) { PushKey(0, scanCode); }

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

uint16_t PeekKeyInRing() { return KeyInRing() ? PeekWord16(kBiosDataSegment, Sane(Head())) : 0; }

uint16_t TakeKeyFromRing() {
  if (!KeyInRing()) return 0;
  const uint16_t head = Sane(Head());
  const uint16_t key = PeekWord16(kBiosDataSegment, head);
  PokeWord16(kBiosDataSegment, kBdaKeyboardHead, Next(head));
  NoteActivity();
  FeedKeyboardRing();
  return key;
}

void ResetKeyboard() {
  HeldBack().clear();
  PokeWord16(kBiosDataSegment, kBdaKeyboardHead, kBdaKeyboardRing);
  PokeWord16(kBiosDataSegment, kBdaKeyboardTail, kBdaKeyboardRing);
}

}  // namespace pc
