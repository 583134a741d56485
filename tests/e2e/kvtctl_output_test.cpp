// kvtctl's output against the blocks kvt-sim sent, field by field: the text and the JSON (parsed
// with nlohmann/json) of status, show, logs, sensors, trend, scan, ports and metrics, the trend
// chart and its SVG picture (parsed with expat).
#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "tmux_session.h"

namespace {

using namespace e2e;
using nlohmann::json;

const std::string STILL = "--time-scale 0.00001";

// The fields of a block as the monitor sent them, little-endian.
float F32(const std::string& b, size_t at) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<uint8_t>(b.at(at + i));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
int U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8;
}
int I16(const std::string& b, size_t at) { return static_cast<int16_t>(U16(b, at)); }
int U8(const std::string& b, size_t at) { return static_cast<uint8_t>(b.at(at)); }
// A 13-byte text field up to its zero, without trailing blanks (the sim's texts are ASCII).
std::string Text13(const std::string& b, size_t at) {
  std::string t = b.substr(at, 13);
  t = t.substr(0, t.find('\0'));
  return t.substr(0, t.find_last_not_of(' ') + 1);
}
// A 12-digit stamp as an ISO local time.
std::string Iso(const std::string& b, size_t at) {
  auto d = [&](int i) { return U8(b, at + i); };
  char text[64];  // room for any byte in each digit
  const int yy = d(11) * 10 + d(10);
  std::snprintf(text, sizeof text, "%d%02d-%d%d-%d%dT%d%d:%d%d:%d%d", yy > 98 ? 19 : 20, yy, d(9),
                d(8), d(7), d(6), d(5), d(4), d(3), d(2), d(1), d(0));
  return text;
}
float AsFloat(const json& j) { return static_cast<float>(j.get<double>()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

// One test's monitor and directory; every run of kvtctl against it with --pause 0.
class KvtctlOutput : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("ctl-out");
    sim_ = std::make_unique<CtlSim>(dir_, STILL + " " + SimSwitches());
    ASSERT_TRUE(sim_->Started());
  }
  void TearDown() override {
    sim_->Stop();
    RemoveTempDir(dir_);
  }
  virtual std::string SimSwitches() const { return ""; }

  // The command's standard output; a failure of it fails the test.
  std::string Out(const std::string& args, const std::string& env = "") {
    const CtlResult r =
        RunKvtctl(dir_, "--port " + ShellQuote(sim_->Port()) + " --pause 0 " + args, env);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(r.err, "") << args;
    return r.out;
  }
  json Json(const std::string& args) {
    const std::string out = Out("--json " + args);
    json j = json::parse(out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << out;
    return j;
  }
  std::string Block(int reg) const { return AnswerBlockIn(sim_->Frames(), reg); }

  std::string dir_;
  std::unique_ptr<CtlSim> sim_;
};

// The overview's system, status and zone fields, in JSON, against the blocks.
void CheckOverviewJson(const json& j, const std::string& sys, const std::string& status,
                       const std::string& zones) {
  const json& s = j.at("system");
  EXPECT_EQ(AsFloat(s.at("firmwareRevision")), F32(sys, 2));
  EXPECT_EQ(s.at("serialNumber"), U16(sys, 6));
  EXPECT_EQ(s.at("nodeAddress"), U8(sys, 8));
  EXPECT_EQ(s.at("location"), Text13(sys, 9));
  EXPECT_EQ(s.at("stopBits"), U8(sys, 22));
  EXPECT_EQ(s.at("audibleAlarmValue"), static_cast<int8_t>(U8(sys, 23)));
  EXPECT_EQ(s.at("alarmAckModeValue"), U8(sys, 24));
  EXPECT_EQ(s.at("zoneCount"), U8(sys, 25));
  EXPECT_EQ(s.at("rezeroModeValue"), U8(sys, 39));
  EXPECT_EQ(s.at("zoneHoldMinutes"), U16(sys, 40));
  EXPECT_EQ(s.at("detectLimitPpm"), U8(sys, 42));
  EXPECT_EQ(AsFloat(s.at("loop2Factor")), F32(sys, 44));
  EXPECT_EQ(s.at("serviceTimeMinutes"), U16(sys, 48));
  EXPECT_EQ(s.at("rs485BaudIndexValue"), U16(sys, 50));
  const json& st = j.at("status");
  EXPECT_EQ(st.at("modeValue"), U8(status, 0));
  EXPECT_EQ(st.at("stateValue"), U8(status, 1));
  EXPECT_EQ(st.at("activeZone"), U8(status, 3) + 1);
  EXPECT_EQ(st.at("alarms"), U8(status, 5));
  EXPECT_EQ(st.at("analogOptionValue"), U8(status, 7));
  EXPECT_EQ(st.at("faultWord"), U16(status, 8));
  const json& z = j.at("zones");
  ASSERT_EQ(z.size(), static_cast<size_t>(U8(sys, 25))) << "the configured zones";
  for (size_t i = 0; i < z.size(); ++i) {
    SCOPED_TRACE("zone " + std::to_string(i + 1));
    const std::string r = zones.substr(78 * i, 78);
    EXPECT_EQ(z[i].at("zone"), i + 1);
    EXPECT_EQ(z[i].at("location"), Text13(r, 0));
    EXPECT_EQ(z[i].at("flowOk"), U8(r, 13));
    EXPECT_EQ(z[i].at("refrigerantValue"), U8(r, 14));
    EXPECT_EQ(z[i].at("distanceFeet"), U16(r, 15));
    EXPECT_EQ(z[i].at("zoneTempC"), I16(r, 17));
    EXPECT_EQ(AsFloat(z[i].at("currentPpm")), F32(r, 23));
    EXPECT_EQ(z[i].at("alarmStateValue"), U8(r, 28));
    EXPECT_EQ(z[i].at("leakLevelPpm"), U16(r, 29));
    EXPECT_EQ(z[i].at("spillLevelPpm"), U16(r, 31));
    EXPECT_EQ(z[i].at("evacLevelPpm"), U16(r, 33));
    EXPECT_EQ(z[i].at("peakPpm"), U16(r, 35));
    EXPECT_EQ(z[i].at("peakTime"), Iso(r, 37));
    EXPECT_EQ(z[i].at("logIntervalMinutes"), U16(r, 76));
  }
}

TEST_F(KvtctlOutput, StatusAsTextAndAsJson) {
  const std::string text = Out("status");
  const std::string sys = Block(16), status = Block(17), zones = Block(18);
  ASSERT_EQ(sys.size(), 54u);
  EXPECT_TRUE(HasLine(text, "     LOCATION: " + Text13(sys, 9))) << text;
  char line[64];
  std::snprintf(line, sizeof line, "         NODE: %02d", U8(sys, 8));
  EXPECT_TRUE(HasLine(text, line)) << text;
  std::snprintf(line, sizeof line, "      # ZONES: %02d", U8(sys, 25));
  EXPECT_TRUE(HasLine(text, line)) << text;
  std::snprintf(line, sizeof line, "  ACTIVE ZONE: %02d", U8(status, 3) + 1);
  EXPECT_TRUE(HasLine(text, line)) << text;
  // The zone table: the configured zones only, each with its number and location.
  const std::vector<std::string> lines = Lines(text);
  size_t table = 0;
  while (table < lines.size() && lines[table].rfind("#  LOCATION", 0) != 0) ++table;
  ASSERT_LT(table, lines.size()) << text;
  ASSERT_EQ(lines.size() - table - 1, static_cast<size_t>(U8(sys, 25))) << text;
  for (int i = 0; i < U8(sys, 25); ++i) {
    std::snprintf(line, sizeof line, "%02d %-12s ", i + 1, Text13(zones, 78 * i).c_str());
    EXPECT_EQ(lines[table + 1 + i].substr(0, 16), line);
  }

  const json j = Json("status");
  CheckOverviewJson(j, sys, status, zones);
  EXPECT_FALSE(j.contains("calibration"));
  EXPECT_TRUE(HasLine(text, "         MODE: " + j["status"]["mode"].get<std::string>()));
  EXPECT_TRUE(HasLine(text, "        STATE: " + j["status"]["state"].get<std::string>()));
}

TEST_F(KvtctlOutput, ShowIsStatusOfTheFileWithTheCalibration) {
  Out("get a.cfg");
  const std::string file = ReadFile(dir_ + "/a.cfg");
  ASSERT_EQ(file.size(), 1870u);
  const std::string status = Out("status");
  const std::string shown = Out("show a.cfg");
  EXPECT_EQ(shown.substr(0, status.size()), status) << "the same overview";
  const std::string cal = file.substr(1302, 174);
  const json j = Json("show a.cfg");
  CheckOverviewJson(j, file.substr(0, 54), file.substr(1860, 10), file.substr(54, 1248));
  const json& gases = j.at("calibration").at("gases");
  ASSERT_FALSE(gases.empty());
  for (const json& g : gases) {
    const int gas = g.at("refrigerantValue");
    EXPECT_EQ(AsFloat(g.at("calFactor")), F32(cal, 4 * gas)) << gas;
    char line[64];
    std::snprintf(line, sizeof line, "%-12s %.4f", g.at("refrigerant").get<std::string>().c_str(),
                  F32(cal, 4 * gas));
    EXPECT_NE(shown.find(std::string("\n") + line), std::string::npos) << line;
  }
  const json& users = j.at("calibration").at("userGases");
  ASSERT_EQ(users.size(), 3u);
  for (int u = 0; u < 3; ++u) {
    EXPECT_EQ(users[u].at("userGasCurveValue"), U8(cal, 132 + u));
    EXPECT_EQ(users[u].at("userGasName"), Text13(cal, 135 + 13 * u));
  }
  // No monitor was asked for show.
  EXPECT_EQ(sim_->Requests().size(), 6u + 3u);
}

// Two files: their differences by field name, exit 1; equal files, exit 0; no monitor asked.
TEST_F(KvtctlOutput, DiffOfTwoFilesByFieldName) {
  Out("get a.cfg");
  std::string file = ReadFile(dir_ + "/a.cfg");
  ASSERT_EQ(file.size(), 1870u);
  const size_t zone3 = 54 + 2 * 78;
  ASSERT_EQ(Text13(file, zone3), "COLD STORE A");
  file.replace(zone3, 13, std::string("FREEZER\0\0\0\0\0\0", 13));
  std::ofstream(dir_ + "/b.cfg", std::ios::binary) << file;
  const size_t asked = sim_->Requests().size();

  CtlResult r = RunKvtctl(dir_, "diff a.cfg b.cfg");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "zone 3 LOCATION: \"COLD STORE A\" -> \"FREEZER\"\n");
  r = RunKvtctl(dir_, "--json diff a.cfg b.cfg");
  EXPECT_EQ(r.status, 1) << r.err;
  const json j = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << r.out;
  EXPECT_EQ(j.at("equal"), false);
  ASSERT_EQ(j.at("differences").size(), 1u);
  const json& d = j["differences"][0];
  EXPECT_EQ(d.at("where"), "zone 3");
  EXPECT_EQ(d.at("name"), "location");
  EXPECT_EQ(d.at("label"), "LOCATION");
  EXPECT_EQ(d.at("before"), "COLD STORE A");
  EXPECT_EQ(d.at("after"), "FREEZER");

  r = RunKvtctl(dir_, "diff a.cfg a.cfg");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunKvtctl(dir_, "--json diff b.cfg b.cfg");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out, nullptr, false).value("equal", false), true) << r.out;
  // And the file against the monitor it came from: equal.
  EXPECT_EQ(RunKvtctl(dir_, "--port " + ShellQuote(sim_->Port()) + " --pause 0 diff a.cfg").status,
            0);
  EXPECT_EQ(sim_->Requests().size(), asked + 3);
}

