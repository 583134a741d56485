#include "ctl/setup_audit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/device_image.h"
#include "model/gas_table.h"

namespace {

constexpr int NH3 = 8, R404A = 12;

// Four zones: 1 and 3 NH3, 2 and 4 R404A; zone 1 LEAK 25, zone 3 LEAK 30.
DeviceBlocks Fleet() {
  DeviceBlocks image = InitialDeviceImage();
  image.system.setLocation("NORTH PLANT");
  image.system.setZoneCount(4);
  image.system.setZoneHoldMinutes(15);
  image.system.setRs485BaudIndex(9);  // 19200
  image.system.setAudibleAlarm(1);    // ALARM
  image.system.setLoop2Factor(0.016f);
  const int gases[] = {NH3, R404A, NH3, R404A};
  const int leaks[] = {25, 50, 30, 50};
  for (int zone = 0; zone < ZONE_COUNT; ++zone) {
    image.zones[zone].setRefrigerant(static_cast<uint8_t>(gases[zone % 4]));
    image.zones[zone].setLeakLevelPpm(static_cast<uint16_t>(leaks[zone % 4]));
    image.zones[zone].setLocation("ROOM " + std::to_string(zone + 1));
  }
  image.zones[5].setLeakLevelPpm(999);  // beyond the configured zones
  image.cal.setCalFactor(NH3, 0.985f);
  return image;
}

std::vector<std::string> Lines(const std::vector<Violation>& violations) {
  std::vector<FileViolation> named;
  for (const Violation& v : violations) named.push_back({"f.cfg", v});
  std::vector<std::string> lines;
  const std::string text = ViolationsText(named);
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

using Strings = std::vector<std::string>;

// Each kind of rule, kept and broken, and which rule of a field holds.
TEST(SetupAudit, EachRuleKeptAndBroken) {
  const struct {
    const char* name;
    std::string toml;
    Strings violations;
  } cases[] = {
      {"equal kept", "[system]\nzoneHoldMinutes = 15\n", {}},
      {"equal broken",
       "[system]\nzoneHoldMinutes = 20\n",
       {"f.cfg: system zoneHoldMinutes: 15 min; rule: = 20 (template line 2)"}},
      {"equal a text, in any case", "[system]\nlocation = \"NORTH PLANT\"\naudibleAlarm = \"alarm\"\n", {}},
      {"equal a text broken",
       "[system]\nlocation = { equal = \"SOUTH\" }\n",
       {"f.cfg: system location: \"NORTH PLANT\"; rule: = \"SOUTH\" (template line 2)"}},
      {"a float equal as the float it reads as", "[system]\nloop2Factor = 0.016\n", {}},
      {"range kept", "[system]\nzoneHoldMinutes = { min = 10, max = 15 }\n", {}},
      {"range broken below",
       "[system]\nzoneHoldMinutes = { min = 16, max = 30 }\n",
       {"f.cfg: system zoneHoldMinutes: 15 min; rule: from 16 to 30 (template line 2)"}},
      {"at most, for the zones of a gas",
       "[gas.NH3]\nleakLevelPpm = { max = 25 }\n",
       {"f.cfg: zone 3 leakLevelPpm: 30 PPM; rule: at most 25 (template line 2)"}},
      {"at least, on every zone",
       "[zones]\nleakLevelPpm = { min = 30 }\n",
       {"f.cfg: zone 1 leakLevelPpm: 25 PPM; rule: at least 30 (template line 2)"}},
      {"one of, as a list: a baud rate as its number",
       "[system]\nrs485BaudIndex = [9600, 19200]\n",
       {}},
      {"one of broken",
       "[system]\nrs485BaudIndex = { oneOf = [\"9600\"] }\n",
       {"f.cfg: system rs485BaudIndex: 19200; rule: one of \"9600\" (template line 2)"}},
      {"a calibration factor of one gas",
       "[calibration.NH3]\ncalFactor = { min = 0.99, max = 1.01 }\n",
       {"f.cfg: calibration NH3 calFactor: 0.985; rule: from 0.99 to 1.01 (template line 2)"}},
      {"every gas's factor, but one ignored",
       "[calibration]\ncalFactor = 1.0\n[calibration.nh3]\ncalFactor = { ignore = true }\n",
       {}},
      {"a zone's own rule over its gas's over all zones'",
       "[zones]\nleakLevelPpm = 50\n[gas.NH3]\nleakLevelPpm = 25\n[zone.3]\n"
       "leakLevelPpm = { ignore = true }\n",
       {}},
      {"ignored everywhere, the rest checked",
       "[zones]\nlocation = { ignore = true }\nrefrigerant = [\"NH3\", \"R404A\"]\n"
       "leakLevelPpm = { max = 40 }\n",
       {"f.cfg: zone 2 leakLevelPpm: 50 PPM; rule: at most 40 (template line 4)",
        "f.cfg: zone 4 leakLevelPpm: 50 PPM; rule: at most 40 (template line 4)"}},
      {"a zone beyond the configured ones is not checked", "[zone.6]\nleakLevelPpm = 1\n", {}},
      {"an empty template", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AuditTemplate rules;
    std::string error;
    ASSERT_TRUE(ParseAuditTemplate(c.toml, &rules, &error)) << error;
    EXPECT_EQ(Lines(AuditSetup(rules, Fleet())), c.violations);
  }
}

// A template that is no TOML, or names what a setup does not have, is refused with its line.
TEST(SetupAudit, AMalformedTemplateNamesItsLine) {
  const struct {
    std::string toml;
    std::string error;  // its beginning
  } cases[] = {
      {"[system]\nzoneHoldMinutes = 15\nzoneHoldMinutes = 20\n", "3:"},
      {"[system]\n\nzoneHoldMinutes = \n", "3:"},
      {"[system]\nzoneHold = 15\n", "2: no field \"zoneHold\" in the system block (firmwareRevision, "},
      {"[system]\nzoneHoldMinutes = \"15\"\n", "2: zoneHoldMinutes takes a number"},
      {"[system]\nlocation = 5\n", "2: location takes a text"},
      {"[system]\n\naudibleAlarm = \"LOUD\"\n",
       "3: audibleAlarm: \"LOUD\" is none of its values (UNUSED, ALARM, FAULT, LEAK, SPILL, "
       "EVACUATE, MONITOR ON)"},
      {"[system]\nlocation = { min = 1 }\n", "2: location is no number: no range"},
      {"[system]\nzoneHoldMinutes = { min = 30, max = 10 }\n", "2: min is above max"},
      {"[system]\nzoneHoldMinutes = { atMost = 30 }\n", "2: unknown rule \"atMost\""},
      {"[system]\nzoneHoldMinutes = { min = 1, equal = 3 }\n", "2: a rule is one of"},
      {"[system]\nzoneHoldMinutes = { ignore = false }\n", "2: ignore takes true"},
      {"[system]\nzoneHoldMinutes = []\n", "2: an empty list allows no value"},
      {"\n[zone.17]\nleakLevelPpm = 1\n", "2: zone.17: a zone is 1-16"},
      {"[gas.R999]\nleakLevelPpm = 1\n", "1: no gas \"R999\""},
      {"[calibration]\nfactor = 1\n", "2: no field or gas \"factor\" in the calibration table"},
      {"[zones]\npeakTime = 1\n", "2: peakTime takes no rule"},
      {"x = 1\n", "1: unknown table \"x\""},
      {"system = 3\n", "1: \"system\" is a table of rules"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    AuditTemplate rules;
    std::string error;
    EXPECT_FALSE(ParseAuditTemplate(c.toml, &rules, &error));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
  }
}

TEST(SetupAudit, JsonAndCsvOfTheViolations) {
  AuditTemplate rules;
  std::string error;
  ASSERT_TRUE(ParseAuditTemplate("[gas.NH3]\nleakLevelPpm = { max = 25 }\n", &rules, &error));
  std::vector<FileViolation> violations;
  for (const Violation& v : AuditSetup(rules, Fleet())) violations.push_back({"a, \"b\".cfg", v});
  EXPECT_EQ(ViolationsCsv(violations),
            "file,where,field,value,rule,template_line\n"
            "\"a, \"\"b\"\".cfg\",zone 3,leakLevelPpm,30 PPM,at most 25,2\n");
  EXPECT_EQ(ViolationsJson(violations, 2),
            "{\n  \"files\": 2,\n  \"violations\": [\n    {\n      \"file\": \"a, \\\"b\\\".cfg\",\n"
            "      \"where\": \"zone 3\",\n      \"field\": \"leakLevelPpm\",\n"
            "      \"value\": \"30 PPM\",\n      \"rule\": \"at most 25\",\n"
            "      \"templateLine\": 2\n    }\n  ]\n}\n");
}

}  // namespace
