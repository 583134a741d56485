#include "pc/host/word_wrap.h"

namespace pc {

std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines(1);
  if (width < 1) width = 1;
  const auto w = static_cast<size_t>(width);
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    std::string_view word = text.substr(i, end - i);
    i = end;
    while (!word.empty()) {
      std::string& line = lines.back();
      const size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (need <= w) {
        if (!line.empty()) line += ' ';
        line += word;
        word = {};
      } else if (line.empty()) {  // a word wider than a line: cut it
        line += word.substr(0, w);
        word.remove_prefix(w);
        lines.emplace_back();
      } else {
        lines.emplace_back();
      }
    }
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace pc
