// kvtctl report of a visit: a 16-zone monitor with hostile texts, found, changed by send, and
// reported; the page checked by tidy and printed to PDF by chromium headless, whose text must
// hold what the visit changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

// Where the fields lie in a setup file: the system block first, the zones from 54 (78 bytes
// each), the calibration table from 1302.
constexpr size_t ZONES = 54, ZONE_SIZE = 78, CAL = 1302;
constexpr size_t SYSTEM_LOCATION = 9, ZONE_COUNT = 25, ZONE_HOLD = 40;
constexpr size_t ZONE_LOCATION = 0, ZONE_GAS = 14, ZONE_LEAK = 29;
constexpr int NH3 = 8;

void SetText(std::string& file, size_t at, const std::string& text) {
  for (size_t i = 0; i < 13; ++i) file[at + i] = i < text.size() ? text[i] : '\0';
}

void SetU16(std::string& file, size_t at, unsigned value) {
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>(value >> 8);
}

void SetFloat(std::string& file, size_t at, float value) {
  std::memcpy(&file[at], &value, 4);  // little-endian, as the monitor keeps it
}

void WriteTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string UtcStamp(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells(1);
  for (char c : line) {
    if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// A line of text holding each of the parts in order.
bool SomeLineHolds(const std::string& text, const std::vector<std::string>& parts) {
  for (const std::string& line : SplitLines(text)) {
    size_t at = 0;
    bool all = true;
    for (const std::string& part : parts) {
      at = line.find(part, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += part.size();
    }
    if (all) return true;
  }
  return false;
}

TEST(KvtctlReport, AVisitOfA16ZoneMonitorPrintsOnFourA4Pages) {
  const std::string dir = MakeTempDir("ctl-report");
  const std::string port = "--pause 0 --port ";

  // A monitor of 16 zones, the first two named with markup, quotes and control bytes.
  std::string setup;
  {
    CtlSim base(dir, "--no-pacing");
    ASSERT_TRUE(base.Started());
    const CtlResult got = RunKvtctl(dir, port + ShellQuote(base.Port()) + " get base.cfg");
    ASSERT_EQ(got.status, 0) << got.err;
    base.Stop();
    setup = ReadFile(dir + "/base.cfg");
  }
  ASSERT_EQ(setup.size(), 1870u);
  setup[ZONE_COUNT] = 16;
  SetText(setup, SYSTEM_LOCATION, "NORTH PLANT");
  SetText(setup, ZONES + ZONE_LOCATION, "<script>&\"'\x01");
  SetText(setup, ZONES + ZONE_SIZE + ZONE_LOCATION, "</td>\x1b[31m&");
  for (size_t zone = 8; zone < 16; ++zone) {
    SetText(setup, ZONES + zone * ZONE_SIZE + ZONE_LOCATION, "ROOM " + std::to_string(zone + 1));
    setup[ZONES + zone * ZONE_SIZE + ZONE_GAS] = NH3;
  }
  WriteTestFile(dir + "/monitor.cfg", setup);
  CtlSim sim(dir, "--no-pacing --load " + ShellQuote(dir + "/monitor.cfg"));
  ASSERT_TRUE(sim.Started());
  const std::string monitor = port + ShellQuote(sim.Port());

  // As found, ten minutes ago; then the work: four fields changed and sent.
  CtlResult r = RunKvtctl(dir, monitor + " get found.cfg");
  ASSERT_EQ(r.status, 0) << r.err;
  const time_t arrival = time(nullptr) - 600;
  const struct timespec times[2] = {{arrival, 0}, {arrival, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/found.cfg").c_str(), times, 0), 0);
  std::string changed = ReadFile(dir + "/found.cfg");
  SetU16(changed, ZONE_HOLD, 27);
  SetU16(changed, ZONES + 2 * ZONE_SIZE + ZONE_LEAK, 23);
  SetText(changed, ZONES + 4 * ZONE_SIZE + ZONE_LOCATION, "NEW PLACE");
  SetFloat(changed, CAL + NH3 * 4, 0.875f);
  WriteTestFile(dir + "/work.cfg", changed);
  r = RunKvtctl(dir, monitor + " send --yes work.cfg");
  ASSERT_EQ(r.status, 0) << r.err;

  // kvt's session log: a line of yesterday's visit, two of this one.
  WriteTestFile(dir + "/session.log",
                UtcStamp(arrival - 86400) + "\tnode 1\tYesterday's Get Setup\tOK\n" +
                    UtcStamp(arrival) + "\tnode 1\tGet Setup\tOK\n" + UtcStamp(arrival + 60) +
                    "\tnode 1\tSave Setup <x>&\tOK\n");

  r = RunKvtctl(dir, monitor +
                         " report -o visit.html --as-found found.cfg --technician 'Jane Q. Tester'"
                         " --csv changes.csv --session-log session.log");
  ASSERT_EQ(r.status, 0) << r.err;
  sim.Stop();
  const std::string html = ReadFile(dir + "/visit.html");

  // The markup is valid: tidy finds neither an error nor a warning.
  std::string tidyOut, tidyErr;
  EXPECT_EQ(RunStatus("tidy -errors -q " + ShellQuote(dir + "/visit.html"), &tidyOut, &tidyErr),
            0)
      << tidyErr;
  // The monitor's texts are text.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("</td>\x1b"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;&amp;&quot;&#39;\u263A"), std::string::npos);
  EXPECT_NE(html.find("&lt;/td&gt;\u2190[31m&amp;"), std::string::npos);
  EXPECT_NE(html.find("Save Setup &lt;x&gt;&amp;"), std::string::npos);
  EXPECT_EQ(html.find("Yesterday"), std::string::npos) << "a line before the visit";
  for (char c : html) {
    ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << "control byte " << int{c};
  }

  // Printed as chromium prints it, in a home and profile of its own.
  const std::string pdf = dir + "/visit.pdf";
  std::string out, err;
  const int printed = RunStatus(
      "cd " + ShellQuote(dir) + " && mkdir -p home && HOME=" + ShellQuote(dir + "/home") +
          " timeout 50 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer"
          " --user-data-dir=" +
          ShellQuote(dir + "/home/profile") + " --print-to-pdf=" + ShellQuote(pdf) +
          " file://" + dir + "/visit.html",
      &out, &err);
  ASSERT_EQ(printed, 0) << err;
  const std::string info = e2e::Run("pdfinfo " + ShellQuote(pdf));
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  int pages = 0;
  for (const std::string& line : SplitLines(info)) {
    if (line.rfind("Pages:", 0) == 0) pages = std::stoi(line.substr(6));
  }
  EXPECT_GE(pages, 1);
  EXPECT_LE(pages, 4) << "a 16-zone report fits four A4 pages";
  const std::string text = e2e::Run("pdftotext -layout " + ShellQuote(pdf) + " -");
  EXPECT_NE(text.find("NORTH PLANT"), std::string::npos) << text;
  EXPECT_NE(text.find("Jane Q. Tester"), std::string::npos);
  EXPECT_NE(text.find("<script>&\"'"), std::string::npos) << "shown as the text it is";
  EXPECT_NE(text.find("ZONE 16 TREND CHART"), std::string::npos) << "the last zone's chart";

  // Every changed field, as the CSV lists it, in a line of the changes with before and after.
  const std::vector<std::string> csv = SplitLines(ReadFile(dir + "/changes.csv"));
  ASSERT_EQ(csv.size(), 5u) << ReadFile(dir + "/changes.csv");
  EXPECT_EQ(csv[0], "where,name,label,before,after,unit");
  const std::vector<std::vector<std::string>> expected = {
      {"system", "zoneHoldMinutes", "ZONE HOLD", "15", "27", "min"},
      {"zone 3", "leakLevelPpm", "LEAK LEVEL", "", "23", "PPM"},
      {"zone 5", "location", "LOCATION", "", "NEW PLACE", ""},
      {"calibration", "calFactor[8]", "NH3 CAL FACTOR", "", "0.875", ""},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::vector<std::string> cells = SplitCsv(csv[i + 1]);
    ASSERT_EQ(cells.size(), 6u) << csv[i + 1];
    for (size_t k : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(cells[k], expected[i][k]) << csv[i + 1];
    const std::string unit = cells[5].empty() ? "" : " " + cells[5];
    EXPECT_TRUE(SomeLineHolds(text, {cells[0], cells[2], cells[3] + unit, cells[4] + unit}))
        << csv[i + 1] << "\n" << text;
  }
  RemoveTempDir(dir);
}

}  // namespace

namespace {

// audit as a program: its lines, exit codes, --csv and --json, a file it cannot read, a
// malformed template.
TEST(KvtctlAudit, ViolationsExitCodesAndOutputs) {
  const std::string dir = MakeTempDir("ctl-audit");
  // Two setups of 4 zones; b's zone 3 (NH3) has a LEAK level of 40.
  std::string a(1870, '\0');
  a[ZONE_COUNT] = 4;
  for (size_t zone = 0; zone < 4; ++zone) {
    a[ZONES + zone * ZONE_SIZE + ZONE_GAS] = NH3;
    SetU16(a, ZONES + zone * ZONE_SIZE + ZONE_LEAK, 25);
  }
  std::string b = a;
  SetU16(b, ZONES + 2 * ZONE_SIZE + ZONE_LEAK, 40);
  WriteTestFile(dir + "/a.cfg", a);
  WriteTestFile(dir + "/b.cfg", b);
  WriteTestFile(dir + "/company.toml", "# NH3 zones\n[gas.NH3]\nleakLevelPpm = { max = 25 }\n");

  CtlResult r = RunKvtctl(dir, "audit --template company.toml a.cfg");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunKvtctl(dir, "audit --template company.toml a.cfg b.cfg");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "b.cfg: zone 3 leakLevelPpm: 40 PPM; rule: at most 25 (template line 3)\n");
  r = RunKvtctl(dir, "audit --template company.toml a.cfg b.cfg --csv -");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "file,where,field,value,rule,template_line\n"
            "b.cfg,zone 3,leakLevelPpm,40 PPM,at most 25,3\n");
  r = RunKvtctl(dir, "audit --template company.toml b.cfg --json --csv v.csv");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("\"templateLine\": 3"), std::string::npos) << r.out;
  EXPECT_NE(ReadFile(dir + "/v.csv").find("b.cfg,zone 3,leakLevelPpm,40 PPM"), std::string::npos);

  // A file that cannot be read is told, the others checked; exit 4.
  r = RunKvtctl(dir, "audit --template company.toml missing.cfg b.cfg");
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("kvtctl: missing.cfg: No such file or directory"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("b.cfg: zone 3"), std::string::npos);

  WriteTestFile(dir + "/bad.toml", "[gas.NH3]\n\nleakLevelPpm = { max = 25\n");
  r = RunKvtctl(dir, "audit --template bad.toml a.cfg");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err.rfind("kvtctl: bad.toml:3:", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
  RemoveTempDir(dir);
}

}  // namespace
