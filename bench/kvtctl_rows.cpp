// kvtctl against kvt-sim on a pty, as the program itself runs:
//   bench_kvtctl get    `kvtctl get --pause 0` against paced kvt-sim, five times: each block's
//                       transaction (kvtctl's own --trace) against the wire time of its response
//                       plus the turnaround and 3 ms; and the time from kvtctl's start to the
//                       first byte of its first request on a pty of its own, twenty times.
//                       Its peak memory during `status`, and its CPU for one block read
//                       (`sensors`) against mbpoll's reading as many bytes as registers, both
//                       from the same block slave paced at 19200 baud on ptys of their own.
//   bench_kvtctl scan   `kvtctl scan` of the 247 node addresses against kvt-sim --silent: each
//                       asked once with the 200 ms time-out, all within 247 x 0.2 s + 2 s; and
//                       the wake-ups of `status` waiting out a silent line (two attempts of 10 s).
//   bench_kvtctl audit  `kvtctl audit` of 500 setup files against a template of a rule of each
//                       kind on the system, the zones, a gas and the calibration: under 2 s.
//   bench_kvtctl watch [SECONDS]
//                       `kvtctl watch --every 1` for SECONDS (default 120) against paced
//                       kvt-sim, the rows in a CSV file: a row per zone every period, none
//                       missing; each period's first request (kvtctl's --trace, in a second run
//                       beside it) at most 100 ms after its time; kvtctl's CPU time (the run
//                       without the trace) under 0.1 % of the time it ran.
// Prints what it measures, then one RESULT line per row of the performance table.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "link/libmodbus_peer_support.h"
#include "model/block_map.h"
#include "model/device_image.h"
#include "model/setup_file_codec.h"
#include "model/setup_file_layout.h"
#include "sim/modbus_slave.h"

namespace {

using bench::Clock;
using bench::MsSince;

constexpr int kGetRuns = 5;
constexpr int kStartRuns = 20;
constexpr double kSlackMs = 3.0;
constexpr double kStartLimitMs = 10.0;
constexpr double kTurnaroundMs = static_cast<double>(sim::TURNAROUND_US) / 1000.0;
constexpr double kStatusMemoryLimitKb = 2.0 * 1024;
constexpr int kCpuRuns = 7;
constexpr double kCpuRatioLimit = 1.5;
constexpr int kSilentWakeLimit = 100;
// The sensor block kvtctl sensors reads: 82 bytes, as many as 41 registers.
constexpr int kSensorBytes = 82;
constexpr int kScanNodes = 247;
constexpr double kScanTimeoutS = 0.2, kScanSlackS = 2.0;

// Starts program with args, its outputs to /dev/null; its pid.
pid_t StartProgram(const char* program, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program, argv.data());
    _exit(127);
  }
  return pid;
}

pid_t StartKvtctl(const std::vector<std::string>& args) { return StartProgram(KVTCTL_BINARY, args); }

