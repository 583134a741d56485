// Comma-separated values as spreadsheets read them (RFC 4180).
#pragma once

#include <string>
#include <vector>

// One record: each cell as it is, or in double quotes (quotes doubled) when it holds a comma, a
// quote, a line break or a blank at either end; ended by CRLF.
std::string CsvRecord(const std::vector<std::string>& cells);
