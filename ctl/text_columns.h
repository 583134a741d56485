// Aligned text columns for kvtctl's listings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The characters of a UTF-8 text (the bytes that do not continue a character).
size_t Utf8Length(std::string_view text);

// The rows as lines, each cell padded with blanks to its column's widest cell (counted in UTF-8
// characters) and the columns two blanks apart; the last cell of a row is not padded and no line
// ends in a blank. Rows may have fewer cells than others.
std::string AlignedColumns(const std::vector<std::vector<std::string>>& rows);
