// How a code page 437 character is drawn on a terminal whose character set is not UTF-8: with the
// terminal's own line-drawing set where it has the shape, otherwise as the closest ASCII character.
#pragma once

#include <cstdint>

namespace pc {

struct NarrowGlyph {
  // The line-drawing character (the VT100 alternate set's letter, as ncurses' ACS_* names them:
  // 'q' a horizontal line, 'l' a top left corner, '0' a block, …), or 0 when there is none.
  char lineDrawing;
  // The ASCII character shown when lineDrawing is 0, and the terminal's fallback otherwise.
  char ascii;
};

NarrowGlyph Cp437ToNarrow(uint8_t byte);

// True when the locale's character set (LC_CTYPE, as set by setlocale) is UTF-8.
bool LocaleIsUtf8();

}  // namespace pc
