#include "ctl/block_json.h"

#include "ctl/field_text.h"
#include "model/cell_text.h"
#include "model/digit_stamp.h"
#include "model/gas_table.h"
#include "model/log_texts.h"
#include "pc/cp437.h"

namespace {

const char* GroupName(FieldElements elements) {
  switch (elements) {
    case FieldElements::Gas:
      return "gases";
    case FieldElements::UserGas:
      return "userGases";
    case FieldElements::LogEntry:
      return "entries";
    case FieldElements::Single:
      break;
  }
  return "";
}

int GroupCount(const BlockFieldTable& table, FieldElements elements) {
  int count = 0;
  for (int i = 0; i < table.count; ++i) {
    if (table.fields[i].elements == elements && table.fields[i].count > count) {
      count = table.fields[i].count;
    }
  }
  return count;
}

void WriteElementName(JsonWriter& json, FieldElements elements, int element) {
  switch (elements) {
    case FieldElements::Gas:
    case FieldElements::UserGas: {
      const int gas = elements == FieldElements::Gas ? element : GAS_FIRST_USER + element;
      // A gas is named as a zone's refrigerant is.
      json.Member("refrigerant", GasName(gas));
      json.Member("refrigerantValue", gas);
      break;
    }
    case FieldElements::LogEntry:
      json.Member("entry", element);
      break;
    case FieldElements::Single:
      break;
  }
}

}  // namespace

void WriteStampValue(JsonWriter& json, const DigitStamp& stamp) {
  const std::string iso = DigitStampIso(stamp);
  if (iso.empty()) {
    json.Null();
  } else {
    json.String(iso);
  }
}

void WriteFieldMembers(JsonWriter& json, const BlockField& field, const uint8_t* block,
                       int element) {
  const uint8_t* p = FieldBytes(field, block, element);
  const long integer = FieldInteger(field, block, element);
  json.Key(field.name);
  switch (field.kind) {
    case FieldKind::Text:
      json.String(FieldTextUtf8(LoadText(p, field.size)));
      break;
    case FieldKind::Unsigned:
    case FieldKind::Signed:
      json.Integer(integer);
      break;
    case FieldKind::ZoneNumber:
      json.Integer(integer + 1);
      break;
    case FieldKind::Float:
    case FieldKind::Ppm:
      json.Float(FieldFloat(field, block, element));
      break;
    case FieldKind::Enumeration:
    case FieldKind::SignedEnumeration:
      json.String(TableText(*field.table, integer));
      json.Member(std::string(field.name) + "Value", integer);
      break;
    case FieldKind::Stamp:
      WriteStampValue(json, LoadDigitStamp(p));
      break;
    case FieldKind::FaultFlags:
      json.BeginArray();
      json.Integer(p[0]);
      json.Integer(p[1]);
      json.EndArray();
      json.Key("faults");
      json.BeginArray();
      for (const std::string& text : FaultTexts(p[0], p[1])) json.String(text);
      json.EndArray();
      break;
  }
}

void WriteBlockMembers(JsonWriter& json, const BlockFieldTable& table, const uint8_t* block,
                       bool measuredToo) {
  auto wanted = [&](const BlockField& field) {
    return measuredToo || field.source != FieldSource::Measured;
  };
  for (int i = 0; i < table.count; ++i) {
    const BlockField& field = table.fields[i];
    if (field.elements == FieldElements::Single && wanted(field)) {
      WriteFieldMembers(json, field, block);
    }
  }
  for (FieldElements elements :
       {FieldElements::Gas, FieldElements::UserGas, FieldElements::LogEntry}) {
    const int count = GroupCount(table, elements);
    if (count == 0) continue;
    json.Key(GroupName(elements));
    json.BeginArray();
    for (int element = 0; element < count; ++element) {
      json.BeginObject();
      WriteElementName(json, elements, element);
      for (int i = 0; i < table.count; ++i) {
        const BlockField& field = table.fields[i];
        if (field.elements == elements && element < field.count && wanted(field)) {
          WriteFieldMembers(json, field, block, element);
        }
      }
      json.EndObject();
    }
    json.EndArray();
  }
}
