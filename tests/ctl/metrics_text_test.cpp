// The metrics in the Prometheus text exposition format, read back line by line with a parser of
// the format's own rules (families, HELP and TYPE before the samples, label escapes, NaN).
#include "ctl/metrics_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/enumerations.h"
#include "model/gas_table.h"

namespace {

struct ParsedSample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value;
};

// The labels between the braces, unescaped; false when they break the format.
bool ParseLabels(const std::string& text, std::map<std::string, std::string>* labels) {
  static const std::regex kName("[a-zA-Z_][a-zA-Z0-9_]*");
  size_t i = 0;
  while (i < text.size()) {
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos || !std::regex_match(text.substr(i, eq - i), kName)) return false;
    const std::string name = text.substr(i, eq - i);
    if (eq + 1 >= text.size() || text[eq + 1] != '"') return false;
    std::string value;
    size_t j = eq + 2;
    for (; j < text.size() && text[j] != '"'; ++j) {
      if (text[j] == '\n') return false;
      if (text[j] != '\\') {
        value += text[j];
        continue;
      }
      if (++j == text.size()) return false;
      if (text[j] == '\\' || text[j] == '"') {
        value += text[j];
      } else if (text[j] == 'n') {
        value += '\n';
      } else {
        return false;
      }
    }
    if (j == text.size() || labels->count(name)) return false;
    (*labels)[name] = value;
    i = j + 1;
    if (i < text.size()) {
      if (text[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

double ParseValue(const std::string& text, bool* ok) {
  *ok = true;
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "+Inf") return std::numeric_limits<double>::infinity();
  if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  *ok = !text.empty() && *end == '\0' && std::isfinite(v);
  return v;
}

// Every line of text checked against the format; the samples in their order. Each family has
// one HELP and one TYPE gauge line before its samples, which follow each other.
std::vector<ParsedSample> ParseExposition(const std::string& text) {
  static const std::regex kSample(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)\{(.*)\} (\S+))");
  static const std::regex kHelp(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) (\S.*))");
  static const std::regex kType(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) gauge)");
  std::vector<ParsedSample> samples;
  EXPECT_TRUE(!text.empty() && text.back() == '\n') << "the last line ends in a line feed";
  std::istringstream in(text);
  std::string line, current, helped, typed;
  std::set<std::string> done;
  while (std::getline(in, line)) {
    SCOPED_TRACE(line);
    std::smatch m;
    if (std::regex_match(line, m, kHelp)) {
      EXPECT_FALSE(done.count(m[1])) << "one group per family";
      EXPECT_EQ(m[2].str().find('\\'), std::string::npos);
      done.insert(m[1]);
      helped = m[1];
      current.clear();
    } else if (std::regex_match(line, m, kType)) {
      EXPECT_EQ(m[1], helped) << "TYPE right after its HELP";
      typed = m[1];
    } else if (std::regex_match(line, m, kSample)) {
      EXPECT_EQ(m[1], helped);
      EXPECT_EQ(m[1], typed);
      current = m[1];
      ParsedSample s;
      s.name = m[1];
      EXPECT_TRUE(ParseLabels(m[2], &s.labels));
      bool ok = false;
      s.value = ParseValue(m[3], &ok);
      EXPECT_TRUE(ok) << m[3];
      samples.push_back(s);
    } else {
      ADD_FAILURE() << "not a line of the format";
    }
  }
  return samples;
}

const ParsedSample* Find(const std::vector<ParsedSample>& samples, const std::string& name,
                         const std::string& zone = "") {
  for (const ParsedSample& s : samples) {
    if (s.name != name) continue;
    const auto z = s.labels.find("zone");
    if (zone.empty() ? z == s.labels.end() : z != s.labels.end() && z->second == zone) return &s;
  }
  return nullptr;
}

DeviceBlocks ThreeZones() {
  DeviceBlocks image = InitialDeviceImage();
  image.system.setZoneCount(3);
  ZoneParams& a = image.zones[0];
  a.setLocation("SH\"ELF\\2   ");
  a.setRefrigerant(2);  // R22
  a.setCurrentPpm(12.5f);
  a.setPeakPpm(340);
  a.setAlarmState(ALARM_LEAK);
  a.setFlowOk(1);
  ZoneParams& b = image.zones[1];
  b.setLocation("K\x81HL\nRAUM");  // ü in code page 437, and a line feed: its glyph ◙
  b.setRefrigerant(GAS_NH3);
  b.setCurrentPpm(std::numeric_limits<float>::quiet_NaN());
  b.setPeakPpm(0);
  b.setAlarmState(ALARM_EVACUATE);
  b.setFlowOk(0);
  ZoneParams& c = image.zones[2];
  c.setLocation("");
  c.setRefrigerant(200);  // outside the gas table
  c.setCurrentPpm(0.016f);
  c.setFlowOk(7);
  image.zones[3].setLocation("NOT CONFIGURED");
  image.status.setMode(MODE_SERVICE);
  image.status.setState(STATE_PURGING);
  image.status.setAlarms(2);
  image.status.setFaultWord(0x1A2);
  return image;
}

