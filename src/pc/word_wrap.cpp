#include "pc/word_wrap.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// A character that closes what comes before it: a row never starts with one.
bool ClosesAPhrase(char c) { return c != '\0' && std::strchr(":;,.!?)]}", c) != nullptr; }

}  // namespace

std::vector<std::string> WrapWords(std::string_view text, int width) {
  const size_t w = static_cast<size_t>(width < 1 ? 1 : width);
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> rows(1);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    while (!word.empty()) {
      std::string& row = rows.back();
      const size_t need = row.empty() ? word.size() : row.size() + 1 + word.size();
      if (need <= w) {
        if (!row.empty()) row += ' ';
        row += word;
        word.clear();
      } else if (row.empty()) {
        size_t cut = w;
        while (cut > 1 && ClosesAPhrase(word[cut])) --cut;
        row = word.substr(0, cut);
        word.erase(0, cut);
        rows.emplace_back();
      } else if (ClosesAPhrase(word[0]) && row.find(' ') != std::string::npos) {
        // The row's last word goes down with it.
        const size_t blank = row.rfind(' ');
        std::string last = row.substr(blank + 1);
        row.resize(blank);
        rows.emplace_back();
        word = last + ' ' + word;
      } else {
        rows.emplace_back();
      }
    }
  }
  if (rows.size() > 1 && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace pc
