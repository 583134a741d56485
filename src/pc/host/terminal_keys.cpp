#include "pc/host/terminal_keys.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>

#include <cstdint>
#include <cwchar>

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace pc {
namespace {

struct KeySpelling {
  const char* sequence;
  int key;
};

constexpr KeySpelling kSpellings[] = {
    // Home and End: VT220 and tmux/PuTTY (1~ 4~), rxvt (7~ 8~), xterm normal and application mode.
    {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END}, {"\033[8~", KEY_END}, {"\033[F", KEY_END}, {"\033OF", KEY_END},
    {"\033[2~", KEY_IC}, {"\033[3~", KEY_DC}, {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    // Arrows in normal and application cursor mode.
    {"\033[A", KEY_UP}, {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP}, {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    {"\033[Z", KEY_BTAB}, {"\033OM", KEY_ENTER},
    // F1-F4: xterm (OP-OS), VT220/rxvt (11~-14~), the Linux console ([[A-[[E with F5).
    {"\033OP", KEY_F(1)}, {"\033OQ", KEY_F(2)}, {"\033OR", KEY_F(3)}, {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)}, {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)}, {"\033[[D", KEY_F(4)}, {"\033[[E", KEY_F(5)},
    {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
};

}  // namespace

void DefineCommonKeySpellings() {
  for (const KeySpelling& s : kSpellings) define_key(s.sequence, s.key);
}

void PushCursesKey(int key) {
  switch (key) {
    case KEY_UP: PushExtendedKey(SCAN_UP); break;
    case KEY_DOWN: PushExtendedKey(SCAN_DOWN); break;
    case KEY_LEFT: PushExtendedKey(SCAN_LEFT); break;
    case KEY_RIGHT: PushExtendedKey(SCAN_RIGHT); break;
    case KEY_HOME: PushExtendedKey(SCAN_HOME); break;
    case KEY_END: PushExtendedKey(SCAN_END); break;
    case KEY_PPAGE: PushExtendedKey(SCAN_PAGE_UP); break;
    case KEY_NPAGE: PushExtendedKey(SCAN_PAGE_DOWN); break;
    case KEY_IC: PushExtendedKey(SCAN_INSERT); break;
    case KEY_DC: PushExtendedKey(SCAN_DELETE); break;
    case KEY_BTAB: PushExtendedKey(SCAN_SHIFT_TAB); break;
    case KEY_BACKSPACE: PushKey(8, SCAN_BACKSPACE); break;
    case KEY_ENTER: PushKey(13, SCAN_ENTER); break;
    default:
      if (key >= KEY_F(1) && key <= KEY_F(10)) {
        PushExtendedKey(static_cast<uint8_t>(SCAN_F1 + (key - KEY_F(1))));
      }
      // Keys with no PC equivalent (F11, F12, keypad extras, …) are dropped.
      break;
  }
}

namespace {

constexpr uint8_t kEscape = 27;

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool TypedBytes::Take(uint8_t byte, uint64_t nowMs) {
  if (!utf8_) {
    const wint_t ch = byte < 0x80 ? byte : btowc(byte);
    return ch == WEOF ? TakeLoneByte(byte) : TakeCharacter(static_cast<char32_t>(ch));
  }
  bool taken = true;
  if (pending_.empty()) pendingSinceMs_ = nowMs;
  pending_ += static_cast<char>(byte);
  for (;;) {
    char32_t ch = 0;
    const int length = DecodeUtf8(pending_, &ch);
    if (length == 0) return taken;  // more of the sequence to come
    if (length > 0) {
      pending_.clear();
      return TakeCharacter(ch) && taken;
    }
    // Not UTF-8: the first byte stands alone, the rest is looked at again.
    taken = TakeLoneByte(static_cast<uint8_t>(pending_[0])) && taken;
    pending_.erase(0, 1);
    if (pending_.empty()) return taken;
  }
}

bool TypedBytes::Flush() {
  bool taken = true;
  for (const char c : pending_) taken = TakeLoneByte(static_cast<uint8_t>(c)) && taken;
  pending_.clear();
  if (escape_) {
    escape_ = false;
    PushKey(kEscape, SCAN_ESCAPE);
  }
  return taken;
}

bool TypedBytes::Settle(uint64_t nowMs) {
  if (!pending_.empty() && nowMs - pendingSinceMs_ < kRestOfSequenceMs) return true;
  return Flush();
}

int64_t TypedBytes::MsUntilSettled(uint64_t nowMs) const {
  if (pending_.empty()) return escape_ ? 0 : -1;
  const uint64_t at = pendingSinceMs_ + kRestOfSequenceMs;
  return nowMs >= at ? 0 : static_cast<int64_t>(at - nowMs);
}

bool TypedBytes::TakeCharacter(char32_t ch) {
  if (escape_) {
    escape_ = false;
    if (ch < 0x80 && IsLetter(static_cast<uint8_t>(ch))) {
      PushAltLetter(static_cast<uint8_t>(ch));
      return true;
    }
    PushKey(kEscape, SCAN_ESCAPE);
  }
  if (ch == kEscape) {
    escape_ = true;
    return true;
  }
  if (ch == 127) {
    PushKey(8, SCAN_BACKSPACE);
    return true;
  }
  const int byte = UnicodeToCp437(ch);
  if (byte < 0) return false;
  PushCharacter(static_cast<uint8_t>(byte));
  return true;
}

// A byte that is no character: a letter with the eighth bit set is Alt+letter.
bool TypedBytes::TakeLoneByte(uint8_t byte) {
  if (escape_) {
    escape_ = false;
    PushKey(kEscape, SCAN_ESCAPE);
  }
  const uint8_t low = byte & 0x7F;
  if (byte < 0x80 || !IsLetter(low)) return false;
  PushAltLetter(low);
  return true;
}

}  // namespace pc
