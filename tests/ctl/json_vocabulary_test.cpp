// Every member name of kvtctl's JSON documents is one of the names the README lists, so that a
// concept has one name in every command and a reader can look each up.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "ctl/log_report.h"
#include "ctl/port_list.h"
#include "ctl/report_fixture.h"
#include "ctl/scan_report.h"
#include "ctl/setup_audit.h"
#include "ctl/setup_diff.h"
#include "ctl/setup_report.h"

namespace {

// The names of the README's vocabulary table: the rows that begin with a name in backquotes.
std::set<std::string> ReadmeVocabulary() {
  const std::string source = __FILE__;
  const std::string readme = source.substr(0, source.rfind("/tests/")) + "/README.md";
  std::ifstream in(readme);
  EXPECT_TRUE(in.good()) << readme;
  std::set<std::string> names;
  static const std::regex row(R"(^\| `([A-Za-z0-9]+)` \|)");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, row)) names.insert(m[1]);
  }
  return names;
}

void CollectNames(const nlohmann::json& value, const std::string& where,
                  std::map<std::string, std::set<std::string>>* names) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      (*names)[key].insert(where);
      CollectNames(member, where, names);
    }
  } else if (value.is_array()) {
    for (const nlohmann::json& element : value) CollectNames(element, where, names);
  }
}

TEST(JsonVocabulary, EveryMemberNameOfEveryCommandIsListed) {
  DeviceBlocks image = ReportFixture();
  image.faultLog.setFaultBits(3, 0, FAULT0_BOX_TEMP);
  image.alarmLog.setAlarmState(0, 2, ALARM_SPILL);
  DeviceBlocks changed = image;
  changed.system.setZoneHoldMinutes(45);
  changed.zones[0].setLocation("FREEZER");
  PortReport port;
  port.path = "/dev/ttyS0";
  const std::pair<const char*, std::string> documents[] = {
      {"show", OverviewJson(image, true)},
      {"logs", LogsJson(image.faultLog, image.alarmLog, image.zones)},
      {"sensors", SensorsJson(image.sensors)},
      {"trend", TrendJson(image.trendLog, 2)},
      {"scan", ScanJson({{4, "PLANT", 1.5f, 8, ""}, {5, "", 0.0f, 0, "TIME OUT ERROR"}})},
      {"diff", DifferencesJson(SetupDifferences(image, changed, DiffScope::All))},
      {"ports", PortsJson({port})},
      {"audit", ViolationsJson({{"a.cfg", {"zone 3", "leakLevelPpm", "30 PPM", "at most 25", 7}}}, 1)},
  };
  std::map<std::string, std::set<std::string>> names;  // each name and the commands that write it
  for (const auto& [command, text] : documents) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << command;
    CollectNames(doc, command, &names);
  }
  const std::set<std::string> vocabulary = ReadmeVocabulary();
  ASSERT_FALSE(vocabulary.empty());
  for (const auto& [name, commands] : names) {
    // An enumeration's raw value stands beside its text under its name + "Value".
    const bool rawValue = name.size() > 5 && name.ends_with("Value") &&
                          vocabulary.count(name.substr(0, name.size() - 5));
    EXPECT_TRUE(vocabulary.count(name) || rawValue) << name << " (" << *commands.begin() << ")";
  }
  // The names these concepts once had in one command beside their names in the others: the
  // node address, a sample's time and PPM, a gas.
  for (const char* other : {"node", "time", "ppm", "gas"})
    EXPECT_EQ(names.count(other), 0u) << other;
  // And one name, one concept: "mode" is the monitor's, a port's is its permissions.
  EXPECT_EQ(names["mode"], std::set<std::string>{"show"});
  EXPECT_EQ(names["permissions"], std::set<std::string>{"ports"});
}

}  // namespace
