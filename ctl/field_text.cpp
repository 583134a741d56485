#include "ctl/field_text.h"

#include "model/cell_text.h"
#include "pc/host/cp437.h"

std::string FieldTextUtf8(std::string_view cp437) {
  return pc::Cp437GlyphsToUtf8(TrimmedRight(cp437));
}
