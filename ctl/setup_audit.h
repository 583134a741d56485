// A fleet's setups checked against a company's template: a TOML file of rules per field, named
// as kvtctl names the fields (the accessor names of `--json`):
//
//   [system]                         the system block
//   zoneHoldMinutes = { min = 10, max = 30 }
//   [zones]                          every configured zone
//   leakLevelPpm = { max = 50 }
//   [gas.NH3]                        the configured zones of that refrigerant
//   leakLevelPpm = { max = 25 }
//   [zone.3]                         zone 3, when it is configured
//   leakLevelPpm = { ignore = true }
//   [calibration]                    every gas's calFactor, every user gas's name and curve
//   [calibration.NH3]                one gas's
//
// A rule is a value (equal to it), { min = A, max = B } (within; either bound alone), a list or
// { oneOf = [...] } (one of them), { equal = X }, or { ignore = true } (not checked). Texts and
// enumerations take texts as kvtctl shows them ("NH3", "ALARM", 19200 as "19200"), numbers
// numbers. The most particular rule of a field holds: zone.N over gas.X over zones,
// calibration.X over calibration.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/device_image.h"

struct RuleValue {
  bool isText = false;
  std::string text;  // a text, or the number as the template wrote it
  double number = 0;
};

struct AuditRule {
  enum class Kind { EQUAL, RANGE, ONE_OF, IGNORE } kind = Kind::EQUAL;
  std::vector<RuleValue> values;  // EQUAL: one, ONE_OF: each
  bool hasMin = false, hasMax = false;
  double min = 0, max = 0;
  RuleValue minText, maxText;  // the bounds as written
  int line = 0;                // in the template
};

using FieldRules = std::map<std::string, AuditRule>;  // by field name

struct AuditTemplate {
  FieldRules system, zones, calibration;
  std::map<int, FieldRules> zone;            // by zone number, 1-16
  std::map<int, FieldRules> gas;             // zone rules by the refrigerant's gas index
  std::map<int, FieldRules> calibrationGas;  // by gas index
};

// Reads the template's text. False with "LINE: REASON" (or "LINE:COLUMN: REASON" from the TOML
// reader) in *error when it is no TOML or names a table, field, gas or value it cannot hold.
bool ParseAuditTemplate(const std::string& text, AuditTemplate* out, std::string* error);

struct Violation {
  std::string where;  // "system", "zone 3", "calibration NH3"
  std::string field;  // "leakLevelPpm"
  std::string value;  // "30 PPM", "\"COLD ROOM\""
  std::string rule;   // "at most 25"
  int line = 0;       // the rule's line in the template
};

// The setup's fields that break a rule: system, then each configured zone, then calibration.
std::vector<Violation> AuditSetup(const AuditTemplate& rules, const DeviceBlocks& setup);

// A rule as the violation lines tell it: "= 5", "= \"ALARM\"", "from 10 to 30", "at most 25",
// "at least 1", "one of 9600, 19200", "ignored".
std::string RuleText(const AuditRule& rule);

struct FileViolation {
  std::string file;
  Violation violation;
};
// "FILE: WHERE FIELD: VALUE; rule: RULE (template line N)" a line each.
std::string ViolationsText(const std::vector<FileViolation>& violations);
// {"files": N, "violations": [{"file", "where", "field", "value", "rule", "templateLine"}]}.
std::string ViolationsJson(const std::vector<FileViolation>& violations, int files);
// A header "file,where,field,value,rule,template_line", then a record per violation.
std::string ViolationsCsv(const std::vector<FileViolation>& violations);
