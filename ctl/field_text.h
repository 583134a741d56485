// The monitor's text fields as kvtctl prints them.
#pragma once

#include <string>
#include <string_view>

// A text field of the monitor (code page 437, as the model's accessors give it) in UTF-8,
// without its padding: trailing blanks and zeros cut.
std::string FieldTextUtf8(std::string_view cp437);
