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
  bool Take(uint8_t byte);
  // Every byte that has arrived is taken (or a key code comes next): an Escape still waiting
  // for its letter is the Escape key, an unfinished UTF-8 sequence is single bytes. false as
  // Take.
  bool End();

 private:
  bool TakeCharacter(char32_t ch);
  bool TakeLoneByte(uint8_t byte);

  bool utf8_;
  bool escape_ = false;  // an Escape came last: a letter now makes it Alt+letter
  std::string pending_;  // the start of a UTF-8 sequence
};

}  // namespace pc
