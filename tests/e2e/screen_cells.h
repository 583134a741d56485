// The captured screen cell by cell: characters by column (UTF-8 code points) and the colours
// that capture-pane -e reports for them.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// A terminal colour as the capture reports it: 0-15 for the ANSI palette (8-15 the bright ones,
// 90-97 and 100-107 or 38;5;8-15), 16-255 for the other indexed colours, -1 for the default.
struct Cell {
  std::string text = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

using CellRow = std::vector<Cell>;

// Parses capture-pane -e output; the SGR state carries on from one line to the next.
std::vector<CellRow> ParseColouredScreen(const std::string& captured);

// The number of characters (code points) of a UTF-8 text.
int CharCount(const std::string& text);
// count characters of line from column col (code points, not bytes); blanks past the end.
std::string CellsText(const std::string& line, int col, int count);
// The column of the first occurrence of text in line, counted in characters; -1 when absent.
int ColumnOf(const std::string& line, const std::string& text);

// ANSI palette numbers of the CGA colours the program uses.
inline constexpr int ANSI_BLACK = 0, ANSI_RED = 1, ANSI_BROWN = 3, ANSI_BLUE = 4, ANSI_MAGENTA = 5,
                     ANSI_CYAN = 6, ANSI_LIGHT_GREY = 7, ANSI_YELLOW = 11, ANSI_LIGHT_CYAN = 14;

}  // namespace e2e
