// CSV text as RFC 4180 writes it, with LF line ends (as Unix tools and spreadsheets alike read
// them): fields separated by commas; a field that holds a comma, a double quote, a line end or
// a blank at either end is quoted, its double quotes doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One field, quoted when it must be.
std::string CsvField(std::string_view text);
// The fields as one line, with its line end.
std::string CsvLine(const std::vector<std::string>& fields);
