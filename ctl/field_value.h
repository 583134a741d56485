// A block field's value as kvtctl's reports give it: without the display's padding, its unit
// apart (model/block_fields.h has the display's own cells).
#pragma once

#include <cstdint>
#include <string>

#include "model/block_fields.h"

struct FieldValue {
  std::string text;     // UTF-8: "20", "0.016", "COLD ROOM", "NH3", "0x1A2"
  bool isText = false;  // a text field (quoted where values stand beside texts)
};

// A text decoded, an integer in decimal (the fault word in hexadecimal, as the overview shows
// it), a float (PPM ones too) in its shortest text, an enumeration or a stamp as its text.
FieldValue FieldPlainValue(const BlockField& field, const uint8_t* block, int element = 0);

// The unit the display writes after a number: the format's text after its conversion and the
// suffix, without their blanks ("%03u ft" gives "ft", " min " gives "min"); "" for none.
std::string FieldUnit(const BlockField& field);

// The plain value with its unit after a blank: "20 min", "COLD ROOM".
std::string FieldValueWithUnit(const BlockField& field, const uint8_t* block, int element = 0);
