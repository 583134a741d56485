// The monitor's text fields as kvtctl prints them.
#pragma once

#include <string>
#include <string_view>

// A text field of the monitor (code page 437, as the model's accessors give it) in UTF-8,
// without its trailing blanks (the accessors stop at the zero). Control bytes come out as the code
// page's glyphs (0x1B as ←), so that no field can send an escape sequence to a terminal.
std::string FieldTextUtf8(std::string_view cp437);

// A float the monitor sent, in the fewest digits that read back as the same float ("0.016", not
// "0.0160000008"); finite values only.
std::string ShortestFloatText(float value);
