// The lines of a plain-text report: each written in code page 437, as the screens hold their
// texts, and given out as UTF-8 with every byte as the glyph the screen shows for it (no control
// character reaches the terminal), without trailing blanks, each ended by '\n'.
#pragma once

#include <string>
#include <vector>

class ReportLines {
 public:
  void Add(const std::string& cp437Line) { lines_.push_back(cp437Line); }
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};