TEST_F(KvtctlOutput, LogsAsTheirViewsListThemAndAsJson) {
  const std::string text = Out("logs");
  const std::string faults = Block(25), alarms = Block(26);
  ASSERT_EQ(faults.size(), 302u);
  ASSERT_EQ(alarms.size(), 582u);
  const json j = Json("logs");
  const json& f = j.at("faultLog");
  EXPECT_EQ(f.at("currentEntry"), U8(faults, 300));
  ASSERT_EQ(f.at("entries").size(), 20u);
  for (int e = 0; e < 20; ++e) {
    const json& entry = f["entries"][e];
    EXPECT_EQ(entry.at("entry"), e);
    EXPECT_EQ(entry.at("faultBits"), json::array({U8(faults, 2 * e), U8(faults, 2 * e + 1)}));
    EXPECT_EQ(entry.at("faultTime"), Iso(faults, 40 + 13 * e));
  }
  const json& a = j.at("alarmLog");
  EXPECT_EQ(a.at("currentEntry"), U8(alarms, 580));
  ASSERT_EQ(a.at("entries").size(), 20u);
  for (int e = 0; e < 20; ++e) {
    const json& entry = a["entries"][e];
    EXPECT_EQ(entry.at("alarmTime"), Iso(alarms, 320 + 13 * e));
    json expected = json::array();
    std::string zonesText;
    for (int z = 0; z < 16; ++z) {
      const int state = U8(alarms, 16 * e + z);
      if (state == 0) continue;
      expected.push_back(z + 1);
    }
    json listed = json::array();
    for (const json& al : entry.at("alarms")) {
      listed.push_back(al.at("zone"));
      EXPECT_EQ(al.at("alarmStateValue"), U8(alarms, 16 * e + al.at("zone").get<int>() - 1));
    }
    EXPECT_EQ(listed, expected) << "entry " << e;
  }
  // The text: a line per entry with its stamp, the selected entry marked.
  const int selected = U8(faults, 300);
  char head[64];
  std::snprintf(head, sizeof head, "> %02d %s", selected,
                StampText(faults.substr(40 + 13 * selected, 12)).c_str());
  EXPECT_NE(text.find(std::string("\n") + head), std::string::npos) << text;
  EXPECT_EQ(text.rfind("FAULTS AT " + StampText(faults.substr(40 + 13 * selected, 12)), 0), 0u)
      << text;
}

