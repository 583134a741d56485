// kvtctl watch against kvt-sim on a pty: rows every second while the monitor answers, an error
// row for each second it does not (stopped, its pty open), rows again once it answers, no period
// missing; SIGTERM ends it after the current period.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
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

TEST(KvtctlWatch, RowsGoOnAcrossAMonitorThatStopsAnsweringAndComesBack) {
  const std::string dir = MakeTempDir("ctl-watch");
  {
    CtlSim sim(dir);
    ASSERT_TRUE(sim.Started());
    const std::string rows = dir + "/rows.csv";
    CtlResult result;
    // The shell writes its pid, then becomes kvtctl: the pid the test signals is kvtctl's.
    std::thread run([&] {
      result = RunKvtctl(dir,
                         "--port " + ShellQuote(sim.Port()) +
                             " watch --every 1 --timeout 300 --csv rows.csv",
                         "echo $$ >kvtctl.pid; exec");
    });
    int pidfd = -1;
    bool stopped = false;
    // Whatever fails, kvtctl ends and its thread is joined.
    const auto end = [&](int signal) {
      if (pidfd < 0 && !ReadFile(dir + "/kvtctl.pid").empty()) {
        pidfd = PidfdOpen(static_cast<pid_t>(std::stol(ReadFile(dir + "/kvtctl.pid"))));
      }
      if (pidfd >= 0) PidfdSignal(pidfd, signal);
      if (run.joinable()) run.join();
      if (pidfd >= 0) close(pidfd);
      pidfd = -1;
    };
    struct Guard {
      std::function<void()> atEnd;
      ~Guard() { atEnd(); }
    } guard{[&] {
      if (stopped) sim.Resume();
      end(SIGKILL);
    }};
    const auto report = [&] { return ReadFile(rows) + "\n" + ReadFile(dir + "/kvtctl.pid"); };
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(ReadPeriods(rows).Kinds(), "", 'D', 2); }))
        << report();
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(dir + "/kvtctl.pid").empty(); }));
    pidfd = PidfdOpen(static_cast<pid_t>(std::stol(ReadFile(dir + "/kvtctl.pid"))));
    ASSERT_GE(pidfd, 0);
    ASSERT_TRUE(sim.Pause());
    stopped = true;
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(ReadPeriods(rows).Kinds(), "DD", 'E', 2); }))
        << report();
    ASSERT_TRUE(sim.Resume());
    stopped = false;
    ASSERT_TRUE(WaitUntil([&] { return EndsWith(ReadPeriods(rows).Kinds(), "DDE", 'D', 2); }))
        << report();
    // SIGTERM: the period under way is finished, then it ends.
    end(SIGTERM);
    EXPECT_EQ(result.status, 0) << result.err;
    const Periods periods = ReadPeriods(rows);
    EXPECT_TRUE(periods.header);
    EXPECT_TRUE(periods.Consecutive()) << report();
    const std::string kinds = periods.Kinds();
    EXPECT_EQ(kinds.find('?'), std::string::npos) << kinds << "\n" << report();
    // Answers, then silence, then answers: "D…DE…ED…D", the errors the link's time-out.
    const size_t firstError = kinds.find('E'), lastError = kinds.rfind('E');
    ASSERT_NE(firstError, std::string::npos);
    EXPECT_EQ(kinds.substr(firstError, lastError - firstError + 1).find('D'), std::string::npos)
        << kinds;
    for (const auto& [at, period] : periods.rows) {
      if (periods.Kind(period) == 'E') {
        EXPECT_EQ(period[0][13], "TIME OUT ERROR");
      }
    }
    const std::string text = ReadFile(rows);
    EXPECT_EQ(text.back(), '\n') << "each period written whole";
  }
  RemoveTempDir(dir);
}

}  // namespace
