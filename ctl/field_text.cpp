#include "ctl/field_text.h"

#include <charconv>

#include "model/cell_text.h"
#include "pc/cp437.h"

std::string ShortestFloatText(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string FieldTextUtf8(std::string_view cp437) {
  return pc::Cp437GlyphsToUtf8(TrimmedRight(cp437));
}