TEST_F(KvtctlOutput, SensorsInTheirFormatsAndAsJson) {
  const std::string text = Out("sensors");
  const std::string s = Block(22);
  ASSERT_EQ(s.size(), 82u);
  const struct {
    const char* name;
    size_t at;
  } fields[] = {{"benchPressurePsia", 0},
                {"pressureSensorVolts", 4},
                {"vacuumPsia", 8},
                {"ambientPsia", 12},
                {"boxTempC", 16},
                {"boxTempVolts", 20},
                {"benchTempC", 24},
                {"benchTempVolts", 28},
                {"zeroTempBenchC", 32},
                {"zeroTempBoxC", 36},
                {"detectorVpp", 42},
                {"detectorAvgVpp", 46},
                {"zeroVpp", 50},
                {"noiseVpp", 54},
                {"avgAbsorbance", 62},
                {"ppmBench", 66},
                {"ppmStp", 70},
                {"umolPerLitreBench", 74},
                {"umolPerLitreAmbient", 78}};
  const json j = Json("sensors");
  for (const auto& f : fields) EXPECT_EQ(AsFloat(j.at(f.name)), F32(s, f.at)) << f.name;
  EXPECT_EQ(Lines(text).size(), 13u) << text;
  char line[64];
  std::snprintf(line, sizeof line, " PRESSURE=%05.2fPSIA %5.3fV", F32(s, 0), F32(s, 4));
  EXPECT_TRUE(HasLine(text, line)) << text;
  std::snprintf(line, sizeof line, "  AMBIENT=%05.2fPSIA", F32(s, 12));
  EXPECT_TRUE(HasLine(text, line)) << text;
}

