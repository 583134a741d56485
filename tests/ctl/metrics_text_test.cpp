// The metrics in the Prometheus text exposition format, read back line by line with a parser of
// the format's own rules (families, HELP and TYPE before the samples, label escapes, NaN).
#include "ctl/metrics_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/digit_stamp.h"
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

// The time zone of the process while it lives (TZ set, then the one before given back).
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* before = std::getenv("TZ");
    if (before) before_ = before;
    hadOne_ = before != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (hadOne_) {
      setenv("TZ", before_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string before_;
  bool hadOne_ = false;
};

// The output's check by Prometheus's own tool: its exit status and what it said.
struct PromtoolVerdict {
  int status = -1;
  std::string said;
};

PromtoolVerdict PromtoolCheck(const std::string& text) {
  char path[] = "/tmp/kvt-metrics-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  PromtoolVerdict verdict;
  FILE* pipe = popen(("promtool check metrics < " + std::string(path) + " 2>&1").c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) verdict.said.append(buffer, n);
    const int wait = pclose(pipe);
    verdict.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  }
  unlink(path);
  return verdict;
}

DeviceBlocks ThreeZones() {
  DeviceBlocks image = InitialDeviceImage();
  image.system.setZoneCount(3);
  image.system.setLocation("PLANT 7");
  image.system.setSerialNumber(4711);
  image.system.setFirmwareRevision(2.1f);
  ZoneParams& a = image.zones[0];
  a.setLocation("SH\"ELF\\2   ");
  a.setRefrigerant(2);  // R22
  a.setCurrentPpm(12.5f);
  a.setPeakPpm(340);
  a.setPeakTime(MakeDigitStamp({2003, 11, 28, 9, 5, 7}));
  a.setAlarmState(ALARM_LEAK);
  a.setFlowOk(1);
  a.setLeakLevelPpm(100);
  a.setSpillLevelPpm(300);
  a.setEvacLevelPpm(999);
  ZoneParams& b = image.zones[1];
  b.setLocation("K\x81HL\nRAUM");  // ü in code page 437, and a line feed: its glyph ◙
  b.setRefrigerant(GAS_NH3);
  b.setCurrentPpm(std::numeric_limits<float>::quiet_NaN());
  b.setPeakPpm(0);
  b.setPeakTime(MakeDigitStamp({2024, 2, 29, 23, 59, 58}));
  b.setAlarmState(ALARM_EVACUATE);
  b.setFlowOk(0);
  b.setLeakLevelPpm(25);
  ZoneParams& c = image.zones[2];
  c.setLocation("");
  c.setRefrigerant(200);  // outside the gas table
  c.setCurrentPpm(0.016f);
  c.setFlowOk(7);  // its peak time all zeros: no date
  image.zones[3].setLocation("NOT CONFIGURED");
  image.status.setMode(MODE_SERVICE);
  image.status.setState(STATE_PURGING);
  image.status.setAlarms(2);
  image.status.setFaultWord(0x1A2);
  return image;
}

// The families of a monitor that answered, and their samples for the configured zones.
constexpr size_t kZoneFamilies = 8, kMonitorFamilies = 4, kFaults = 11;
size_t SamplesOf(size_t zones, size_t datedPeaks) {
  return 3 + (kZoneFamilies - 1) * zones + datedPeaks + kMonitorFamilies + kFaults;
}

const std::map<std::string, std::string> kNode7 = {{"node", "7"}};

