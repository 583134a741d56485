#include "ctl/setup_diff.h"

#include <cmath>
#include <cstring>

#include "ctl/block_json.h"
#include "ctl/field_value.h"
#include "ctl/json_writer.h"
#include "model/block_fields.h"
#include "model/byte_fields.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/enumerations.h"
#include "pc/cp437.h"

namespace {

std::string HexBytes(const uint8_t* p, size_t size) {
  std::string hex = "0x";
  for (size_t i = 0; i < size; ++i) hex += FormattedText("%02X", unsigned{p[i]});
  return hex;
}

// The texts of a field whose bytes differ, or its bytes themselves where the texts are alike (a
// text that differs after its zero, two NaNs, two enumeration values outside the table).
void AddField(std::vector<FieldDifference>& out, const std::string& where, const BlockField& field,
              int element, const uint8_t* a, const uint8_t* b) {
  const uint8_t* pa = FieldBytes(field, a, element);
  const uint8_t* pb = FieldBytes(field, b, element);
  if (std::memcmp(pa, pb, field.size) == 0) return;
  FieldValue before = FieldPlainValue(field, a, element), after = FieldPlainValue(field, b, element);
  std::string unit = FieldUnit(field);
  if (before.text == after.text) {
    before = {HexBytes(pa, field.size)};
    after = {HexBytes(pb, field.size)};
    unit.clear();
  }
  out.push_back({where, FieldName(field, element), FieldLabel(field, element), before.text,
                 after.text, before.isText, unit});
}

void AddBlock(std::vector<FieldDifference>& out, const std::string& where,
              const BlockFieldTable& table, const uint8_t* a, const uint8_t* b, DiffScope scope) {
  std::vector<bool> named(table.blockSize, false);
  for (int i = 0; i < table.count; ++i) {
    const BlockField& field = table.fields[i];
    for (int element = 0; element < field.count; ++element) {
      const size_t start = static_cast<size_t>(FieldBytes(field, a, element) - a);
      for (size_t k = 0; k < field.size && start + k < named.size(); ++k) named[start + k] = true;
      if (MonitorOwnsField(field) && scope == DiffScope::Setup) continue;
      AddField(out, where, field, element, a, b);
    }
  }
  for (size_t offset = 0; offset < table.blockSize; ++offset) {
    if (named[offset] || a[offset] == b[offset]) continue;
    out.push_back({where, "reserved", FormattedText("byte %zu", offset),
                   FormattedText("0x%02X", unsigned{a[offset]}),
                   FormattedText("0x%02X", unsigned{b[offset]}), false, ""});
  }
}

}  // namespace

std::vector<FieldDifference> SetupDifferences(const DeviceBlocks& a, const DeviceBlocks& b,
                                              DiffScope scope) {
  std::vector<FieldDifference> out;
  AddBlock(out, SYSTEM_FIELD_TABLE.where, SYSTEM_FIELD_TABLE, a.system.bytes, b.system.bytes,
           scope);
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    AddBlock(out, FormattedText("%s %d", ZONE_FIELD_TABLE.where, zone + 1), ZONE_FIELD_TABLE,
             a.zones[zone].bytes, b.zones[zone].bytes, scope);
  }
  AddBlock(out, CAL_FIELD_TABLE.where, CAL_FIELD_TABLE, a.cal.bytes, b.cal.bytes, scope);
  if (scope == DiffScope::All) {
    AddBlock(out, FAULT_LOG_FIELD_TABLE.where, FAULT_LOG_FIELD_TABLE, a.faultLog.bytes,
             b.faultLog.bytes, scope);
    AddBlock(out, SENSOR_FIELD_TABLE.where, SENSOR_FIELD_TABLE, a.sensors.bytes, b.sensors.bytes,
             scope);
    AddBlock(out, STATUS_FIELD_TABLE.where, STATUS_FIELD_TABLE, a.status.bytes, b.status.bytes,
             scope);
  }
  return out;
}

std::string DifferencesText(const std::vector<FieldDifference>& differences) {
  std::string text;
  for (const FieldDifference& d : differences) {
    const char* quote = d.text ? "\"" : "";
    const std::string unit = d.unit.empty() ? "" : " " + d.unit;
    // Texts are decoded with their control bytes as glyphs; the rest is ASCII.
    text += d.where + " " + d.label + ": " + quote + d.before + quote + unit + " -> " + quote +
            d.after + quote + unit + "\n";
  }
  return text;
}

std::string DifferencesJson(const std::vector<FieldDifference>& differences) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Member("equal", differences.empty());
  json.Key("differences");
  json.BeginArray();
  for (const FieldDifference& d : differences) {
    json.BeginObject();
    json.Member("where", d.where);
    json.Member("name", d.name);
    json.Member("label", d.label);
    json.Member("before", d.before);
    json.Member("after", d.after);
    if (!d.unit.empty()) json.Member("unit", d.unit);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  return out;
}
