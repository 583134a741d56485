#include "ctl/setup_audit.h"

#include <toml++/toml.h>

#include <cctype>
#include <cmath>
#include <cstring>

#include "ctl/csv_text.h"
#include "ctl/field_text.h"
#include "ctl/field_value.h"
#include "ctl/json_writer.h"
#include "ctl/setup_report.h"
#include "model/block_fields.h"
#include "model/cell_text.h"
#include "model/enumerations.h"
#include "model/gas_table.h"

namespace {

// A template error: its line and what is wrong.
struct TemplateError {
  int line;
  std::string reason;
};

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
int LineOf(const toml::key& key) { return static_cast<int>(key.source().begin.line); }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The gas index of a refrigerant's name in any case, or -1.
int GasIndex(std::string_view name) {
  for (int gas = 0; gas < GAS_COUNT; ++gas) {
    if (SameLetters(name, GasName(gas))) return gas;
  }
  return -1;
}

const BlockField* FindField(const BlockFieldTable& table, std::string_view name) {
  for (int i = 0; i < table.count; ++i) {
    if (name == table.fields[i].name) return &table.fields[i];
  }
  return nullptr;
}

std::string FieldNames(const BlockFieldTable& table) {
  std::string names;
  for (int i = 0; i < table.count; ++i) {
    if (table.fields[i].kind == FieldKind::Stamp) continue;
    names += (names.empty() ? "" : ", ") + std::string(table.fields[i].name);
  }
  return names;
}

bool IsNumberKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::Unsigned:
    case FieldKind::Signed:
    case FieldKind::Float:
    case FieldKind::Ppm:
    case FieldKind::ZoneNumber:
      return true;
    default:
      return false;
  }
}

bool IsEnumeration(FieldKind kind) {
  return kind == FieldKind::Enumeration || kind == FieldKind::SignedEnumeration;
}

// One value of a rule for field, checked against what the field holds: a number for a number, a
// text for a text, one of its table's texts for an enumeration (a number as its decimal text, as
// the baud rates are written).
RuleValue ValueFor(const BlockField& field, const toml::node& node) {
  RuleValue value;
  if (IsNumberKind(field.kind)) {
    if (auto integer = node.value_exact<int64_t>()) {
      value.number = static_cast<double>(*integer);
      value.text = std::to_string(*integer);
    } else if (auto real = node.value_exact<double>()) {
      value.number = *real;
      value.text = ShortestFloatText(static_cast<float>(*real));
    } else {
      throw TemplateError{LineOf(node), std::string(field.name) + " takes a number"};
    }
    return value;
  }
  value.isText = true;
  if (auto text = node.value_exact<std::string>()) {
    value.text = *text;
  } else if (auto integer = node.value_exact<int64_t>(); integer && IsEnumeration(field.kind)) {
    value.text = std::to_string(*integer);
  } else {
    throw TemplateError{LineOf(node), std::string(field.name) + " takes a text"};
  }
  if (IsEnumeration(field.kind)) {
    std::string texts;
    for (int i = 0; i < field.table->count; ++i) {
      if (SameLetters(value.text, field.table->texts[i])) {
        value.text = field.table->texts[i];
        return value;
      }
      texts += (i ? ", " : "") + std::string(field.table->texts[i]);
    }
    throw TemplateError{LineOf(node), std::string(field.name) + ": \"" + value.text +
                                          "\" is none of its values (" + texts + ")"};
  }
  return value;
}

