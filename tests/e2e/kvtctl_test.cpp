// kvtctl against kvt-sim over a pty: each command's frames as the monitor saw them, its output
// and exit code.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kvtctl_run.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

constexpr int READ = 3, WRITE = 16;
// The simulator's plant stands still (a tick in about 27 hours): every block reads the same
// whenever it is read.
const std::string STILL = "--time-scale 0.00001";

// One request as the monitor saw it: node, function, register and the block's length.
struct Ask {
  int node, function, reg, length;
};

std::string AskText(const Ask& a) {
  return "node " + std::to_string(a.node) + " function " + std::to_string(a.function) +
         " register " + std::to_string(a.reg) + " length " + std::to_string(a.length);
}

std::vector<std::string> AsksOf(const std::vector<Frame>& requests) {
  std::vector<std::string> asks;
  for (const Frame& f : requests) {
    asks.push_back(
        AskText({f.bytes.empty() ? -1 : f.bytes[0], f.Function(), f.Register(), f.Quantity()}));
  }
  return asks;
}

// The block bytes a write request carries.
std::string WriteData(const Frame& f) {
  if (f.bytes.size() < 9) return {};
  return std::string(f.bytes.begin() + 7, f.bytes.end() - 2);
}

// A setup file of made-up bytes whose system block names node.
std::string MadeUpSetup(int node) {
  std::string file(1870, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 7 + 3) % 251);
  file[8] = static_cast<char>(node);
  return file;
}

void WriteTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// a.cfg of the made-up setup of node 1 in dir.
void WriteMadeUpSetup(const std::string& dir) { WriteTestFile(dir + "/a.cfg", MadeUpSetup(1)); }

// The digits of a clock block as the time they name (seconds since the epoch, local).
time_t ClockDigitsTime(const std::string& d) {
  auto two = [&](int tens) { return (d[tens] - 0) * 10 + (d[tens - 1] - 0); };
  std::tm tm{};
  tm.tm_sec = two(1);
  tm.tm_min = two(3);
  tm.tm_hour = two(5);
  tm.tm_mday = two(7);
  tm.tm_mon = two(9) - 1;
  tm.tm_year = 100 + two(11);
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

using FramesCheck = std::function<void(const std::vector<Frame>& requests,
                                       const std::vector<Frame>& frames, const std::string& dir)>;

// The check of a device command: its write (request `write`) carries the status block as the
// monitor sent it, with the bytes of changes set.
FramesCheck StatusWrittenWith(size_t write, std::vector<std::pair<int, int>> changes) {
  return [=](const std::vector<Frame>& requests, const std::vector<Frame>& frames,
             const std::string&) {
    std::string status = AnswerBlockIn(frames, 17);
    ASSERT_EQ(status.size(), 10u);
    for (const auto& [at, value] : changes) status[at] = static_cast<char>(value);
    EXPECT_EQ(Hex(WriteData(requests[write])), Hex(status));
  };
}

struct FramesCase {
  const char* name;
  std::string args;  // after --port and --pause 0
  std::vector<Ask> asks;
  int status;
  // A regular expression for the first line of standard output ("" for none).
  std::string firstLine;
  // Further checks of the frames (the requests and the whole trace) and of the directory.
  FramesCheck check = nullptr;
  std::function<void(const std::string& dir)> prepare = nullptr;
  std::string simSwitches = STILL;
  std::string err = "";  // standard error, all of it
};

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size())) {
    text.replace(at, what.size(), by);
  }
  return text;
}

// A case by its name in the test's name.
void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class KvtctlFrames : public testing::TestWithParam<FramesCase> {};

TEST_P(KvtctlFrames, TheCommandsRequestsAsTheMonitorSawThem) {
  const FramesCase& c = GetParam();
  const std::string dir = MakeTempDir(std::string("ctl-") + c.name);
  if (c.prepare) c.prepare(dir);
  CtlSim sim(dir, c.simSwitches);
  ASSERT_TRUE(sim.Started());
  const CtlResult r = RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 " + c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_TRUE(std::regex_match(FirstLine(r.out), std::regex(c.firstLine))) << r.out;
  EXPECT_EQ(r.err, Replaced(c.err, "PORT", sim.Port()))
      << "standard error is no terminal: no progress";
  const std::vector<Frame> requests = sim.Requests();
  std::vector<std::string> expected;
  for (const Ask& a : c.asks) expected.push_back(AskText(a));
  EXPECT_EQ(AsksOf(requests), expected) << r.err;
  if (c.check && requests.size() == c.asks.size()) c.check(requests, sim.Frames(), dir);
  sim.Stop();
  RemoveTempDir(dir);
}

