// Breaking a text into lines of a width, between words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The text's words in lines of at most width characters, broken at blanks; a line never starts
// with a closing punctuation mark (":;,.!?)]}": its word goes down with the word before it). A
// word longer than the width is cut where the line ends, a character earlier when a closing mark
// would start the next line. At least one line.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace pc