AuditRule RuleFor(const BlockField& field, const toml::node& node) {
  AuditRule rule;
  rule.line = LineOf(node);
  if (field.kind == FieldKind::Stamp || field.kind == FieldKind::FaultFlags) {
    throw TemplateError{rule.line, std::string(field.name) + " takes no rule"};
  }
  if (const toml::array* list = node.as_array()) {
    rule.kind = AuditRule::Kind::ONE_OF;
    for (const toml::node& element : *list) rule.values.push_back(ValueFor(field, element));
    if (rule.values.empty()) throw TemplateError{rule.line, "an empty list allows no value"};
    return rule;
  }
  const toml::table* table = node.as_table();
  if (!table) {
    rule.values.push_back(ValueFor(field, node));
    return rule;
  }
  bool kindGiven = false;
  const auto setKind = [&](AuditRule::Kind kind, const toml::key& key) {
    if (kindGiven && rule.kind != kind) {
      throw TemplateError{LineOf(key), "a rule is one of equal, min/max, oneOf, ignore"};
    }
    kindGiven = true;
    rule.kind = kind;
  };
  for (const auto& [key, value] : *table) {
    const std::string_view name = key.str();
    if (name == "min" || name == "max") {
      setKind(AuditRule::Kind::RANGE, key);
      if (!IsNumberKind(field.kind)) {
        throw TemplateError{LineOf(key), std::string(field.name) + " is no number: no range"};
      }
      const RuleValue bound = ValueFor(field, value);
      (name == "min" ? rule.hasMin : rule.hasMax) = true;
      (name == "min" ? rule.min : rule.max) = bound.number;
      (name == "min" ? rule.minText : rule.maxText) = bound;
    } else if (name == "oneOf") {
      setKind(AuditRule::Kind::ONE_OF, key);
      const toml::array* list = value.as_array();
      if (!list || list->empty()) throw TemplateError{LineOf(value), "oneOf takes a list of values"};
      for (const toml::node& element : *list) rule.values.push_back(ValueFor(field, element));
    } else if (name == "equal") {
      setKind(AuditRule::Kind::EQUAL, key);
      rule.values.push_back(ValueFor(field, value));
    } else if (name == "ignore") {
      setKind(AuditRule::Kind::IGNORE, key);
      if (value.value_exact<bool>() != std::optional<bool>(true)) {
        throw TemplateError{LineOf(value), "ignore takes true"};
      }
    } else {
      throw TemplateError{LineOf(key), "unknown rule \"" + std::string(name) +
                                           "\" (equal, min, max, oneOf, ignore)"};
    }
  }
  if (!kindGiven) throw TemplateError{rule.line, "an empty rule"};
  if (rule.kind == AuditRule::Kind::RANGE && rule.hasMin && rule.hasMax && rule.min > rule.max) {
    throw TemplateError{rule.line, "min is above max"};
  }
  return rule;
}

const toml::table& TableOf(const toml::node& node, const toml::key& key) {
  const toml::table* table = node.as_table();
  if (!table) throw TemplateError{LineOf(key), "\"" + std::string(key.str()) + "\" is a table of rules"};
  return *table;
}

// The rules of a table whose keys are fields of block (what names the block in messages).
void ReadRules(const toml::table& table, const BlockFieldTable& block, const char* what,
               FieldRules* rules) {
  for (const auto& [key, value] : table) {
    const BlockField* field = FindField(block, key.str());
    if (!field) {
      throw TemplateError{LineOf(key), "no field \"" + std::string(key.str()) + "\" in " + what +
                                           " (" + FieldNames(block) + ")"};
    }
    (*rules)[field->name] = RuleFor(*field, value);
  }
}

int GasKey(const toml::key& key) {
  const int gas = GasIndex(key.str());
  if (gas < 0) throw TemplateError{LineOf(key), "no gas \"" + std::string(key.str()) + "\""};
  return gas;
}

