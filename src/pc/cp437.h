// Code page 437, the character set of text memory, and Unicode, the terminal's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character a code page 437 byte shows as (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The code page 437 byte of a Unicode character, or −1 when the code page has none.
int UnicodeToCp437(char32_t ch);

// Texts for the host (file names and paths), whose character set is UTF-8. Bytes and characters
// below 0x80 are ASCII both ways, control characters included; code page 437 has a character for
// each of its other bytes, so the UTF-8 of a code page 437 text converts back to it unchanged.
std::string Cp437ToUtf8(std::string_view text);
// The UTF-8 of a code page 437 text as the screen shows it: every byte as its glyph
// (Cp437ToUnicode), so that no control character reaches the terminal; 0 as a blank.
std::string Cp437GlyphsToUtf8(std::string_view text);
// The code page 437 form of a UTF-8 text: "?" for a character the code page lacks and for each
// byte that is not part of a well-formed UTF-8 character.
std::string Utf8ToCp437(std::string_view text);
// The character of the UTF-8 sequence that text begins with: its length in bytes, 0 when text
// is empty or the well-formed beginning of a longer sequence, −1 when it is not well-formed.
int DecodeUtf8(std::string_view text, char32_t* ch);

}  // namespace pc
