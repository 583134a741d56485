// A value's text in a fixed number of character cells, as the screens show values and kvtctl
// prints them: a text is cut to its cells, a number that does not fit shows as '*'s.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// text in exactly width cells: blanks after a shorter text, a longer one cut.
std::string TextCells(int width, std::string_view text);

// A value formatted with format in exactly width cells; a text longer than width (a value out of
// its range) shows as width '*'s.
std::string FormattedCells(int width, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string FormattedCellsV(int width, const char* format, va_list values);

// The whole printf text of format and its values.
std::string FormattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// text without its trailing blanks.
std::string TrimmedRight(std::string_view text);
// A screen label without its alignment blanks (both ends) and its colon: "SYSTEM STATUS",
// "ZONE HOLD".
std::string TrimmedLabel(std::string_view label);
