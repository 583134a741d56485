// Block fields as JSON members, from the block field tables (model/block_fields.h), following
// kvtctl's conventions: the accessor's name, numbers as numbers (NaN and infinities null), texts
// decoded from code page 437 without their padding, an enumeration as its text with the raw
// value beside it under the name + "Value", stamps as ISO 8601 local times (null when not a
// valid time), a zone index as the zone's number.
#pragma once

#include <cstdint>
#include <string>

#include "ctl/json_writer.h"
#include "model/block_fields.h"
#include "model/digit_stamp.h"

// A stamp as its ISO 8601 local time, or null when it is not a valid time.
void WriteStampValue(JsonWriter& json, const DigitStamp& stamp);

// The members of one element of field (an enumeration has two, a fault entry's flags two).
void WriteFieldMembers(JsonWriter& json, const BlockField& field, const uint8_t* block,
                       int element = 0);

// The members of every field of the table: the single fields in table order, then the fields
// that repeat, grouped by what names their elements, as an array of objects ("gases",
// "userGases", "entries"), each with its element's name first ("refrigerant" and "refrigerantValue"
// as a zone names its gas, "entry"). measuredToo false leaves out the fields the monitor measures.
void WriteBlockMembers(JsonWriter& json, const BlockFieldTable& table, const uint8_t* block,
                       bool measuredToo = true);