TEST(MetricsText, EveryValueOfTheConfiguredZonesAndTheMonitor) {
  const std::vector<ParsedSample> samples = ParseExposition(MetricsText(ThreeZones(), 7));
  ASSERT_EQ(samples.size(), 4u * 3 + 4);
  struct ZoneCase {
    std::string zone, name, gas;
    double ppm, peak, alarm, flowFault;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ZoneCase zones[] = {
      {"1", "SH\"ELF\\2", "R22", 12.5, 340, 1, 0},
      {"2", "K\xC3\xBCHL\xE2\x97\x99RAUM", "NH3", nan, 0, 3, 1},
      {"3", "", "?", 0.016f, 0, 0, 0},
  };
  for (const ZoneCase& z : zones) {
    SCOPED_TRACE("zone " + z.zone);
    const std::pair<const char*, double> values[] = {{"kvt_zone_concentration_ppm", z.ppm},
                                                     {"kvt_zone_peak_ppm", z.peak},
                                                     {"kvt_zone_alarm_state", z.alarm},
                                                     {"kvt_zone_flow_fault", z.flowFault}};
    for (const auto& [name, value] : values) {
      const ParsedSample* s = Find(samples, name, z.zone);
      ASSERT_NE(s, nullptr) << name;
      EXPECT_EQ(s->labels,
                (std::map<std::string, std::string>{
                    {"node", "7"}, {"zone", z.zone}, {"zone_name", z.name}, {"gas", z.gas}}));
      if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(s->value)) << name;
      } else {
        EXPECT_EQ(static_cast<float>(s->value), static_cast<float>(value)) << name;
      }
    }
  }
  EXPECT_EQ(Find(samples, "kvt_zone_concentration_ppm", "4"), nullptr);
  const std::pair<const char*, double> monitor[] = {{"kvt_monitor_mode", MODE_SERVICE},
                                                    {"kvt_monitor_state", STATE_PURGING},
                                                    {"kvt_monitor_alarms", 2},
                                                    {"kvt_monitor_fault_word", 0x1A2}};
  for (const auto& [name, value] : monitor) {
    const ParsedSample* s = Find(samples, name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->labels, (std::map<std::string, std::string>{{"node", "7"}}));
    EXPECT_EQ(s->value, value) << name;
  }
}

TEST(MetricsText, TheEscapesAsWritten) {
  const std::string text = MetricsText(ThreeZones(), 1);
  EXPECT_NE(
      text.find("kvt_zone_concentration_ppm{node=\"1\",zone=\"1\",zone_name=\"SH\\\"ELF\\\\2\","
                "gas=\"R22\"} 12.5\n"),
      std::string::npos);
  EXPECT_NE(text.find("kvt_zone_concentration_ppm{node=\"1\",zone=\"2\",zone_name="
                      "\"K\xC3\xBCHL\xE2\x97\x99RAUM\","
                      "gas=\"NH3\"} NaN\n"),
            std::string::npos);
  EXPECT_NE(text.find("# TYPE kvt_zone_alarm_state gauge\n"), std::string::npos);
}

TEST(MetricsText, AnAlarmStateOutsideTheTableIsExportedAsSentAndItsHelpSaysSo) {
  DeviceBlocks image = ThreeZones();
  image.zones[2].setAlarmState(9);
  const std::string text = MetricsText(image, 1);
  EXPECT_NE(text.find("# HELP kvt_zone_alarm_state Alarm state of the zone: 0 NO ALARM, 1 LEAK, "
                      "2 SPILL, 3 EVACUATE; any other value is exported as the monitor sent it, a "
                      "state this program does not know.\n"),
            std::string::npos)
      << text;
  const std::vector<ParsedSample> samples = ParseExposition(text);
  const ParsedSample* s = Find(samples, "kvt_zone_alarm_state", "3");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->value, 9);
}

TEST(MetricsText, APortGivenIsALabelOfEverySample) {
  const std::vector<ParsedSample> samples =
      ParseExposition(MetricsText(ThreeZones(), 1, "tcp:10.0.0.5:4001"));
  ASSERT_EQ(samples.size(), 4u * 3 + 4);
  for (const ParsedSample& s : samples) {
    EXPECT_EQ(s.labels.at("port"), "tcp:10.0.0.5:4001") << s.name;
    EXPECT_EQ(s.labels.at("node"), "1") << s.name;
  }
  EXPECT_EQ(Find(samples, "kvt_zone_peak_ppm", "1")->labels.size(), 5u);
  EXPECT_EQ(Find(samples, "kvt_monitor_state")->labels.size(), 2u);
  for (const ParsedSample& s : ParseExposition(MetricsText(ThreeZones(), 1))) {
    EXPECT_EQ(s.labels.count("port"), 0u) << s.name;
  }
}

TEST(MetricsText, ZoneCountAboveSixteenGivesSixteenAndInfinitiesAreWritten) {
  DeviceBlocks image = InitialDeviceImage();
  image.system.setZoneCount(40);
  image.zones[15].setCurrentPpm(-std::numeric_limits<float>::infinity());
  image.zones[0].setCurrentPpm(std::numeric_limits<float>::infinity());
  const std::vector<ParsedSample> samples = ParseExposition(MetricsText(image, 247));
  EXPECT_EQ(samples.size(), 4u * 16 + 4);
  ASSERT_NE(Find(samples, "kvt_zone_concentration_ppm", "16"), nullptr);
  EXPECT_EQ(Find(samples, "kvt_zone_concentration_ppm", "16")->value,
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Find(samples, "kvt_zone_concentration_ppm", "1")->value,
            std::numeric_limits<double>::infinity());

  image.system.setZoneCount(0);
  EXPECT_EQ(ParseExposition(MetricsText(image, 1)).size(), 4u);
}

}  // namespace