// Waits for the child's end; its exit code (128 + signal), and what it used when usage is set.
int WaitExit(pid_t pid, rusage* usage = nullptr) {
  int status = 0;
  rusage ignored{};
  while (wait4(pid, &status, 0, usage ? usage : &ignored) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double CpuMs(const rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// kvtctl's peak memory during status against the paced simulator, and its CPU for one block read
// beside mbpoll's for the same response size from the same paced slave code.
bool MemoryAndCpuRows(const std::string& simPty) {
  rusage usage{};
  const int code = WaitExit(StartKvtctl({"--port", simPty, "--pause", "0", "status"}), &usage);
  const long hwmKb = usage.ru_maxrss;
  std::printf("kvtctl status: exit %d, peak VmRSS %ld kB\n", code, hwmKb);
  bench::Row("memory", "kvtctl peak VmRSS during status (paced kvt-sim)",
             code == 0 ? bench::Format("%.2f MB", hwmKb / 1024.0) : "failed",
             bench::Format("<= %.1f MB", kStatusMemoryLimitKb / 1024),
             code == 0 && hwmKb <= kStatusMemoryLimitKb);

  std::vector<double> ours, theirs;
  bool ok = true;
  for (int run = 0; run < kCpuRuns && ok; ++run) {
    {
      link_peer::Pty pty;
      link_peer::BlockSlave slave(pty.master, 1, true);
      ok = WaitExit(StartKvtctl({"--port", pty.slave, "--pause", "0", "sensors"}), &usage) == 0;
      ours.push_back(CpuMs(usage));
    }
    {
      link_peer::Pty pty;
      link_peer::BlockSlave slave(pty.master, 1, true, true);
      const int mbpoll =
          WaitExit(StartProgram("mbpoll", {"-m", "rtu", "-b", "19200", "-P", "none", "-a", "1",
                                           "-t", "4", "-r", "1", "-c",
                                           std::to_string(kSensorBytes / 2), "-1", pty.slave}),
                   &usage);
      ok = ok && mbpoll == 0;
      theirs.push_back(CpuMs(usage));
    }
  }
  const std::string what = bench::Format(
      "CPU for one block read, %d bytes (sensors; mbpoll -c %d, same paced slave, median of %d)",
      kSensorBytes, kSensorBytes / 2, kCpuRuns);
  const std::string goal = bench::Format("ratio <= %.1f", kCpuRatioLimit);
  if (!ok) {
    bench::Row("kvtctl", what, "failed (is mbpoll installed?)", goal, false);
    return false;
  }
  const double ratio = bench::Median(ours) / bench::Median(theirs);
  bench::Row("kvtctl", what,
             bench::Format("kvtctl %.2f ms, mbpoll %.2f ms: ratio %.2f", bench::Median(ours),
                           bench::Median(theirs), ratio),
             goal, ratio <= kCpuRatioLimit);
  return ratio <= kCpuRatioLimit && code == 0 && hwmKb <= kStatusMemoryLimitKb;
}

// The response's wire time at 19200 baud, 10 bits a byte, of the block read of that name in the
// trace ("SystemParams").
double ResponseWireMs(const std::string& block) {
  for (const BlockMapEntry& e : BLOCK_MAP) {
    if (e.function == MODBUS_READ_BLOCK && block == std::string(e.name).substr(4)) {
      return static_cast<double>(ModbusReadResponseSize(e.length)) * 10 * 1000 / 19200;
    }
  }
  return -1;
}

int RunGet() {
  bench::Child sim({KVT_SIM_BINARY, "--pty"});
  const std::string pty = sim.FirstLine(5000);
  if (pty.empty()) {
    std::printf("kvt-sim did not start\n");
    bench::Row("kvtctl", "get --pause 0, each block (paced kvt-sim)", "failed", "-", false);
    return 1;
  }
  const std::string dir =
      std::filesystem::temp_directory_path() / ("kvtctl-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::regex done(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (\w+) read: OK, (\d+) ms)");
  double worstOver = -1e9;
  std::string worstBlock;
  int blocks = 0;
  bool ok = true;
  for (int run = 0; run < kGetRuns; ++run) {
    const std::string trace = dir + "/trace" + std::to_string(run);
    const pid_t pid = StartKvtctl(
        {"--port", pty, "--pause", "0", "--trace", trace, "get", "--force", dir + "/a.cfg"});
    if (WaitExit(pid) != 0) ok = false;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, done)) continue;
      const double wire = ResponseWireMs(m[1]);
      const double over = std::stod(m[2]) - wire - kTurnaroundMs;
      std::printf("run %d  %-13s %5s ms  response %6.1f ms + turnaround %.1f: %+.1f ms\n", run,
                  m[1].str().c_str(), m[2].str().c_str(), wire, kTurnaroundMs, over);
      ++blocks;
      if (over > worstOver) {
        worstOver = over;
        worstBlock = m[1];
      }
    }
  }
  ok = ok && blocks == 6 * kGetRuns;
  bench::Row(
      "kvtctl", bench::Format("get --pause 0, each of 6 blocks, %d runs (paced kvt-sim)", kGetRuns),
      ok ? bench::Format("worst %+.1f ms over its wire time (%s)", worstOver, worstBlock.c_str())
         : "failed",
      bench::Format("<= +%.0f ms (response + turnaround %.0f ms)", kSlackMs, kTurnaroundMs),
      ok && worstOver <= kSlackMs);

  // The start: from the fork of kvtctl to the first request byte on its line.
  std::vector<double> starts;
  for (int run = 0; run < kStartRuns; ++run) {
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) break;
    const auto t0 = Clock::now();
    const pid_t pid = StartKvtctl({"--port", name, "--pause", "0", "status"});
    pollfd p{master, POLLIN, 0};
    const bool came = poll(&p, 1, 2000) > 0 && (p.revents & POLLIN);
    const double ms = MsSince(t0);
    kill(pid, SIGTERM);
    WaitExit(pid);
    close(slave);
    close(master);
    if (!came) break;
    starts.push_back(ms);
  }
  const bool started = static_cast<int>(starts.size()) == kStartRuns;
  for (size_t i = 0; i < starts.size(); ++i) std::printf("start %zu: %.2f ms\n", i, starts[i]);
  bench::Row(
      "kvtctl",
      bench::Format("start to its first request (median of %d, status on a pty)", kStartRuns),
      started ? bench::Format("%.1f ms (max %.1f)", bench::Median(starts), bench::Max(starts))
              : "failed",
      bench::Format("< %.0f ms", kStartLimitMs), started && bench::Median(starts) < kStartLimitMs);
  std::filesystem::remove_all(dir);
  const bool rows = MemoryAndCpuRows(pty);
  return ok && started && rows ? 0 : 1;
}