// Zone 3's trend: the lines newest first, the JSON samples, the chart as wide as COLUMNS, the SVG.
TEST_F(KvtctlOutput, TrendLinesJsonChartAndSvg) {
  const std::string lines = Out("trend 3");
  const std::string log = Block(50);
  ASSERT_EQ(log.size(), 1502u);
  const int next = U16(log, 0);
  std::string expected;
  const json j = Json("trend 3");
  EXPECT_EQ(j.at("zone"), 3);
  ASSERT_EQ(j.at("samples").size(), 100u);
  for (int i = 0; i < 100; ++i) {
    const int k = ((next - 1 - i) % 100 + 100) % 100;
    char line[40];
    std::snprintf(line, sizeof line, "%s,%5d", StampText(log.substr(2 + 13 * k, 12)).c_str(),
                  U16(log, 1302 + 2 * k));
    expected += std::string(line) + "\n";
    EXPECT_EQ(j["samples"][i].at("samplePpm"), U16(log, 1302 + 2 * k)) << i;
    EXPECT_EQ(j["samples"][i].at("sampleTime"), Iso(log, 2 + 13 * k)) << i;
  }
  EXPECT_EQ(lines, expected);

  const std::string chart = Out("trend 3 --chart", "COLUMNS=60");
  const std::vector<std::string> rows = Lines(chart);
  ASSERT_GT(rows.size(), 16u) << chart;
  EXPECT_EQ(rows[0], "ZONE 03 TREND CHART  COLD STORE A");
  for (const std::string& row : rows) {
    size_t columns = 0;  // UTF-8 characters
    for (unsigned char c : row) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, 60u) << row;
  }
  EXPECT_EQ(Out("trend 3 --svg t.svg"), "") << "a file is the result";
  const std::string svg = ReadFile(dir_ + "/t.svg");
  struct Parse {
    std::string root, title, text;
    bool inTitle = false;
  } parse;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &parse);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char**) {
        auto* p = static_cast<Parse*>(data);
        if (p->root.empty()) p->root = name;
        p->inTitle = std::strcmp(name, "title") == 0;
      },
      [](void* data, const XML_Char*) { static_cast<Parse*>(data)->inTitle = false; });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    auto* p = static_cast<Parse*>(data);
    if (p->inTitle) p->title.append(s, static_cast<size_t>(len));
  });
  const bool parsed =
      XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  ASSERT_TRUE(parsed) << svg.substr(0, 200);
  EXPECT_EQ(parse.root, "svg");
  EXPECT_EQ(parse.title, "ZONE 03 TREND CHART  COLD STORE A");
  EXPECT_EQ(Out("trend 3 --svg -"), svg) << "the same picture on standard output";
  // Each chart read the zones before the trend log.
  const std::vector<Frame> requests = sim_->Requests();
  ASSERT_EQ(requests.size(), 8u);
  for (int i : {2, 4, 6}) {
    EXPECT_EQ(requests[i].Register(), 18);
    EXPECT_EQ(requests[i + 1].Register(), 50);
  }
}