void ReadTemplate(const toml::table& root, AuditTemplate* out) {
  for (const auto& [key, value] : root) {
    const std::string_view name = key.str();
    if (name == "system") {
      ReadRules(TableOf(value, key), SYSTEM_FIELD_TABLE, "the system block", &out->system);
    } else if (name == "zones") {
      ReadRules(TableOf(value, key), ZONE_FIELD_TABLE, "a zone", &out->zones);
    } else if (name == "zone") {
      for (const auto& [number, rules] : TableOf(value, key)) {
        const std::string text(number.str());
        char* end = nullptr;
        const long zone = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || zone < 1 || zone > ZONE_COUNT) {
          throw TemplateError{LineOf(number), "zone." + text + ": a zone is 1-16"};
        }
        ReadRules(TableOf(rules, number), ZONE_FIELD_TABLE, "a zone", &out->zone[zone]);
      }
    } else if (name == "gas") {
      for (const auto& [gas, rules] : TableOf(value, key)) {
        ReadRules(TableOf(rules, gas), ZONE_FIELD_TABLE, "a zone", &out->gas[GasKey(gas)]);
      }
    } else if (name == "calibration") {
      // A field's rule for every gas, or a gas's table of rules.
      for (const auto& [member, rules] : TableOf(value, key)) {
        if (const BlockField* field = FindField(CAL_FIELD_TABLE, member.str())) {
          out->calibration[field->name] = RuleFor(*field, rules);
        } else if (GasIndex(member.str()) >= 0) {
          ReadRules(TableOf(rules, member), CAL_FIELD_TABLE, "the calibration table",
                    &out->calibrationGas[GasKey(member)]);
        } else {
          throw TemplateError{LineOf(member), "no field or gas \"" + std::string(member.str()) +
                                                  "\" in the calibration table (" +
                                                  FieldNames(CAL_FIELD_TABLE) + ")"};
        }
      }
    } else {
      throw TemplateError{LineOf(key), "unknown table \"" + std::string(name) +
                                           "\" (system, zones, zone, gas, calibration)"};
    }
  }
}

std::string Quoted(const RuleValue& value) {
  return value.isText ? "\"" + value.text + "\"" : value.text;
}

// Whether the field's value keeps to one value of a rule.
bool Matches(const BlockField& field, const uint8_t* block, int element, const RuleValue& value) {
  if (!IsNumberKind(field.kind)) return FieldPlainValue(field, block, element).text == value.text;
  if (field.kind == FieldKind::Float || field.kind == FieldKind::Ppm) {
    return FieldFloat(field, block, element) == static_cast<float>(value.number);
  }
  const long stored = FieldInteger(field, block, element);
  return static_cast<double>(field.kind == FieldKind::ZoneNumber ? stored + 1 : stored) ==
         value.number;
}

double NumberOf(const BlockField& field, const uint8_t* block, int element) {
  if (field.kind == FieldKind::Float || field.kind == FieldKind::Ppm) {
    return FieldFloat(field, block, element);
  }
  const long stored = FieldInteger(field, block, element);
  return static_cast<double>(field.kind == FieldKind::ZoneNumber ? stored + 1 : stored);
}

bool Keeps(const AuditRule& rule, const BlockField& field, const uint8_t* block, int element) {
  switch (rule.kind) {
    case AuditRule::Kind::IGNORE:
      return true;
    case AuditRule::Kind::EQUAL:
    case AuditRule::Kind::ONE_OF:
      for (const RuleValue& value : rule.values) {
        if (Matches(field, block, element, value)) return true;
      }
      return false;
    case AuditRule::Kind::RANGE: {
      const double number = NumberOf(field, block, element);
      const bool isFloat = field.kind == FieldKind::Float || field.kind == FieldKind::Ppm;
      // A float field is compared as the float the bound reads as.
      const auto bound = [&](double b) { return isFloat ? static_cast<double>(static_cast<float>(b)) : b; };
      if (std::isnan(number)) return false;
      return (!rule.hasMin || number >= bound(rule.min)) && (!rule.hasMax || number <= bound(rule.max));
    }
  }
  return true;
}

void Check(std::vector<Violation>& out, const std::string& where, const BlockField& field,
           const uint8_t* block, int element, const AuditRule* rule) {
  if (!rule || Keeps(*rule, field, block, element)) return;
  const FieldValue value = FieldPlainValue(field, block, element);
  const std::string unit = FieldUnit(field);
  out.push_back({where, field.name,
                 (value.isText ? "\"" + value.text + "\"" : value.text) +
                     (unit.empty() ? "" : " " + unit),
                 RuleText(*rule), rule->line});
}

// The first of the rule sets that has a rule for the field.
const AuditRule* RuleOf(const char* name, std::initializer_list<const FieldRules*> sets) {
  for (const FieldRules* rules : sets) {
    if (!rules) continue;
    const auto found = rules->find(name);
    if (found != rules->end()) return &found->second;
  }
  return nullptr;
}

