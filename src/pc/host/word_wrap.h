// Breaking a text into lines of a width, between words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The text's words in lines of at most width characters, broken at blanks; a word longer than the
// width is cut. At least one line.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace pc
