// Keys from the terminal: the escape sequences of the common terminal families, and curses key
// codes turned into the PC's (character, scan code) pairs.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// Teaches the current curses screen every common spelling of Home, End, Insert, Delete, Page
// Up/Down, the arrows, F1-F10 and Shift+Tab (xterm, VT220, rxvt, the Linux console, tmux, PuTTY),
// whatever the terminfo entry says, so that none arrives as Escape and typed characters.
void DefineCommonKeySpellings();

// Puts a curses function key (KEY_UP, KEY_F(3), …) into the keyboard as the PC key; keys with no
// PC equivalent are dropped.
void PushCursesKey(int key);

// The bytes typed at the terminal (what curses gives that is no key code) into the keyboard:
// UTF-8 characters, or the locale's own single-byte ones, as their code page 437 keys; Escape
// followed at once by a letter, and a letter with the eighth bit set where that byte is no
// character, as the PC's Alt+letter (what terminals send for Alt+letter).
class TypedBytes {
 public:
  explicit TypedBytes(bool utf8) : utf8_(utf8) {}
  // false when the byte ended a character that code page 437 has not: nothing is pushed.
  bool Take(uint8_t byte, uint64_t nowMs);
  // A key code comes next: what was typed before it is complete (an Escape waiting for its
  // letter is the Escape key, an unfinished UTF-8 sequence single bytes). false as Take.
  bool Flush();
  // No more bytes have arrived: an Escape alone (curses waited for its sequence) is the Escape
  // key; an unfinished UTF-8 sequence is single bytes once the rest has not come for a while (a
  // letter with the eighth bit set may begin one). false as Take.
  bool Settle(uint64_t nowMs);
  // Milliseconds until Settle decides what is left, or −1 when nothing is.
  int64_t MsUntilSettled(uint64_t nowMs) const;

 private:
  bool TakeCharacter(char32_t ch);
  bool TakeLoneByte(uint8_t byte);

  static constexpr uint64_t kRestOfSequenceMs = 25;  // as long as curses waits after an Escape
  bool utf8_;
  bool escape_ = false;  // an Escape came last: a letter now makes it Alt+letter
  std::string pending_;  // the start of a UTF-8 sequence
  uint64_t pendingSinceMs_ = 0;
};

}  // namespace pc