int RunScan() {
  bench::Child sim({KVT_SIM_BINARY, "--pty", "--silent"});
  const std::string pty = sim.FirstLine(5000);
  const double limit = kScanNodes * kScanTimeoutS + kScanSlackS;
  const std::string what = "scan of 247 silent nodes at 200 ms (kvt-sim --silent)";
  const std::string goal = bench::Format("< %.1f s (247 x 0.2 + 2)", limit);
  if (pty.empty()) {
    bench::Row("kvtctl", what, "failed", goal, false);
    return 1;
  }
  const auto t0 = Clock::now();
  const int code = WaitExit(StartKvtctl({"--port", pty, "scan"}));
  const double s = MsSince(t0) / 1000;
  std::printf("scan of %d silent nodes: %.2f s, exit %d (3: none answered)\n", kScanNodes, s, code);
  bench::Row("kvtctl", what, bench::Format("%.2f s", s), goal, code == 3 && s < limit);

  // status on a line nobody answers: two attempts of 10 s and the pause between.
  int master = -1, slave = -1;
  char name[256];
  bool silentOk = openpty(&master, &slave, name, nullptr, nullptr) == 0;
  rusage usage{};
  const auto s0 = Clock::now();
  if (silentOk) silentOk = WaitExit(StartKvtctl({"--port", name, "status"}), &usage) != 0;
  const double silentS = MsSince(s0) / 1000;
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
  const long wakes = usage.ru_nvcsw;
  std::printf("status on a silent line: %.1f s, %ld voluntary context switches\n", silentS, wakes);
  bench::Row("kvtctl", "wake-ups of status waiting out a silent line (2 x 10 s)",
             silentOk ? bench::Format("%ld in %.1f s", wakes, silentS) : "failed",
             bench::Format("<= %d", kSilentWakeLimit), silentOk && wakes <= kSilentWakeLimit);
  return code == 3 && silentOk && wakes <= kSilentWakeLimit ? 0 : 1;
}

// Milliseconds since 1970 of "YYYY-MM-DD HH:MM:SS.mmm" in local time (the trace's) or of
// "YYYY-MM-DDTHH:MM:SSZ" (the rows'); -1 when it is neither.
int64_t EpochMs(const std::string& text) {
  tm t{};
  int ms = 0;
  char sep = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &sep,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 7) {
    return -1;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  if (sep == 'T') return static_cast<int64_t>(timegm(&t)) * 1000;
  if (text.size() > 23 && text[19] == '.') ms = std::atoi(text.substr(20, 3).c_str());
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t)) * 1000 + ms;
}

