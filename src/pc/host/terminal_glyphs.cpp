/*
 * Gives each code page 437 byte a form that a terminal without UTF-8 can show, and tells whether
 * the locale is UTF-8. Cp437ToNarrow picks an ASCII look by range, then searches a list for a
 * line-drawing letter. Both go back together, so the caller keeps a fallback. The tables are
 * constant and no state is kept.
 */
#include "pc/host/terminal_glyphs.h"

#include <langinfo.h>

#include <cstring>
#include <strings.h>

namespace pc {
namespace {

// The ASCII look of every code page 437 byte: 0x00-0x1F, then 0x80-0xFF (0x20-0x7E are ASCII).
constexpr char kLowAscii[] = " oo****o#oooodd*><|!PS_|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 0x80 Ç … ƒ
    "aiounNao?--//!<>:#%|++++++|+++++"  // 0xA0 á … », 0xB0 ░ … ┐
    "++++-++++++++-+++++++++++++#####"  // 0xC0 └ … ▀
    "aBGpSsutFTOd8fen=+><||/~o..vn2# "; // 0xE0 α … nbsp
// Each size counts the closing NUL: 32 + 1 and 128 + 1. A character lost from a table would shift
// the later looks by one.
static_assert(sizeof kLowAscii == 33 && sizeof kHighAscii == 129);

struct LineDrawing {
  uint8_t byte;
  char letter;
};

// Single and double lines both map to the terminal's single lines: it has no double ones.
constexpr LineDrawing kLineDrawing[] = {
    {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'},                            // lines
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},                            // ┌
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB7, 'k'}, {0xB8, 'k'},                            // ┐
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD3, 'm'}, {0xD4, 'm'},                            // └
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'},                            // ┘
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},                            // ├
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},                            // ┤
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},                            // ┬
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},                            // ┴
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},                            // ┼
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},                                         // ░▒▓
    {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xFE, '0'},  // █▄▌▐▀■
    {0x10, '+'}, {0x1A, '+'}, {0x11, ','}, {0x1B, ','},                            // ► → ◄ ←
    {0x1E, '-'}, {0x18, '-'}, {0x1F, '.'}, {0x19, '.'},                            // ▲ ↑ ▼ ↓
    {0x04, '`'}, {0x07, '~'}, {0xF9, '~'}, {0xF8, 'f'}, {0xF1, 'g'},               // ♦ • ∙ ° ±
    {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},                            // ≤ ≥ π £
};

}  // namespace

NarrowGlyph Cp437ToNarrow(uint8_t byte) {
  char ascii = ' ';
  if (byte < 0x20) {
    ascii = kLowAscii[byte];
  } else if (byte < 0x7F) {
    ascii = static_cast<char>(byte);
  } else if (byte == 0x7F) {
    // 0x7F lies between the two tables, and in ASCII it is the control code DEL, so it can't pass
    // through as itself.
    ascii = '^';  // ⌂
  } else {
    ascii = kHighAscii[byte - 0x80];
  }
  for (const LineDrawing& d : kLineDrawing) {
    // 0xDA has the ASCII look kHighAscii[90], '+', and the letter 'l', giving {'l', '+'}; 'A'
    // matches no entry and gives {0, 'A'}.
    if (d.byte == byte) return {d.letter, ascii};
  }
  return {0, ascii};
}

bool LocaleIsUtf8() {
  const char* set = nl_langinfo(CODESET);
  // Systems differ in case and hyphen. A call made before setlocale sees the "C" locale, not the
  // user's.
  return set && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
}

}  // namespace pc
