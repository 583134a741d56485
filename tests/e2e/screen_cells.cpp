#include "screen_cells.h"

#include <cctype>
#include <cstdlib>

namespace e2e {
namespace {

size_t CodePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Applies the parameters of one SGR sequence to fg, bg, bold and reverse.
void ApplySgr(const std::vector<int>& params, Cell& pen) {
  if (params.empty()) {
    pen = Cell{};
    return;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      pen = Cell{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 7) {
      pen.reverse = true;
    } else if (p == 27) {
      pen.reverse = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = p - 30;
    } else if (p == 39) {
      pen.fg = -1;
    } else if (p >= 40 && p <= 47) {
      pen.bg = p - 40;
    } else if (p == 49) {
      pen.bg = -1;
    } else if (p >= 90 && p <= 97) {
      pen.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen.bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
      int colour = -1;
      if (params[i + 1] == 5 && i + 2 < params.size()) {
        colour = params[i + 2];
        i += 2;
      } else if (params[i + 1] == 2 && i + 4 < params.size()) {
        colour = 256;  // direct colour: not one of the palette's
        i += 4;
      }
      (p == 38 ? pen.fg : pen.bg) = colour;
    }
  }
}

}  // namespace

std::vector<CellRow> ParseColouredScreen(const std::string& captured) {
  std::vector<CellRow> rows(1);
  Cell pen;
  for (size_t i = 0; i < captured.size();) {
    const char c = captured[i];
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == '\033' && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      std::string number;
      while (j < captured.size() && (std::isdigit(static_cast<unsigned char>(captured[j])) ||
                                     captured[j] == ';' || captured[j] == ':')) {
        if (captured[j] == ';' || captured[j] == ':') {
          params.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
          number.clear();
        } else {
          number += captured[j];
        }
        ++j;
      }
      if (!number.empty() || !params.empty()) {
        params.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
      }
      if (j < captured.size() && captured[j] == 'm') ApplySgr(params, pen);
      i = j + 1;
    } else if (c == '\033' || c == '\017' || c == '\016') {
      ++i;  // other escapes and the charset shifts carry no cell
      if (c == '\033' && i < captured.size()) ++i;
    } else {
      const size_t n = CodePointLength(static_cast<unsigned char>(c));
      Cell cell = pen;
      cell.text = captured.substr(i, n);
      rows.back().push_back(cell);
      i += n;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string CellsText(const std::string& line, int col, int count) {
  std::string out;
  int c = 0, taken = 0;
  for (size_t i = 0; i < line.size() && c < col + count;) {
    const size_t n = CodePointLength(static_cast<unsigned char>(line[i]));
    if (c >= col) {
      out += line.substr(i, n);
      ++taken;
    }
    i += n;
    ++c;
  }
  out.append(static_cast<size_t>(count - taken), ' ');
  return out;
}

int CharCount(const std::string& text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); i += CodePointLength(static_cast<unsigned char>(text[i]))) {
    ++count;
  }
  return count;
}

int ColumnOf(const std::string& line, const std::string& text) {
  const size_t at = line.find(text);
  if (at == std::string::npos) return -1;
  return CharCount(line.substr(0, at));
}

}  // namespace e2e
