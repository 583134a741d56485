// kvtctl watch against kvt-sim on a pty: rows every second while the monitor answers, an error
// row for each second it does not (stopped with its pty open, or its port gone), rows again once
// it answers, no period missing; SIGTERM or SIGINT end it after the current period.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "kvtctl_run.h"
#include "process_handles.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

constexpr size_t kSimZones = 8;  // kvt-sim's configured zones

// The rows of the file by period: its time and each row's fields.
struct Periods {
  std::map<time_t, std::vector<std::vector<std::string>>> rows;
  bool header = false;

  // A period's kind: 'D' its zones read (one row per zone, no error), 'E' one error row, '?'.
  char Kind(const std::vector<std::vector<std::string>>& period) const {
    if (period.size() == 1 && period[0].size() == 14 && period[0][4].empty() &&
        !period[0][13].empty()) {
      return 'E';
    }
    if (period.size() != kSimZones) return '?';
    for (const auto& row : period) {
      if (row.size() != 13 || row[4].empty()) return '?';  // a trailing empty error field
    }
    return 'D';
  }
  // The kinds in order of time: "DDDEEEDD".
  std::string Kinds() const {
    std::string kinds;
    for (const auto& [at, period] : rows) kinds += Kind(period);
    return kinds;
  }
  // Whether the periods are one second apart from the first to the last.
  bool Consecutive() const {
    return !rows.empty() &&
           rows.rbegin()->first - rows.begin()->first == static_cast<time_t>(rows.size()) - 1;
  }
};

time_t UtcSeconds(const std::string& text) {
  tm t{};
  if (strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t) == nullptr) return -1;
  return timegm(&t);
}

// The complete lines of the file (no site or location of kvt-sim holds a comma).
Periods ReadPeriods(const std::string& path) {
  Periods p;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (in.eof()) break;  // a line still being written
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
    if (!fields.empty() && fields[0] == "time") {
      p.header = true;
      continue;
    }
    if (fields.empty()) continue;
    p.rows[UtcSeconds(fields[0])].push_back(fields);
  }
  return p;
}

// The kinds end in at least count periods of that kind, after the pattern before them.
bool EndsWith(const std::string& kinds, const std::string& before, char kind, size_t count) {
  const size_t tail = kinds.find_last_not_of(kind);
  const size_t run = tail == std::string::npos ? kinds.size() : kinds.size() - tail - 1;
  return run >= count && kinds.substr(0, kinds.size() - run).find(before) != std::string::npos;
}

// kvtctl watch running in the background on port, its rows in dir/rows.csv; the test signals
// it. Whatever fails, it ends and its thread is joined.
class BackgroundWatch {
 public:
  BackgroundWatch(const std::string& dir, const std::string& port) : dir_(dir) {
    // The shell writes its pid, then becomes kvtctl: the pid signalled is kvtctl's.
    thread_ = std::thread([this, port] {
      result_ = RunKvtctl(dir_, "--port " + ShellQuote(port) +
                                    " watch --every 1 --timeout 300 --csv rows.csv",
                          "echo $$ >kvtctl.pid; exec");
    });
  }
  ~BackgroundWatch() { End(SIGKILL); }
  BackgroundWatch(const BackgroundWatch&) = delete;
  BackgroundWatch& operator=(const BackgroundWatch&) = delete;

  std::string RowsPath() const { return dir_ + "/rows.csv"; }
  Periods Read() const { return ReadPeriods(RowsPath()); }
  std::string Report() const { return ReadFile(RowsPath()); }
  // Waits until the periods end in count of kind after the pattern before them.
  bool WaitForEnd(const std::string& before, char kind, size_t count) const {
    return WaitUntil([&] { return EndsWith(Read().Kinds(), before, kind, count); }, LONG_WAIT,
                     "rows ending " + before + "…" + std::string(count, kind));
  }
  // Signals kvtctl and waits for its end; its result.
  const CtlResult& End(int signal) {
    if (thread_.joinable()) {
      if (WaitUntil([&] { return !ReadFile(dir_ + "/kvtctl.pid").empty(); })) {
        const int pidfd = PidfdOpen(static_cast<pid_t>(std::stol(ReadFile(dir_ + "/kvtctl.pid"))));
        if (pidfd >= 0) {
          PidfdSignal(pidfd, signal);
          close(pidfd);
        }
      }
      thread_.join();
    }
    return result_;
  }

 private:
  std::string dir_;
  std::thread thread_;
  CtlResult result_;
};

// What every watch run must show at its end: a header, one period a second with none missing,
// each period whole (its zones, or one error row); the kinds in order.
std::string CheckPeriods(const BackgroundWatch& watch) {
  const Periods periods = watch.Read();
  EXPECT_TRUE(periods.header);
  EXPECT_TRUE(periods.Consecutive()) << watch.Report();
  const std::string kinds = periods.Kinds();
  EXPECT_EQ(kinds.find('?'), std::string::npos) << kinds << "\n" << watch.Report();
  // Answers, then none, then answers: "D…DE…ED…D".
  const size_t firstError = kinds.find('E'), lastError = kinds.rfind('E');
  EXPECT_NE(firstError, std::string::npos) << kinds;
  if (firstError != std::string::npos) {
    EXPECT_EQ(kinds.substr(firstError, lastError - firstError + 1).find('D'), std::string::npos)
        << kinds;
  }
  EXPECT_EQ(ReadFile(watch.RowsPath()).back(), '\n') << "each period written whole";
  return kinds;
}