// One watch run against a simulator of its own: its rows, its CPU time, and (with a trace)
// each period's first request against the period's time.
struct WatchRun {
  std::map<int, int> zoneRows;  // zone: rows
  std::set<int64_t> periods;
  int errors = 0, headers = 0;
  bool exited = false;
  double cpuS = 0, wallS = 0;
  std::vector<double> lateMs;
};

WatchRun Watch(int seconds, bool traced, const std::string& dir) {
  WatchRun run;
  bench::Child sim({KVT_SIM_BINARY, "--pty"});
  const std::string pty = sim.FirstLine(5000);
  if (pty.empty()) return run;
  const std::string trace = dir + "/trace", rows = dir + "/rows.csv";
  std::vector<std::string> args = {"--port", pty};
  if (traced) args.insert(args.end(), {"--trace", trace});
  args.insert(args.end(), {"watch", "--every", "1", "--count", std::to_string(seconds), "--csv", rows});
  const auto t0 = Clock::now();
  const pid_t pid = StartKvtctl(args);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  run.wallS = MsSince(t0) / 1000;
  run.cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(rows);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
    if (!fields.empty() && fields[0] == "time") {
      ++run.headers;
      continue;
    }
    if (fields.size() < 5) continue;
    run.periods.insert(EpochMs(fields[0]));
    if (fields[4].empty()) {
      ++run.errors;
    } else {
      ++run.zoneRows[std::atoi(fields[4].c_str())];
    }
  }
  if (!traced) return run;
  std::ifstream traceIn(trace);
  auto next = run.periods.begin();
  for (std::string line; std::getline(traceIn, line) && next != run.periods.end();) {
    if (line.find(" TX ") == std::string::npos) continue;
    const int64_t at = EpochMs(line);
    if (at < *next) continue;
    run.lateMs.push_back(static_cast<double>(at - *next));
    ++next;
  }
  return run;
}

// Whether the run has a row for each zone in each of the seconds, a second apart, and no other.
bool RowsWhole(const WatchRun& run, int seconds, std::string* measured) {
  int fewest = run.zoneRows.empty() ? 0 : seconds, most = 0;
  for (const auto& [zone, count] : run.zoneRows) {
    fewest = std::min(fewest, count);
    most = std::max(most, count);
  }
  const bool consecutive = !run.periods.empty() &&
                           *run.periods.rbegin() - *run.periods.begin() ==
                               int64_t{seconds - 1} * 1000;
  *measured = bench::Format("%d-%d of %d (%zu zones, %d errors)", fewest, most, seconds,
                            run.zoneRows.size(), run.errors);
  std::printf("watch: %d s, %zu zones, %d..%d rows a zone, %d error rows, %zu periods%s\n",
              seconds, run.zoneRows.size(), fewest, most, run.errors, run.periods.size(),
              consecutive ? " a second apart" : " NOT a second apart");
  return run.exited && run.headers == 1 && run.errors == 0 && fewest == seconds &&
         most == seconds && consecutive && static_cast<int>(run.periods.size()) == seconds;
}