TEST_F(KvtctlOutput, MetricsOfTheConfiguredZones) {
  const std::string text = Out("metrics");
  const std::string sys = Block(16), status = Block(17), zones = Block(18);
  const std::string port = sim_->Port();
  for (int i = 0; i < U8(sys, 25); ++i) {
    SCOPED_TRACE(i);
    const std::string r = zones.substr(78 * i, 78);
    const std::string labels = "{port=\"" + port + "\",node=\"1\",zone=\"" + std::to_string(i + 1) +
                               "\",zone_name=\"" + Text13(r, 0) + "\",gas=\"";
    const std::string quoted =
        std::regex_replace(labels, std::regex(R"([{}.^$|()\[\]*+?\\])"), R"(\$&)") +
        R"([^"]+"\} (\S+))";
    const std::regex sample("kvt_zone_concentration_ppm" + quoted);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, sample)) << text;
    EXPECT_EQ(std::stof(m[1]), F32(r, 23));
    // The levels, each its own family with the zone's labels.
    const std::pair<const char*, size_t> levels[] = {{"leak", 29}, {"spill", 31}, {"evacuate", 33}};
    for (const auto& [name, at] : levels) {
      const std::regex level(std::string("\nkvt_zone_") + name + "_level_ppm" + quoted);
      ASSERT_TRUE(std::regex_search(text, m, level)) << name << "\n" << text;
      EXPECT_EQ(m[1], std::to_string(U16(r, at))) << name;
    }
  }
  const std::string node = "{port=\"" + port + "\",node=\"1\"";
  EXPECT_NE(text.find("\nkvt_monitor_alarms" + node + "} " + std::to_string(U8(status, 5)) + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("# HELP kvt_up "), 0u) << text;
  EXPECT_NE(text.find("\nkvt_up" + node + "} 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nkvt_monitor_info" + node + ",location=\"" + Text13(sys, 9) +
                      "\",serial=\"" + std::to_string(U16(sys, 6)) + "\",firmware=\""),
            std::string::npos)
      << text;
}

