#include "ctl/field_text.h"

#include "pc/host/cp437.h"

std::string FieldTextUtf8(std::string_view cp437) {
  size_t end = cp437.size();
  while (end > 0 && (cp437[end - 1] == ' ' || cp437[end - 1] == '\0')) --end;
  return pc::Cp437ToUtf8(cp437.substr(0, end));
}
