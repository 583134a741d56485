#include "ctl/field_value.h"

#include <cmath>
#include <cstring>

#include "ctl/field_text.h"
#include "model/byte_fields.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/enumerations.h"

FieldValue FieldPlainValue(const BlockField& field, const uint8_t* block, int element) {
  const uint8_t* p = FieldBytes(field, block, element);
  const long integer = FieldInteger(field, block, element);
  switch (field.kind) {
    case FieldKind::Text:
      return {FieldTextUtf8(LoadText(p, field.size)), true};
    case FieldKind::Unsigned:
      if (field.format && std::strchr(field.format, 'x')) return {FormattedText("0x%lX", integer)};
      return {std::to_string(integer)};
    case FieldKind::Signed:
      return {std::to_string(integer)};
    case FieldKind::ZoneNumber:
      return {std::to_string(integer + 1)};
    case FieldKind::Float:
    case FieldKind::Ppm: {
      const float value = FieldFloat(field, block, element);
      return {std::isnan(value) ? "nan" : ShortestFloatText(value)};
    }
    case FieldKind::Enumeration:
    case FieldKind::SignedEnumeration:
      return {TableText(*field.table, integer)};
    case FieldKind::Stamp:
      return {DigitStampText(LoadDigitStamp(p))};
    case FieldKind::FaultFlags:
      break;
  }
  return {FieldText(field, block, element)};
}

std::string FieldUnit(const BlockField& field) {
  if (field.kind == FieldKind::Text || field.kind == FieldKind::Enumeration ||
      field.kind == FieldKind::SignedEnumeration) {
    return "";
  }
  std::string unit;
  if (field.format) {
    const char* conversion = std::strpbrk(field.format + 1, "diouxXfFeEgGs");
    if (conversion) unit = conversion + 1;
  }
  unit += field.suffix;
  const size_t first = unit.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return unit.substr(first, unit.find_last_not_of(' ') - first + 1);
}

std::string FieldValueWithUnit(const BlockField& field, const uint8_t* block, int element) {
  const std::string unit = FieldUnit(field);
  return FieldPlainValue(field, block, element).text + (unit.empty() ? "" : " " + unit);
}