// Two runs side by side, each against its own paced simulator: one without a trace for the CPU
// time, one with kvtctl's --trace for the times of the requests.
int RunWatch(int seconds) {
  const std::string what =
      bench::Format("watch --every 1, %d s of the hour's goal (paced kvt-sim)", seconds);
  const std::string dir =
      std::filesystem::temp_directory_path() / ("kvtctl-watch-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir + "/plain");
  std::filesystem::create_directories(dir + "/traced");
  WatchRun plain, traced;
  const pid_t other = fork();
  if (other == 0) {
    // The traced run in a child of its own; its findings come back as a file.
    traced = Watch(seconds, true, dir + "/traced");
    std::ofstream out(dir + "/traced/late");
    for (double ms : traced.lateMs) out << ms << "\n";
    std::string measured;
    out.close();
    _exit(RowsWhole(traced, seconds, &measured) ? 0 : 1);
  }
  plain = Watch(seconds, false, dir + "/plain");
  int status = 0;
  while (waitpid(other, &status, 0) < 0) {
  }
  const bool tracedWhole = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::vector<double> late;
  std::ifstream lateIn(dir + "/traced/late");
  for (double ms; lateIn >> ms;) late.push_back(ms);
  std::string measured;
  const bool rowsOk = RowsWhole(plain, seconds, &measured);
  const double cpuPercent = plain.wallS > 0 ? 100 * plain.cpuS / plain.wallS : 100;
  const bool everyPeriod = tracedWhole && static_cast<int>(late.size()) == seconds;
  std::printf("watch: each period's first request after its time: median %.0f ms, max %.0f ms\n",
              bench::Median(late), bench::Max(late));
  std::printf("watch: kvtctl CPU %.3f s in %.1f s: %.4f %% (without --trace)\n", plain.cpuS,
              plain.wallS, cpuPercent);
  bench::Row("kvtctl", what + ": rows a zone", measured,
             bench::Format("%d, none missing (3600 in 1 h)", seconds), rowsOk);
  bench::Row("kvtctl", what + ": latest period start (--trace)",
             everyPeriod ? bench::Format("%.0f ms (median %.0f)", bench::Max(late),
                                         bench::Median(late))
                         : "failed",
             "<= 100 ms", everyPeriod && bench::Max(late) <= 100);
  bench::Row("kvtctl", what + ": CPU", bench::Format("%.3f %%", cpuPercent), "< 0.1 %",
             cpuPercent < 0.1);
  std::filesystem::remove_all(dir);
  return rowsOk && everyPeriod ? 0 : 1;
}

}  // namespace

constexpr int kAuditFiles = 500;
constexpr double kAuditLimitS = 2.0;

constexpr char kAuditTemplate[] = R"([system]
zoneCount = { min = 1, max = 16 }
zoneHoldMinutes = { min = 10, max = 30 }
rs485BaudIndex = [9600, 19200]
audibleAlarm = "ALARM"
[zones]
location = { ignore = true }
leakLevelPpm = { max = 100 }
spillLevelPpm = { max = 300 }
[gas.NH3]
leakLevelPpm = { max = 25 }
[zone.1]
logIntervalMinutes = 15
[calibration]
calFactor = { min = 0.8, max = 1.2 }
)";

// 500 setups of 16 zones, each with other levels, half of them breaking a rule; then kvtctl
// audit of them all, timed from its start to its end.
int RunAudit() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kvtctl-audit-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "company.toml") << kAuditTemplate;
  std::vector<std::string> args = {"audit", "--template", (dir / "company.toml").string()};
  for (int i = 0; i < kAuditFiles; ++i) {
    DeviceBlocks image = InitialDeviceImage();
    image.system.setZoneCount(16);
    image.system.setAudibleAlarm(1);
    for (int zone = 0; zone < ZONE_COUNT; ++zone) {
      image.zones[zone].setRefrigerant(static_cast<uint8_t>((zone + i) % 13));
      image.zones[zone].setLeakLevelPpm(static_cast<uint16_t>(20 + (i * 7 + zone) % 20));
      image.zones[zone].setSpillLevelPpm(200);
    }
    uint8_t bytes[SETUP_FILE_SIZE];
    SetupFileFromImage(image, bytes);
    const std::string path = (dir / ("site-" + std::to_string(i) + ".cfg")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    args.push_back(path);
  }
  const auto t0 = Clock::now();
  const int status = WaitExit(StartKvtctl(args));
  const double s = MsSince(t0) / 1000.0;
  std::printf("kvtctl audit of %d setup files: %.3f s, exit %d\n", kAuditFiles, s, status);
  // Exit 1: violations found, as half the files have them.
  bench::Row("kvtctl", bench::Format("audit of %d setup files of 16 zones, 10 rules", kAuditFiles),
             bench::Format("%.3f s (exit %d)", s, status), "< 2 s, exit 1",
             s < kAuditLimitS && status == 1);
  std::filesystem::remove_all(dir);
  return 0;
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "get") return RunGet();
  if (mode == "scan") return RunScan();
  if (mode == "audit") return RunAudit();
  if (mode == "watch") return RunWatch(argc > 2 ? std::max(2, std::atoi(argv[2])) : 120);
  std::fprintf(stderr, "usage: bench_kvtctl get|scan|audit|watch [SECONDS]\n");
  return 2;
}
