// KVT_TRACE=FILE on the real program: the frames of the start-up poll appended to the file, as
// the monitor saw them, and nothing of it on the screen; a file that cannot be opened stops the
// program at start with one line.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The bytes of a frame line ("… TX Status, 8 bytes: 01 03 …") as the simulator's trace writes
// them ("01 03 …").
std::string HexOf(const std::string& line) { return line.substr(line.find(": ") + 2); }

// Two upper-case hex digits a byte, one blank between bytes.
bool IsHexBytes(const std::string& hex) {
  if (hex.size() % 3 != 2) return false;
  for (size_t i = 0; i < hex.size(); ++i) {
    const char c = hex[i];
    const bool ok = i % 3 == 2 ? c == ' ' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return false;
  }
  return true;
}

TEST(TraceFile, TheStartUpPollIsAppendedToTheFileAndNotShown) {
  const std::string dir = MakeTempDir("trace");
  const std::string trace = dir + "/kvt trace.txt";
  e2e::Run("printf 'an earlier run\\n' > " + ShellQuote(trace));
  SimProcess sim(dir + "/.sim.out", dir + "/.sim.trace", "");
  ASSERT_FALSE(sim.PtyPath().empty());
  TmuxSession t("trace", "cd " + ShellQuote(dir) + " && KVT_COM1=" + ShellQuote(sim.PtyPath()) +
                             " KVT_COM2=none KVT_TRACE=" + ShellQuote(trace) + " " +
                             ShellQuote(BinaryDir() + "/kvt") + "; echo EXIT=$?; exec sleep 600");
  ASSERT_TRUE(t.WaitFor("Store, retrieve and erase data files on disk", LONG_WAIT))
      << t.ScreenText();
  ASSERT_TRUE(WaitUntil([&] { return Lines(ReadFile(trace)).size() >= 22; })) << ReadFile(trace);

  const std::vector<std::string> lines = Lines(ReadFile(trace));
  ASSERT_EQ(lines.size(), 22u) << ReadFile(trace);
  EXPECT_EQ(lines[0], "an earlier run");
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
  const std::regex tx(stamp + R"(TX (\w+), 8 bytes:( [0-9A-F]{2}){8})");
  const std::regex rx(stamp + R"(RX (\w+), (\d+) bytes: )");  // the bytes checked apart
  const std::regex done(stamp + R"((\w+) read: OK, (\d+) ms)");
  const char* const blocks[] = {"Status",   "SystemParams", "Zones",   "CalTable",
                                "FaultLog", "SensorData",   "AlarmLog"};
  const int lengths[] = {10, 54, 1248, 174, 302, 82, 582};
  std::smatch m;
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(blocks[i]);
    const std::string& sent = lines[1 + 3 * i];
    const std::string& received = lines[2 + 3 * i];
    const std::string& outcome = lines[3 + 3 * i];
    ASSERT_TRUE(std::regex_match(sent, m, tx)) << sent;
    EXPECT_EQ(m[1], blocks[i]);
    const std::string head = received.substr(0, received.find(": ") + 2);
    ASSERT_TRUE(std::regex_match(head, m, rx)) << received.substr(0, 80);
    EXPECT_EQ(m[1], blocks[i]);
    EXPECT_EQ(std::stoi(m[2]), lengths[i] + 5);
    EXPECT_TRUE(IsHexBytes(HexOf(received)));
    EXPECT_EQ(HexOf(received).size(), 3u * (lengths[i] + 5) - 1);
    ASSERT_TRUE(std::regex_match(outcome, m, done)) << outcome;
    EXPECT_EQ(m[1], blocks[i]);
    EXPECT_LT(std::stoi(m[2]), 5000);
    EXPECT_LE(sent.substr(0, 23), received.substr(0, 23)) << "in time order";
  }
  // The bytes are those on the line: the monitor got and sent the same.
  const std::vector<Frame> frames = ParseTrace(ReadFile(sim.TracePath()));
  ASSERT_EQ(frames.size(), 14u);
  for (int i = 0; i < 7; ++i) {
    for (int k = 0; k < 2; ++k) {
      std::string hex;
      for (uint8_t b : frames[2 * i + k].bytes) {
        char two[4];
        std::snprintf(two, sizeof two, hex.empty() ? "%02X" : " %02X", b);
        hex += two;
      }
      EXPECT_EQ(HexOf(lines[1 + 3 * i + k]), hex) << i << " " << k;
    }
  }
  const std::string screen = t.ScreenText();
  EXPECT_EQ(screen.find("bytes:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("OK, "), std::string::npos) << screen;
  e2e::Run("rm -rf " + ShellQuote(dir));
}

// A trace that cannot be written (a full disk) stops; the bottom row says so, and the program
// goes on with its work.
TEST(TraceFile, AWriteErrorIsToldOnTheBottomRow) {
  const std::string dir = MakeTempDir("trace-full");
  TmuxSession t("trace-full", "cd " + ShellQuote(dir) +
                                  " && KVT_COM1=sim KVT_COM2=none KVT_TRACE=/dev/full " +
                                  ShellQuote(BinaryDir() + "/kvt") + "; echo EXIT=$?; exec sleep 600");
  ASSERT_TRUE(t.WaitFor("trace /dev/full: No space left on device; tracing stopped", LONG_WAIT))
      << t.ScreenText();
  ASSERT_TRUE(t.WaitFor("Store, retrieve and erase data files on disk", LONG_WAIT))
      << t.ScreenText();
  e2e::Run("rm -rf " + ShellQuote(dir));
}

TEST(TraceFile, AFileThatCannotBeOpenedIsToldAtStartInOneLine) {
  const std::string dir = MakeTempDir("trace-bad");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir + "/missing/trace.txt", "No such file or directory"},
      {dir, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string out =
        e2e::Run("cd " + ShellQuote(dir) + " && KVT_COM1=sim KVT_TRACE=" + ShellQuote(c.path) +
                 " " + ShellQuote(BinaryDir() + "/kvt") + " </dev/null 2>" +
                 ShellQuote(dir + "/err") + "; echo $?");
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(ReadFile(dir + "/err"),
              "kvt: KVT_TRACE: cannot open " + c.path + ": " + c.reason + "\n");
  }
  e2e::Run("rm -rf " + ShellQuote(dir));
}

}  // namespace
