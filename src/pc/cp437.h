// Code page 437, the character set of text memory, and Unicode, the terminal's.
#pragma once

#include <cstdint>

namespace pc {

// The Unicode character a code page 437 byte shows as (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The code page 437 byte of a Unicode character, or −1 when the code page has none.
int UnicodeToCp437(char32_t ch);

}  // namespace pc