template <class Map>
const FieldRules* RulesAt(const Map& map, int key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

bool ParseAuditTemplate(const std::string& text, AuditTemplate* out, std::string* error) {
  *out = AuditTemplate{};
  try {
    const toml::table root = toml::parse(text);
    ReadTemplate(root, out);
    return true;
  } catch (const toml::parse_error& e) {
    *error = std::to_string(e.source().begin.line) + ":" + std::to_string(e.source().begin.column) +
             ": " + std::string(e.description());
  } catch (const TemplateError& e) {
    *error = std::to_string(e.line) + ": " + e.reason;
  }
  return false;
}

std::vector<Violation> AuditSetup(const AuditTemplate& rules, const DeviceBlocks& setup) {
  std::vector<Violation> out;
  for (int i = 0; i < SYSTEM_FIELD_TABLE.count; ++i) {
    const BlockField& field = SYSTEM_FIELD_TABLE.fields[i];
    Check(out, "system", field, setup.system.bytes, 0, RuleOf(field.name, {&rules.system}));
  }
  for (int zone = 0; zone < ConfiguredZones(setup.system); ++zone) {
    const ZoneParams& record = setup.zones[zone];
    const FieldRules* own = RulesAt(rules.zone, zone + 1);
    const FieldRules* gas = RulesAt(rules.gas, record.refrigerant());
    for (int i = 0; i < ZONE_FIELD_TABLE.count; ++i) {
      const BlockField& field = ZONE_FIELD_TABLE.fields[i];
      Check(out, "zone " + std::to_string(zone + 1), field, record.bytes, 0,
            RuleOf(field.name, {own, gas, &rules.zones}));
    }
  }
  for (int i = 0; i < CAL_FIELD_TABLE.count; ++i) {
    const BlockField& field = CAL_FIELD_TABLE.fields[i];
    for (int element = 0; element < field.count; ++element) {
      const int gas = field.elements == FieldElements::UserGas ? GAS_FIRST_USER + element : element;
      Check(out, std::string("calibration ") + GasName(gas), field, setup.cal.bytes, element,
            RuleOf(field.name, {RulesAt(rules.calibrationGas, gas), &rules.calibration}));
    }
  }
  return out;
}

std::string RuleText(const AuditRule& rule) {
  switch (rule.kind) {
    case AuditRule::Kind::IGNORE:
      return "ignored";
    case AuditRule::Kind::EQUAL:
      return "= " + Quoted(rule.values[0]);
    case AuditRule::Kind::RANGE:
      if (rule.hasMin && rule.hasMax) {
        return "from " + rule.minText.text + " to " + rule.maxText.text;
      }
      return rule.hasMin ? "at least " + rule.minText.text : "at most " + rule.maxText.text;
    case AuditRule::Kind::ONE_OF: {
      std::string text = "one of ";
      for (size_t i = 0; i < rule.values.size(); ++i) text += (i ? ", " : "") + Quoted(rule.values[i]);
      return text;
    }
  }
  return {};
}

std::string ViolationsText(const std::vector<FileViolation>& violations) {
  std::string text;
  for (const FileViolation& v : violations) {
    const Violation& w = v.violation;
    text += v.file + ": " + w.where + " " + w.field + ": " + w.value + "; rule: " + w.rule +
            " (template line " + std::to_string(w.line) + ")\n";
  }
  return text;
}

std::string ViolationsJson(const std::vector<FileViolation>& violations, int files) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Member("files", files);
  json.Key("violations");
  json.BeginArray();
  for (const FileViolation& v : violations) {
    json.BeginObject();
    json.Member("file", v.file);
    json.Member("where", v.violation.where);
    json.Member("field", v.violation.field);
    json.Member("value", v.violation.value);
    json.Member("rule", v.violation.rule);
    json.Member("templateLine", v.violation.line);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  json.Finish();
  return out;
}

std::string ViolationsCsv(const std::vector<FileViolation>& violations) {
  std::string csv = CsvLine({"file", "where", "field", "value", "rule", "template_line"});
  for (const FileViolation& v : violations) {
    const Violation& w = v.violation;
    csv += CsvLine({v.file, w.where, w.field, w.value, w.rule, std::to_string(w.line)});
  }
  return csv;
}