TEST(KvtctlWatch, RowsGoOnAcrossAMonitorThatStopsAnsweringAndComesBack) {
  const std::string dir = MakeTempDir("ctl-watch");
  {
    CtlSim sim(dir);
    ASSERT_TRUE(sim.Started());
    BackgroundWatch watch(dir, sim.Port());
    ASSERT_TRUE(watch.WaitForEnd("", 'D', 2)) << watch.Report();
    ASSERT_TRUE(sim.Pause());
    const bool errors = watch.WaitForEnd("DD", 'E', 2);
    ASSERT_TRUE(sim.Resume());
    ASSERT_TRUE(errors) << watch.Report();
    ASSERT_TRUE(watch.WaitForEnd("DDE", 'D', 2)) << watch.Report();
    // SIGTERM: the period under way is finished, then it ends.
    const CtlResult result = watch.End(SIGTERM);
    EXPECT_EQ(result.status, 0) << result.err;
    CheckPeriods(watch);
    for (const auto& [at, period] : watch.Read().rows) {
      if (Periods().Kind(period) == 'E') {
        EXPECT_EQ(period[0][13], "TIME OUT ERROR");
      }
    }
  }
  RemoveTempDir(dir);
}

// The port goes away (the simulator ends, its pty with it, the port's name leads nowhere) and
// another comes under the same name: the rows say why each read failed, then go on.
TEST(KvtctlWatch, RowsGoOnAcrossThePortsLossAndReturn) {
  const std::string dir = MakeTempDir("ctl-watchport");
  {
    const std::string port = dir + "/port";
    auto first = std::make_unique<CtlSim>(dir);
    ASSERT_TRUE(first->Started());
    ASSERT_EQ(symlink(first->Port().c_str(), port.c_str()), 0);
    BackgroundWatch watch(dir, port);
    ASSERT_TRUE(watch.WaitForEnd("", 'D', 2)) << watch.Report();
    first->Stop();
    ASSERT_EQ(unlink(port.c_str()), 0);
    ASSERT_TRUE(watch.WaitForEnd("DD", 'E', 2)) << watch.Report();
    CtlSim second(dir);
    ASSERT_TRUE(second.Started());
    const std::string next = dir + "/port.next";
    ASSERT_EQ(symlink(second.Port().c_str(), next.c_str()), 0);
    ASSERT_EQ(rename(next.c_str(), port.c_str()), 0);
    ASSERT_TRUE(watch.WaitForEnd("DDE", 'D', 2)) << watch.Report();
    EXPECT_EQ(watch.End(SIGINT).status, 0);
    CheckPeriods(watch);
    bool toldWhy = false;
    for (const auto& [at, period] : watch.Read().rows) {
      if (Periods().Kind(period) != 'E') continue;
      EXPECT_EQ(period[0][13].rfind("TIME OUT ERROR: COM1: ", 0), 0u) << period[0][13];
      toldWhy = toldWhy || period[0][13].find("cannot open " + port + ": No such file or directory") !=
                               std::string::npos;
    }
    EXPECT_TRUE(toldWhy) << watch.Report();
  }
  RemoveTempDir(dir);
}

// On a terminal, with the rows in a file: one line on standard error shows the last read, in
// place; SIGINT ends watching after the period, the line cleared, exit 0.
TEST(KvtctlWatch, ATerminalShowsTheLastReadOnOneLine) {
  const std::string dir = MakeTempDir("ctl-watchtty");
  {
    CtlSim sim(dir);
    ASSERT_TRUE(sim.Started());
    TmuxSession t("watchtty",
                  "cd " + ShellQuote(dir) + " && " + ShellQuote(BinaryDir() + "/kvtctl") +
                      " --port " + ShellQuote(sim.Port()) +
                      " watch --every 1 --csv rows.csv; echo EXIT=$?; exec sleep 600");
    const std::string shown = "node 1: 8 zones -> rows.csv";
    ASSERT_TRUE(t.WaitFor(shown)) << t.ScreenText();
    // The line is rewritten in place: one period after the other, still one line.
    ASSERT_TRUE(WaitUntil([&] { return ReadPeriods(dir + "/rows.csv").rows.size() >= 3; }));
    const std::string screen = t.ScreenText();
    size_t lines = 0;
    for (size_t at = screen.find(shown); at != std::string::npos; at = screen.find(shown, at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 1u) << screen;
    ASSERT_TRUE(t.SignalChild("kvtctl", SIGINT));
    ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.ScreenText();
    EXPECT_EQ(t.ScreenText().find(shown), std::string::npos) << "the line cleared at the end";
  }
  RemoveTempDir(dir);
}

}  // namespace