// scan and ports as JSON.
class KvtctlScanOutput : public KvtctlOutput {
  std::string SimSwitches() const override { return "--node 2"; }
};

TEST_F(KvtctlScanOutput, TheNodeThatAnsweredAsTextAndJson) {
  const std::string text = Out("scan --nodes 1-3 --timeout 1000");
  const std::string sys = AnswerBlockIn(sim_->Frames(), 16);
  ASSERT_EQ(sys.size(), 54u);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_EQ(lines[1].rfind("2     " + Text13(sys, 9), 0), 0u) << text;
  const json j = Json("scan --nodes 1-3 --timeout 1000");
  ASSERT_EQ(j.at("nodes").size(), 1u);
  EXPECT_EQ(j["nodes"][0].at("nodeAddress"), 2);
  EXPECT_EQ(j["nodes"][0].at("location"), Text13(sys, 9));
  EXPECT_EQ(AsFloat(j["nodes"][0].at("firmwareRevision")), F32(sys, 2));
  EXPECT_EQ(j["nodes"][0].at("zoneCount"), U8(sys, 25));
}

// No node answered: the document all the same, with no nodes, and the failure's exit code.
class KvtctlSilentScanOutput : public KvtctlOutput {
  std::string SimSwitches() const override { return "--silent"; }
};

TEST_F(KvtctlSilentScanOutput, JsonWithNoNodes) {
  const CtlResult r = RunKvtctl(
      dir_, "--port " + ShellQuote(sim_->Port()) + " --json scan --nodes 1-2 --timeout 100");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(json::parse(r.out, nullptr, false), json::parse(R"({"nodes": []})")) << r.out;
  EXPECT_EQ(r.err, "kvtctl: no node of 1-2 answered on " + sim_->Port() + "\n");
}

TEST(KvtctlPorts, ThePortsOfThisMachineAsJson) {
  const std::string dir = MakeTempDir("ctl-ports");
  const CtlResult r = RunKvtctl(dir, "--json ports");
  EXPECT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << r.out;
  ASSERT_TRUE(j.at("ports").is_array());
  for (const json& p : j["ports"]) {
    EXPECT_EQ(p.at("path").get<std::string>().rfind("/dev/", 0), 0u) << p;
    EXPECT_TRUE(p.at("canOpen").is_boolean()) << p;
    EXPECT_EQ(p.at("reason").get<std::string>().empty(), p["canOpen"].get<bool>()) << p;
  }
  RemoveTempDir(dir);
}

}  // namespace
