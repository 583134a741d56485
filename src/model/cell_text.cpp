/*
 * Builds texts of a fixed cell width from plain text or printf arguments. A formatted value is
 * measured before it is built: FormattedCellsV takes the full length from vsnprintf, answers with
 * stars if it exceeds the width, and otherwise formats again and pads through TextCells. The
 * variadic functions just open and close the va_list around the V versions.
 */
#include "model/cell_text.h"

#include <cstdio>

namespace {

std::string FormattedTextV(const char* format, va_list values) {
  va_list copy;
  // The first vsnprintf uses up values, so the second pass for a long text needs its own copy.
  va_copy(copy, values);
  char small[128];
  const int n = std::vsnprintf(small, sizeof small, format, values);
  std::string text;
  if (n < 0) {
    // An encoding error gives no text.
  } else if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    // vsnprintf also writes a terminating zero: 200 characters need 201 bytes, cut back to 200
    // afterwards.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, copy);
    text.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  return text;
}

}  // namespace

std::string TextCells(int width, std::string_view text) {
  if (width <= 0) return {};
  std::string cells(text.substr(0, static_cast<size_t>(width)));
  cells.resize(static_cast<size_t>(width), ' ');
  return cells;
}

std::string FormattedCellsV(int width, const char* format, va_list values) {
  va_list copy;
  va_copy(copy, values);
  char probe[1];
  const int n = std::vsnprintf(probe, sizeof probe, format, copy);
  va_end(copy);
  if (n < 0 || n > width) return std::string(static_cast<size_t>(width > 0 ? width : 0), '*');
  return TextCells(width, FormattedTextV(format, values));
}

std::string FormattedCells(int width, const char* format, ...) {
  va_list values;
  va_start(values, format);
  std::string cells = FormattedCellsV(width, format, values);
  va_end(values);
  return cells;
}

std::string FormattedText(const char* format, ...) {
  va_list values;
  va_start(values, format);
  std::string text = FormattedTextV(format, values);
  va_end(values);
  return text;
}

std::string TrimmedRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string TrimmedLabel(std::string_view label) {
  std::string text = TrimmedRight(label);
  if (!text.empty() && text.back() == ':') text.pop_back();
  // With only blanks left, find_first_not_of gives npos and erase empties the text.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}