const FramesCase kFramesCases[] = {
    {"status",
     "status",
     {{1, READ, 17, 10}, {1, READ, 16, 54}, {1, READ, 18, 1248}},
     0,
     " +REV: 1\\.51"},
    {"logs", "logs", {{1, READ, 25, 302}, {1, READ, 26, 582}}, 0, "FAULTS AT .*"},
    {"sensors", "sensors", {{1, READ, 22, 82}}, 0, " DETECTOR=.*"},
    // One file: against the monitor's system, zones and calibration, in Get Setup's order.
    {"diff",
     "diff a.cfg",
     {{1, READ, 16, 54}, {1, READ, 18, 1248}, {1, READ, 20, 174}},
     1,
     "system LOCATION: \".*\" -> \"NORTH PLANT\"",
     nullptr,
     WriteMadeUpSetup},
    {"diff_all",
     "diff --all a.cfg",
     {{1, READ, 17, 10},
      {1, READ, 16, 54},
      {1, READ, 18, 1248},
      {1, READ, 20, 174},
      {1, READ, 25, 302},
      {1, READ, 22, 82}},
     1,
     "system REV: 5\\.519682e-16 -> 1\\.51",
     nullptr,
     WriteMadeUpSetup},
    // Read back in the order written; the simulated monitor keeps its firmware's revision, which
    // is no part of the setup: what was sent reads back equal.
    {"send_verify",
     "send --yes --verify a.cfg",
     {{1, WRITE, 16, 54},
      {1, WRITE, 20, 174},
      {1, WRITE, 18, 1248},
      {1, READ, 16, 54},
      {1, READ, 20, 174},
      {1, READ, 18, 1248}},
     0,
     "",
     [](const std::vector<Frame>&, const std::vector<Frame>& frames, const std::string&) {
       const std::string file = MadeUpSetup(1);
       EXPECT_EQ(Hex(AnswerBlockIn(frames, 20)), Hex(file.substr(1302, 174)));
     },
     WriteMadeUpSetup},
    {"trend_chart",
     "trend 3 --chart",
     {{1, READ, 18, 1248}, {1, READ, 50, 1502}},
     0,
     "ZONE 03 TREND CHART  COLD STORE A"},
    // No node answers: exit 3 and one line, none per silent node.
    {"scan_none",
     "scan --nodes 1-3 --timeout 100",
     {{1, READ, 17, 10}, {2, READ, 17, 10}, {3, READ, 17, 10}},
     3,
     "",
     nullptr,
     nullptr,
     "--silent",
     "kvtctl: no node of 1-3 answered on PORT\n"},
    // A name as the file system takes it, whatever the screen's code page has.
    {"get_utf8_name",
     "get łódź/site.cfg",
     {{1, READ, 17, 10},
      {1, READ, 16, 54},
      {1, READ, 18, 1248},
      {1, READ, 20, 174},
      {1, READ, 25, 302},
      {1, READ, 22, 82}},
     0,
     "",
     [](const std::vector<Frame>&, const std::vector<Frame>& frames, const std::string& dir) {
       EXPECT_EQ(ReadFile(dir + "/łódź/site.cfg"), SetupFileImageIn(frames));
     },
     [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/łódź").c_str(), 0755), 0); }},
    {"get",
     "get a.cfg",
     {{1, READ, 17, 10},
      {1, READ, 16, 54},
      {1, READ, 18, 1248},
      {1, READ, 20, 174},
      {1, READ, 25, 302},
      {1, READ, 22, 82}},
     0,
     "",
     [](const std::vector<Frame>&, const std::vector<Frame>& frames, const std::string& dir) {
       EXPECT_EQ(ReadFile(dir + "/a.cfg"), SetupFileImageIn(frames));
     }},
    {"send",
     "send --yes a.cfg",
     {{1, WRITE, 16, 54}, {1, WRITE, 20, 174}, {1, WRITE, 18, 1248}},
     0,
     "",
     [](const std::vector<Frame>& requests, const std::vector<Frame>&, const std::string&) {
       const std::string file = MadeUpSetup(1);
       EXPECT_EQ(Hex(WriteData(requests[0])), Hex(file.substr(0, 54)));
       EXPECT_EQ(Hex(WriteData(requests[1])), Hex(file.substr(1302, 174)));
       EXPECT_EQ(Hex(WriteData(requests[2])), Hex(file.substr(54, 1248)));
     },
     WriteMadeUpSetup},
    // The file's node address is not the one asked: the monitor keeps its own.
    {"send_other_node",
     "--node 3 send --yes a.cfg",
     {{3, WRITE, 16, 54}, {3, WRITE, 20, 174}, {3, WRITE, 18, 1248}},
     0,
     "",
     [](const std::vector<Frame>& requests, const std::vector<Frame>&, const std::string&) {
       std::string system = MadeUpSetup(5).substr(0, 54);
       system[8] = 3;
       EXPECT_EQ(Hex(WriteData(requests[0])), Hex(system));
     },
     [](const std::string& dir) { WriteTestFile(dir + "/a.cfg", MadeUpSetup(5)); },
     STILL + " --node 3"},
    {"trend", "trend 3 t.txt", {{1, READ, 50, 1502}}, 0, ""},
    {"hold",
     "hold 2",
     {{1, READ, 17, 10}, {1, WRITE, 24, 10}},
     0,
     "HOLDING ZONE",
     StatusWrittenWith(1, {{0, 1}, {3, 1}})},  // HOLDING, zone 2
    // The status as the monitor sent it, with only the mode SCANNING.
    {"release",
     "release",
     {{1, READ, 17, 10}, {1, WRITE, 23, 10}},
     0,
     "HOLD RELEASED",
     StatusWrittenWith(1, {{0, 0}})},
    {"service_on",
     "service on",
     {{1, READ, 17, 10}, {1, WRITE, 27, 10}},
     0,
     "SERVICE MODE ENTERED",
     StatusWrittenWith(1, {{0, 3}, {1, 0}})},  // SERVICE, IDLE
    {"service_off",
     "service off",
     {{1, READ, 17, 10}, {1, WRITE, 28, 10}},
     0,
     "SERVICE MODE RELEASED",
     StatusWrittenWith(1, {{0, 0}, {1, 2}})},  // SCANNING, PURGING
    {"clock",
     "clock",
     {{1, WRITE, 21, 14}},
     0,
     "KVT DATE & TIME SET",
     [](const std::vector<Frame>& requests, const std::vector<Frame>&, const std::string&) {
       const std::string data = WriteData(requests[0]);
       ASSERT_EQ(data.size(), 14u);
       for (int i = 0; i < 12; ++i) EXPECT_LE(static_cast<uint8_t>(data[i]), 9) << i;
       EXPECT_EQ(data.substr(12), std::string(2, '\0'));
       EXPECT_LE(std::abs(std::difftime(ClockDigitsTime(data), std::time(nullptr))), 5.0);
     }},
    // Zone 3 of the simulated plant is in alarm: its record written back with the alarm
    // cleared, then the status read.
    {"ack",
     "ack 3",
     {{1, READ, 18, 1248}, {1, WRITE, 0x1203, 78}, {1, READ, 17, 10}},
     0,
     "ALARM ACKNOWLEGED",
     [](const std::vector<Frame>& requests, const std::vector<Frame>& frames, const std::string&) {
       std::string zone = AnswerBlockIn(frames, 18).substr(2 * 78, 78);
       ASSERT_NE(zone[28], 0) << "zone 3 in alarm";
       zone[28] = 0;
       EXPECT_EQ(Hex(WriteData(requests[1])), Hex(zone));
     }},
    // Zone 1 is not in alarm: nothing is sent after the zones.
    {"ack_no_alarm",
     "ack 1",
     {{1, READ, 18, 1248}},
     0,
     "",
     nullptr,
     nullptr,
     STILL,
     "kvtctl: zone 1 is not in alarm; nothing sent\n"},
    {"metrics",
     "metrics",
     {{1, READ, 17, 10}, {1, READ, 16, 54}, {1, READ, 18, 1248}},
     0,
     "# HELP kvt_up 1 when the monitor answered every read, else 0\\."},
    // Node 2 answers; 1 and 3 are silent (the simulator is node 2). The time-out leaves room for
    // a loaded machine: node 2's answer must not be lost.
    {"scan",
     "scan --nodes 1-3 --timeout 1000",
     {{1, READ, 17, 10}, {2, READ, 17, 10}, {3, READ, 17, 10}, {2, READ, 16, 54}},
     0,
     "NODE  LOCATION     REVISION  ZONES",
     nullptr,
     nullptr,
     STILL + " --node 2"},
    // Node 2 answers its status, then falls silent: the failure of its system read (both
    // attempts) names node 2, not the --node of the command line, and node 2 is listed with it.
    {"scan_system_read_fails",
     "scan --nodes 2-2 --timeout 1000",
     {{2, READ, 17, 10}, {2, READ, 16, 54}, {2, READ, 16, 54}},
     3,
     "NODE  LOCATION                               REVISION  ZONES",
     nullptr,
     nullptr,
     STILL + " --node 2 --stop-after 1",
     "kvtctl: TIME OUT ERROR (node 2 on PORT)\n"},
};

INSTANTIATE_TEST_SUITE_P(Commands, KvtctlFrames, testing::ValuesIn(kFramesCases),
                         [](const testing::TestParamInfo<FramesCase>& info) {
                           return std::string(info.param.name);
                         });

// A failure of the link, the port, a file or the command line: the exit code, the one line on
// standard error, the requests that went out, how soon it ends.
struct FailureCase {
  const char* name;
  std::string simSwitches;
  std::string args;  // PORT stands for the simulator's pty
  int status;
  std::string err;  // a regular expression for all of standard error; PORT as above
  size_t requests;  // that reached the monitor
  int withinMs;     // the run ends within this
  std::function<void(const std::string& dir)> prepare = nullptr;
  std::function<void(const std::string& dir)> check = nullptr;
  std::string out = "";  // a regular expression for all of standard output; PORT as in err
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// text with the characters a regular expression gives a meaning escaped.
std::string RegexQuoted(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

class KvtctlFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(KvtctlFailures, TheExitCodeAndOneLineOnStandardError) {
  const FailureCase& c = GetParam();
  const std::string dir = MakeTempDir(std::string("ctlf-") + c.name);
  if (c.prepare) c.prepare(dir);
  CtlSim sim(dir, c.simSwitches);
  ASSERT_TRUE(sim.Started());
  const std::string port = sim.Port();
  const CtlResult r = RunKvtctl(dir, Replaced(c.args, "PORT", ShellQuote(port)));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_TRUE(std::regex_match(r.err, std::regex(Replaced(c.err, "PORT", RegexQuoted(port)))))
      << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(Replaced(c.out, "PORT", RegexQuoted(port)))))
      << "nothing but a result on standard output: " << r.out;
  EXPECT_EQ(sim.Requests().size(), c.requests);
  EXPECT_LT(r.took.count(), c.withinMs);
  if (c.check) c.check(dir);
  sim.Stop();
  RemoveTempDir(dir);
}

const std::string USAGE =
    "kvtctl: [^\n]*\nUsage: kvtctl [^\n]*\n(  +[^\n]*\n)?'kvtctl --help' lists the "
    "commands and options\\.\n";

void NoFile(const std::string& path) {
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0) << path << " is there";
}

const FailureCase kFailureCases[] = {
    {"bad_crc", "--bad-crc", "--port PORT get a.cfg", 3, "kvtctl: CRC ERROR \\(node 1 on PORT\\)\n",
     2, 5000, nullptr, [](const std::string& dir) { NoFile(dir + "/a.cfg"); }},
    // The answer of another function is not taken: each attempt waits for the gap.
    {"wrong_function", "--wrong-function", "--port PORT --timeout 500 hold 1", 3,
     "kvtctl: RESPONSE ERROR \\(node 1 on PORT\\)\n", 2, 5000},
    // A refusal ends the command at once: one request, no retry.
    {"refused", "--exception", "--port PORT hold 1", 3,
     "kvtctl: the monitor refused the request: exception 4 \\(server device failure\\) "
     "\\(node 1 on PORT\\)\n",
     1, 5000},
    {"attempts_and_timeout", "--silent", "--port PORT --attempts 3 --timeout 100 release", 3,
     "kvtctl: TIME OUT ERROR \\(node 1 on PORT\\)\n", 3, 5000},
    {"attempts_zero", "", "--port PORT --attempts 0 release", 2, USAGE, 0, 5000},
    {"timeout_zero", "", "--port PORT status --timeout 0", 2, USAGE, 0, 5000},
    // Two blocks answered, then silence: each attempt of the third ends after 10 s.
    {"stops_answering", "--stop-after 2", "--port PORT --pause 0 get a.cfg", 3,
     "kvtctl: TIME OUT ERROR \\(node 1 on PORT\\)\n", 4, 40000, nullptr,
     [](const std::string& dir) { NoFile(dir + "/a.cfg"); }},
    // The monitor is node 2: node 1 has no answer. The metrics say so.
    {"node_mismatch", "--node 2", "--port PORT metrics", 3,
     "kvtctl: TIME OUT ERROR \\(node 1 on PORT\\)\n", 2, 40000, nullptr, nullptr,
     "# HELP kvt_up [^\n]*\n# TYPE kvt_up gauge\nkvt_up\\{port=\"PORT\",node=\"1\"\\} 0\n"
     "# HELP kvt_probe_duration_seconds [^\n]*\n# TYPE kvt_probe_duration_seconds gauge\n"
     "kvt_probe_duration_seconds\\{port=\"PORT\",node=\"1\"\\} (2[0-9]|3[0-9])\\.[0-9]+\n"},
    // A port that cannot be opened is a monitor that cannot be read.
    {"metrics_port_missing", "", "--port ./ttyUSB9 metrics", 3,
     "kvtctl: TIME OUT ERROR \\(node 1 on \\./ttyUSB9\\): COM1: cannot open \\./ttyUSB9: No "
     "such file or directory[^\n]*\n",
     0, 1000, nullptr, nullptr,
     "(# [^\n]*\n)*kvt_up\\{port=\"\\./ttyUSB9\",node=\"1\"\\} 0\n(# [^\n]*\n)*"
     "kvt_probe_duration_seconds\\{port=\"\\./ttyUSB9\",node=\"1\"\\} [0-9.e-]+\n"},
    {"port_missing", "", "--port ./ttyUSB9 get a.cfg", 3,
     "kvtctl: TIME OUT ERROR \\(node 1 on \\./ttyUSB9\\): COM1: cannot open \\./ttyUSB9: No "
     "such file or directory[^\n]*\n",
     0, 1000},
    {"file_exists", "", "--port PORT get a.cfg", 4,
     "kvtctl: a\\.cfg: exists; --force replaces it\n", 0, 5000,
     [](const std::string& dir) { WriteTestFile(dir + "/a.cfg", "old"); },
     [](const std::string& dir) { EXPECT_EQ(ReadFile(dir + "/a.cfg"), "old"); }},
    // Refused before any transfer: the new file could not be made there.
    {"no_directory", "", "--port PORT --pause 0 get none/a.cfg", 4,
     "kvtctl: none/a\\.cfg: No such file or directory\n", 0, 5000},
    {"trace_unwritable", "", "--port PORT --trace none/t.log status", 4,
     "kvtctl: --trace: cannot open none/t\\.log: No such file or directory\n", 0, 5000},

    // What would be written is named before any transfer.
    {"get_into_fifo", "", "--port PORT get --force p.cfg", 4,
     "kvtctl: p\\.cfg: is a FIFO \\(a named pipe\\), not a file\n", 0, 5000,
     [](const std::string& dir) { ASSERT_EQ(mkfifo((dir + "/p.cfg").c_str(), 0644), 0); }},
    {"get_into_directory", "", "--port PORT get --force d.cfg", 4,
     "kvtctl: d\\.cfg: is a directory\n", 0, 5000,
     [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/d.cfg").c_str(), 0755), 0); }},
    {"trend_exists", "", "--port PORT trend 2 t.txt", 4,
     "kvtctl: t\\.txt: exists; --force replaces it\n", 0, 5000,
     [](const std::string& dir) { WriteTestFile(dir + "/t.txt", "old"); }},
    {"send_without_yes", "", "--port PORT send a.cfg", 2,
     "kvtctl: send: standard input is no terminal to ask on; --yes sends without asking\n", 0, 5000,
     WriteMadeUpSetup},
    {"send_short_file", "", "--port PORT send --yes a.cfg", 4,
     "kvtctl: a\\.cfg: no setup file: 1869 bytes, a setup file has 1870\n", 0, 5000,
     [](const std::string& dir) { WriteTestFile(dir + "/a.cfg", MadeUpSetup(1).substr(1)); }},
    {"send_missing_file", "", "--port PORT send --yes b.cfg", 4,
     "kvtctl: b\\.cfg: No such file or directory\n", 0, 5000},
    {"unknown_command", "", "--port PORT frobnicate", 2, USAGE, 0, 5000},
    {"node_too_high", "", "--port PORT --node 248 get a.cfg", 2, USAGE, 0, 5000},
    {"zone_zero", "", "--port PORT hold 0", 2, USAGE, 0, 5000},
    {"zone_17", "", "--port PORT ack 17", 2, USAGE, 0, 5000},
    {"zone_no_number", "", "--port PORT trend x", 2, USAGE, 0, 5000},
    {"pause_negative", "", "--port PORT --pause -1 get a.cfg", 2, USAGE, 0, 5000},
    {"json_of_get", "", "--port PORT --json get a.cfg", 2, USAGE, 0, 5000},
    {"service_maybe", "", "--port PORT service maybe", 2, USAGE, 0, 5000},
    {"no_command", "", "--port PORT", 2, USAGE, 0, 5000},
    {"too_many", "", "--port PORT get a.cfg b.cfg", 2, USAGE, 0, 5000},
    // A port that names none: told at once, before anything is sent ("P[O]RT": not the pty).
    {"port_empty", "", "--port '' status", 2, "kvtctl: no port: give --port or set KVT_COM1\n", 0,
     5000},
    {"port_none", "", "--port none metrics", 2, "kvtctl: no port: give --port or set KVT_COM1\n",
     0, 5000},
    // Before the file is read or anything is asked.
    {"port_none_before_the_file", "", "--port none send --yes b.cfg", 2,
     "kvtctl: no port: give --port or set KVT_COM1\n", 0, 5000},
    {"tcp_without_port", "", "--port tcp:127.0.0.1 status", 2,
     "kvtctl: tcp:127\\.0\\.0\\.1 names no port: give it as tcp:HOST:P[O]RT\n", 0, 5000},
    {"tcp_port_too_high", "", "--port tcp:127.0.0.1:99999 status", 2,
     "kvtctl: tcp:127\\.0\\.0\\.1:99999: the TCP port must be a number from 1 to 65535\n", 0,
     5000},
    {"no_port_name", "", "--port SIM status", 2,
     "kvtctl: SIM is neither a device nor a port name \\(sim, tcp:HOST:P[O]RT, "
     "rfc2217:HOST:P[O]RT, none\\)\n",
     0, 5000},
    // A trace on a full disk: the command is done, the trace is not.
    {"trace_disk_full", "", "--port PORT --pause 0 --trace /dev/full get a.cfg", 4,
     "kvtctl: trace /dev/full: No space left on device; tracing stopped\n", 6, 15000, nullptr,
     [](const std::string& dir) { EXPECT_EQ(ReadFile(dir + "/a.cfg").size(), 1870u); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, KvtctlFailures, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

// KVT_COM1 set empty and no --port: no port, as for --port ''.
TEST(Kvtctl, AnEmptyKvtCom1IsNoPort) {
  const std::string dir = MakeTempDir("ctl-com1-empty");
  const CtlResult r = RunKvtctl(dir, "status", "KVT_COM1=");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, "kvtctl: no port: give --port or set KVT_COM1\n");
  EXPECT_LT(r.took.count(), 5000);
  RemoveTempDir(dir);
}

// A TCP server that never accepts (its backlog full) is a connection that could not be made.
TEST(Kvtctl, AServerThatNeverAcceptsIsACouldNotConnect) {
  const std::string dir = MakeTempDir("ctl-no-accept");
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  const CtlResult r = RunKvtctl(dir, "--port tcp:" + server + " status");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, "kvtctl: TIME OUT ERROR (node 1 on tcp:" + server +
                       "): COM1: cannot connect to " + server + ": Connection timed out\n");
  EXPECT_LT(r.took.count(), 10000) << "no 20 s of waiting";
  for (int fd : fillers) close(fd);
  close(listener);
  RemoveTempDir(dir);
}

// With --force an existing file is replaced by the new one.
TEST(Kvtctl, ForceReplacesTheFile) {
  const std::string dir = MakeTempDir("ctl-force");
  WriteTestFile(dir + "/a.cfg", "old");
  CtlSim sim(dir, STILL);
  ASSERT_TRUE(sim.Started());
  const CtlResult r =
      RunKvtctl(dir, "--port " + ShellQuote(sim.Port()) + " --pause 0 get --force a.cfg");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir + "/a.cfg"), SetupFileImageIn(sim.Frames()));
  sim.Stop();
  RemoveTempDir(dir);
}

}  // namespace
