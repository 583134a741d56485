// kvtctl against kvt-sim on a pty, as the program itself runs:
//   bench_kvtctl get    `kvtctl get --pause 0` against paced kvt-sim, five times: each block's
//                       transaction (kvtctl's own --trace) against the wire time of its response
//                       plus the turnaround and 3 ms; and the time from kvtctl's start to the
//                       first byte of its first request on a pty of its own, twenty times.
//   bench_kvtctl scan   `kvtctl scan` of the 247 node addresses against kvt-sim --silent: each
//                       asked once with the 200 ms time-out, all within 247 x 0.2 s + 2 s.
//   bench_kvtctl audit  `kvtctl audit` of 500 setup files against a template of a rule of each
//                       kind on the system, the zones, a gas and the calibration: under 2 s.
// Prints what it measures, then one RESULT line per row of the performance table.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_support.h"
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
constexpr double kStartLimitMs = 20.0;
constexpr double kTurnaroundMs = static_cast<double>(sim::TURNAROUND_US) / 1000.0;
constexpr int kScanNodes = 247;
constexpr double kScanTimeoutS = 0.2, kScanSlackS = 2.0;

// Starts kvtctl with args, its outputs to /dev/null; its pid.
pid_t StartKvtctl(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(KVTCTL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KVTCTL_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
  return ok && started ? 0 : 1;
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
  return code == 3 ? 0 : 1;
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
  std::fprintf(stderr, "usage: bench_kvtctl get|scan|audit\n");
  return 2;
}