TEST(MetricsText, EveryValueOfTheConfiguredZonesAndTheMonitor) {
  TimeZone utc("UTC0");
  const std::vector<ParsedSample> samples =
      ParseExposition(MetricsText(ThreeZones(), MetricsTarget{7, "", {}}, 0.25));
  ASSERT_EQ(samples.size(), SamplesOf(3, 2));
  struct ZoneCase {
    std::string zone, name, gas;
    double ppm, peak, peakTime, alarm, flowFault, leak, spill, evacuate;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ZoneCase zones[] = {
      {"1", "SH\"ELF\\2", "R22", 12.5, 340, 1070010307, 1, 0, 100, 300, 999},
      {"2", "K\xC3\xBCHL\xE2\x97\x99RAUM", "NH3", nan, 0, 1709251198, 3, 1, 25, 0, 0},
      {"3", "", "?", 0.016f, 0, -1, 0, 0, 0, 0, 0},
  };
  for (const ZoneCase& z : zones) {
    SCOPED_TRACE("zone " + z.zone);
    const std::pair<const char*, double> values[] = {
        {"kvt_zone_concentration_ppm", z.ppm},
        {"kvt_zone_peak_ppm", z.peak},
        {"kvt_zone_peak_timestamp_seconds", z.peakTime},
        {"kvt_zone_alarm_state", z.alarm},
        {"kvt_zone_flow_fault", z.flowFault},
        {"kvt_zone_leak_level_ppm", z.leak},
        {"kvt_zone_spill_level_ppm", z.spill},
        {"kvt_zone_evacuate_level_ppm", z.evacuate}};
    for (const auto& [name, value] : values) {
      const ParsedSample* s = Find(samples, name, z.zone);
      if (value == -1) {
        EXPECT_EQ(s, nullptr) << name << ": a stamp that is no date has no sample";
        continue;
      }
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
  const std::pair<const char*, double> monitor[] = {{"kvt_up", 1},
                                                    {"kvt_probe_duration_seconds", 0.25},
                                                    {"kvt_monitor_mode", MODE_SERVICE},
                                                    {"kvt_monitor_state", STATE_PURGING},
                                                    {"kvt_monitor_alarms", 2},
                                                    {"kvt_monitor_fault_word", 0x1A2}};
  for (const auto& [name, value] : monitor) {
    const ParsedSample* s = Find(samples, name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->labels, kNode7);
    EXPECT_EQ(s->value, value) << name;
  }
  const ParsedSample* info = Find(samples, "kvt_monitor_info");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->labels,
            (std::map<std::string, std::string>{
                {"node", "7"}, {"location", "PLANT 7"}, {"serial", "4711"}, {"firmware", "2.10"}}));
  EXPECT_EQ(info->value, 1);
}

// The peak's time is the monitor's local time: read in the exporter's zone.
TEST(MetricsText, ThePeakTimeIsTheMonitorsLocalTime) {
  TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::vector<ParsedSample> samples =
      ParseExposition(MetricsText(ThreeZones(), MetricsTarget{7, "", {}}, 0));
  const ParsedSample* winter = Find(samples, "kvt_zone_peak_timestamp_seconds", "1");
  ASSERT_NE(winter, nullptr);
  EXPECT_EQ(winter->value, 1070010307 - 3600);
  DeviceBlocks summer = ThreeZones();
  summer.zones[0].setPeakTime(MakeDigitStamp({2003, 7, 1, 12, 0, 0}));
  const std::vector<ParsedSample> summerSamples =
      ParseExposition(MetricsText(summer, MetricsTarget{7, "", {}}, 0));
  const ParsedSample* s = Find(summerSamples, "kvt_zone_peak_timestamp_seconds", "1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->value, 1057060800 - 7200);
}

// Each fault the fault log names, from its bit of the fault word; the word's other bits are
// in kvt_monitor_fault_word alone.
TEST(MetricsText, EveryNamedFaultFromItsBitOfTheFaultWord) {
  const struct {
    uint16_t word;
    std::set<std::string> active;
  } cases[] = {
      {0x0000, {}},
      {0x0001, {"BOX TEMP"}},
      {0x0080, {"CONFIGURATION"}},
      {0x0400, {"A/D TRIGGER"}},
      {0x8000, {"CLIPPING"}},
      {0x1A2, {"BENCH TEMP", "CONFIGURATION"}},  // bit 5 and bit 8 have no name
      {0x0368, {}},                              // only the bits without a name
      {0xFFFF,
       {"BOX TEMP", "BENCH TEMP", "PRESSURE SENSOR", "LOOP OPEN", "CONFIGURATION", "A/D TRIGGER",
        "ZONE FLOW", "PURGE FLOW", "NO FLOW", "ZERO VOLTAGE TOL", "CLIPPING"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    DeviceBlocks image = ThreeZones();
    image.status.setFaultWord(c.word);
    std::set<std::string> names, active;
    for (const ParsedSample& s : ParseExposition(MetricsText(image, MetricsTarget{7, "", {}}, 0))) {
      if (s.name != "kvt_monitor_fault") continue;
      EXPECT_EQ(s.labels.size(), 2u);
      EXPECT_EQ(s.labels.at("node"), "7");
      const std::string& fault = s.labels.at("fault");
      EXPECT_TRUE(names.insert(fault).second) << fault;
      EXPECT_TRUE(s.value == 0 || s.value == 1) << fault;
      if (s.value == 1) active.insert(fault);
    }
    EXPECT_EQ(names.size(), kFaults);
    EXPECT_EQ(active, c.active);
  }
}

TEST(MetricsText, TheEscapesAsWritten) {
  const std::string text = MetricsText(ThreeZones(), MetricsTarget{1, "", {}}, 0);
  EXPECT_NE(
      text.find("kvt_zone_concentration_ppm{node=\"1\",zone=\"1\",zone_name=\"SH\\\"ELF\\\\2\","
                "gas=\"R22\"} 12.5\n"),
      std::string::npos);
  EXPECT_NE(text.find("kvt_zone_concentration_ppm{node=\"1\",zone=\"2\",zone_name="
                      "\"K\xC3\xBCHL\xE2\x97\x99RAUM\","
                      "gas=\"NH3\"} NaN\n"),
            std::string::npos);
  EXPECT_NE(text.find("# TYPE kvt_zone_alarm_state gauge\n"), std::string::npos);
  const MetricsTarget site{3, "a\\b\"c\nd", {{"site", "x\ny\"z\\"}}};
  EXPECT_NE(MetricsText(ThreeZones(), site, 0)
                .find("kvt_up{port=\"a\\\\b\\\"c\\nd\",node=\"3\",site=\"x\\ny\\\"z\\\\\"} 1\n"),
            std::string::npos);
}

TEST(MetricsText, AnAlarmStateOutsideTheTableIsExportedAsSentAndItsHelpSaysSo) {
  DeviceBlocks image = ThreeZones();
  image.zones[2].setAlarmState(9);
  const std::string text = MetricsText(image, MetricsTarget{1, "", {}}, 0);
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

// The textfile recipe's port label and a site's own labels, on every sample, in every answer.
TEST(MetricsText, APortAndTheTargetsLabelsAreLabelsOfEverySample) {
  const MetricsTarget withPort{1, "tcp:10.0.0.5:4001", {{"site", "north"}, {"rack", "2"}}};
  const std::map<std::string, std::string> own = {
      {"port", "tcp:10.0.0.5:4001"}, {"node", "1"}, {"site", "north"}, {"rack", "2"}};
  for (const std::string& text :
       {MetricsText(ThreeZones(), withPort, 1.5), FailedReadMetricsText(withPort, 1.5)}) {
    const std::vector<ParsedSample> samples = ParseExposition(text);
    ASSERT_FALSE(samples.empty());
    for (const ParsedSample& s : samples) {
      for (const auto& [name, value] : own) EXPECT_EQ(s.labels.at(name), value) << s.name;
    }
    EXPECT_EQ(text.find("{port=\"tcp:10.0.0.5:4001\",node=\"1\",site=\"north\",rack=\"2\""),
              text.find('{'))
        << "the target's labels come first";
  }
  const std::vector<ParsedSample> samples = ParseExposition(MetricsText(ThreeZones(), withPort, 0));
  EXPECT_EQ(samples.size(), SamplesOf(3, 2));
  EXPECT_EQ(Find(samples, "kvt_zone_peak_ppm", "1")->labels.size(), 7u);
  EXPECT_EQ(Find(samples, "kvt_monitor_state")->labels.size(), 4u);
  for (const ParsedSample& s :
       ParseExposition(MetricsText(ThreeZones(), MetricsTarget{1, "", {}}, 0))) {
    EXPECT_EQ(s.labels.count("port"), 0u) << s.name;
  }
}

// A read that failed: whether the monitor is up and how long it took, nothing of the monitor.
TEST(MetricsText, AFailedReadIsUpZeroAndItsDuration) {
  const std::string text = FailedReadMetricsText(MetricsTarget{4, "", {}}, 10.125);
  EXPECT_EQ(text,
            "# HELP kvt_up 1 when the monitor answered every read, else 0.\n"
            "# TYPE kvt_up gauge\n"
            "kvt_up{node=\"4\"} 0\n"
            "# HELP kvt_probe_duration_seconds Time the monitor's reads took, in seconds.\n"
            "# TYPE kvt_probe_duration_seconds gauge\n"
            "kvt_probe_duration_seconds{node=\"4\"} 10.125\n");
  EXPECT_EQ(ParseExposition(text).size(), 2u);
  const std::string answered = MetricsText(ThreeZones(), MetricsTarget{4, "", {}}, 10.125);
  std::string upOne = text;
  upOne.replace(upOne.find("} 0\n"), 3, "} 1");
  EXPECT_EQ(answered.rfind(upOne, 0), 0u) << "an answer begins as a failure does, up 1";
}

TEST(MetricsText, ZoneCountAboveSixteenGivesSixteenAndInfinitiesAreWritten) {
  DeviceBlocks image = InitialDeviceImage();
  image.system.setZoneCount(40);
  image.zones[15].setCurrentPpm(-std::numeric_limits<float>::infinity());
  image.zones[0].setCurrentPpm(std::numeric_limits<float>::infinity());
  const std::vector<ParsedSample> samples =
      ParseExposition(MetricsText(image, MetricsTarget{247, "", {}}, 0));
  EXPECT_EQ(samples.size(), SamplesOf(16, 0));
  ASSERT_NE(Find(samples, "kvt_zone_concentration_ppm", "16"), nullptr);
  EXPECT_EQ(Find(samples, "kvt_zone_concentration_ppm", "16")->value,
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Find(samples, "kvt_zone_concentration_ppm", "1")->value,
            std::numeric_limits<double>::infinity());

  image.system.setZoneCount(0);
  EXPECT_EQ(ParseExposition(MetricsText(image, MetricsTarget{1, "", {}}, 0)).size(),
            SamplesOf(0, 0));
}

TEST(MetricsText, TheLabelNamesATargetMayHave) {
  const std::pair<const char*, bool> cases[] = {
      {"site", true},       {"Site_2", true}, {"_x", true},        {"", false},
      {"2site", false},     {"si-te", false}, {"s.x", false},      {"__name__", false},
      {"__meta", false},    {"port", false},  {"node", false},     {"zone", false},
      {"zone_name", false}, {"gas", false},   {"location", false}, {"serial", false},
      {"firmware", false},  {"fault", false}, {"sité", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(IsMetricsLabelName(name), ok) << name;
}

// Prometheus's own check of the format and its naming rules passes on every kind of answer.
TEST(MetricsText, PromtoolPassesAMonitorHostileTextsAndAFailedRead) {
  DeviceBlocks hostile = ThreeZones();
  hostile.system.setLocation("A\"B\\C\nD}E{");
  hostile.zones[0].setLocation("\"\\\n\x1b[2J");
  hostile.zones[2].setLocation("x=\"1\",y=\"");
  const MetricsTarget site{2, "tcp:[::1]:4001", {{"site", "line\nbreak \"q\" \\"}}};
  const struct {
    const char* name;
    std::string text;
  } answers[] = {
      {"a monitor", MetricsText(ThreeZones(), MetricsTarget{1, "", {}}, 0.731)},
      {"a monitor, the textfile's port",
       MetricsText(ThreeZones(), MetricsTarget{1, "/dev/ttyUSB0", {}}, 2)},
      {"hostile texts", MetricsText(hostile, site, 0.5)},
      {"no zone's peak dated", MetricsText(InitialDeviceImage(), MetricsTarget{1, "", {}}, 0)},
      {"a failed read", FailedReadMetricsText(MetricsTarget{1, "", {}}, 10)},
      {"a failed read with labels", FailedReadMetricsText(site, 10)},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    ParseExposition(a.text);
    const PromtoolVerdict verdict = PromtoolCheck(a.text);
    EXPECT_EQ(verdict.status, 0) << verdict.said << "\n" << a.text;
    EXPECT_EQ(verdict.said, "") << a.text;
  }
  const PromtoolVerdict bad = PromtoolCheck("kvt_up{node=\"1} 1\n");
  EXPECT_NE(bad.status, 0) << "promtool refuses what breaks the format";
}

}  // namespace
